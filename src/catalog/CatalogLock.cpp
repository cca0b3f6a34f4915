#include "catalog/CatalogLock.h"

#include "shell/Posix.h"
#include "shell/RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvan {

namespace {

int Flock(int fd, int operation)
{
    return RetryInterrupted([&] { return ::flock(fd, operation); });
}

// A file system without flock support (some network mounts) cannot be locked at all: writing
// unlocked there is what every program did before, and better than refusing every record.
bool LockUnsupported(int error)
{
    return error == ENOLCK || error == EOPNOTSUPP || error == EINVAL;
}

} // namespace

CatalogLock::CatalogLock(const std::filesystem::path& path, bool create, std::error_code& ec,
                         const WaitHook& waiting)
{
    ec.clear();
    bool told = false;
    for (;;) {
        const int fd = OpenRegularFile(path, O_RDWR | (create ? O_CREAT : 0), ec);
        if (fd < 0)
            return;
        if (Flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int busy = errno;
            if (busy == EWOULDBLOCK) {
                if (waiting && !told)
                    waiting();
                told = true;
                if (Flock(fd, LOCK_EX) != 0 && !LockUnsupported(errno)) {
                    ec = LastErrno();
                    ::close(fd);
                    return;
                }
            } else if (!LockUnsupported(busy)) {
                ec = {busy, std::generic_category()};
                ::close(fd);
                return;
            }
        }
        // Still the file the path names? A rewrite may have renamed a new catalog over it, or a
        // deletion removed it, while we waited.
        struct stat locked {
        }, named{};
        if (::fstat(fd, &locked) != 0) {
            ec = LastErrno();
            ::close(fd);
            return;
        }
        if (::stat(path.c_str(), &named) == 0 && named.st_dev == locked.st_dev &&
            named.st_ino == locked.st_ino) {
            fd_ = fd;
            return;
        }
        ::close(fd);
    }
}

CatalogLock::~CatalogLock()
{
    Release();
}

std::error_code CatalogLock::Release()
{
    if (fd_ < 0)
        return {};
    // Unlocked explicitly: a child forked meanwhile shares the descriptor and would keep it.
    Flock(fd_, LOCK_UN);
    const int result = ::close(fd_);
    fd_ = -1;
    return result != 0 ? LastErrno() : std::error_code{};
}

} // namespace korvan
