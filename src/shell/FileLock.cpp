#include "shell/FileLock.h"

#include "shell/FaultSeam.h"
#include "shell/FileAttributes.h"
#include "shell/Posix.h"
#include "shell/RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>

namespace korvan {

namespace {

int Flock(int fd, int operation)
{
    return RetryInterrupted([&] { return ::flock(fd, operation); });
}

bool LockUnsupported(int error)
{
    return error == ENOLCK || error == EOPNOTSUPP || error == EINVAL;
}

// The lock on an open descriptor; told says whether the waiting hook was called already.
std::error_code LockOpen(int fd, const FileLock::Options& options, const FileLock::WaitHook& waiting,
                         bool& told)
{
    if (Flock(fd, LOCK_EX | LOCK_NB) == 0)
        return {};
    const int busy = errno;
    if (busy == EWOULDBLOCK && options.wait) {
        if (waiting && !told)
            waiting();
        told = true;
        if (Flock(fd, LOCK_EX) != 0 && !(options.unlockedWhereUnsupported && LockUnsupported(errno)))
            return LastErrno();
    } else if (!(options.unlockedWhereUnsupported && LockUnsupported(busy))) {
        return {busy, std::generic_category()};
    }
    return {};
}

} // namespace

FileLock::FileLock(const std::filesystem::path& path, const Options& options, std::error_code& ec,
                   const WaitHook& waiting)
{
    ec = InjectedFault(FaultPoint::Lock);
    if (ec)
        return;
    bool told = false;
    const int flags = (options.writable ? O_RDWR : O_RDONLY) | (options.create ? O_CREAT : 0);
    for (;;) {
        UniqueFd fd(OpenRegularFile(path, flags, ec));
        if (!fd)
            return;
        if ((ec = LockOpen(fd.Get(), options, waiting, told)))
            return;
        // Still the file the path names? A rewrite may have renamed a new file over it, or a
        // deletion removed it, while we waited.
        FileStatus locked, named;
        if ((ec = GetFileStatus(fd.Get(), locked)))
            return;
        if (!GetFileStatus(path, named) && SameFile(named, locked)) {
            fd_ = std::move(fd);
            return;
        }
    }
}

FileLock::~FileLock()
{
    Release();
}

FileLock& FileLock::operator=(FileLock&& other) noexcept
{
    if (this != &other) {
        Release();
        fd_ = std::move(other.fd_);
    }
    return *this;
}

std::error_code FileLock::Release()
{
    if (!fd_)
        return {};
    // Unlocked explicitly: a child forked meanwhile shares the descriptor and would keep it.
    Flock(fd_.Get(), LOCK_UN);
    return fd_.Close();
}

bool FileLock::TryLock(int fd)
{
    return Flock(fd, LOCK_EX | LOCK_NB) == 0;
}

std::error_code FileLock::LockDescriptor(int fd, const Options& options, const WaitHook& waiting)
{
    bool told = false;
    return LockOpen(fd, options, waiting, told);
}

void FileLock::Unlock(int fd)
{
    Flock(fd, LOCK_UN);
}

} // namespace korvan
