#include "shell/RegularFile.h"

#include "shell/Posix.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace korvan {

namespace {

class FileErrorCategoryImpl final : public std::error_category {
public:
    const char* name() const noexcept override { return "korvan-file"; }
    std::string message(int value) const override
    {
        switch (static_cast<FileError>(value)) {
        case FileError::NotRegularFile:
            return "Not a regular file";
        }
        return "Unknown file error";
    }
};

std::error_code TypeError(mode_t mode)
{
    if (S_ISREG(mode))
        return {};
    if (S_ISDIR(mode))
        return std::make_error_code(std::errc::is_a_directory);
    return FileError::NotRegularFile;
}

} // namespace

const std::error_category& FileErrorCategory()
{
    static const FileErrorCategoryImpl category;
    return category;
}

std::error_code make_error_code(FileError error)
{
    return {static_cast<int>(error), FileErrorCategory()};
}

int OpenRegularFile(const std::filesystem::path& path, int flags, std::error_code& ec, unsigned createMode,
                    struct ::stat* opened)
{
    ec.clear();
    // O_NONBLOCK: a FIFO without a writer would block open() for ever.
    const int fd = RetryInterrupted([&] {
        return ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, static_cast<mode_t>(createMode));
    });
    if (fd < 0) {
        // A folder opened for writing says EISDIR already; a FIFO without a reader opened for
        // writing says ENXIO, which tells a user less than the file's type does.
        ec = LastErrno();
        struct stat st {};
        if (ec == std::errc::no_such_device_or_address && ::stat(path.c_str(), &st) == 0 &&
            TypeError(st.st_mode))
            ec = TypeError(st.st_mode);
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        ec = LastErrno();
    else
        ec = TypeError(st.st_mode);
    if (!ec && (flags & O_NONBLOCK) == 0) {
        // Reads of a regular file never block anyway; cleared so that the descriptor behaves as
        // any other for whoever gets it.
        const int status = ::fcntl(fd, F_GETFL);
        if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0)
            ec = LastErrno();
    }
    if (ec) {
        ::close(fd);
        return -1;
    }
    if (opened)
        *opened = st;
    return fd;
}

std::error_code CheckRegularFile(const std::filesystem::path& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return LastErrno();
    return TypeError(st.st_mode);
}

} // namespace korvan
