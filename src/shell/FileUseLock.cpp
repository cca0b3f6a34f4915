/*
 * Opens a file read-only and waits for an exclusive flock on it. Any failure leaves fd_ at -1 and
 * no lock, and the destructor's close releases a held lock.
 */
#include "shell/FileUseLock.h"

#include "shell/Posix.h"
#include "shell/RegularFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace korvan {

FileUseLock::FileUseLock(const std::filesystem::path& path)
{
    std::error_code ec;
    const int fd = OpenRegularFile(path, O_RDONLY, ec);
    if (fd < 0)
        return;
    if (RetryInterrupted([fd] { return ::flock(fd, LOCK_EX); }) != 0) {
        ::close(fd);
        return;
    }
    fd_ = fd;
}

FileUseLock::~FileUseLock()
{
    if (fd_ >= 0)
        ::close(fd_); // closing the last descriptor releases the lock
}

} // namespace korvan
