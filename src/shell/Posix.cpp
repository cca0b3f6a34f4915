/*
 * Wraps the read, write and seek system calls: each loop retries EINTR, turns errno into an error
 * code, and keeps going until all bytes are through or the file ends.
 */
#include "shell/Posix.h"

#include "shell/FaultSeam.h"

#include <sys/stat.h>
#include <unistd.h>

namespace korvan {

std::error_code WriteFully(int fd, const void* data, std::size_t size, int64_t offset, std::size_t* written)
{
    const auto* in = static_cast<const char*>(data);
    std::size_t done = 0;
    std::error_code ec;
    while (done < size) {
        // With an offset, pwrite at offset plus done resumes a short write where it stopped and
        // leaves the file position alone.
        const ssize_t n = offset < 0 ? ::write(fd, in + done, size - done)
                                     : ::pwrite(fd, in + done, size - done,
                                                static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (n < 0) {
            // Any other error ends the loop; written still reports the bytes that made it.
            if (errno == EINTR)
                continue;
            ec = LastErrno();
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (written != nullptr)
        *written = done;
    return ec;
}

std::error_code ReadFully(int fd, void* data, std::size_t size, int64_t offset, std::size_t& done)
{
    auto* out = static_cast<char*>(data);
    done = 0;
    // A test fault fails the read before any byte, with done at 0.
    if (std::error_code injected = InjectedFault(FaultPoint::Read))
        return injected;
    while (done < size) {
        const ssize_t n = offset < 0 ? ::read(fd, out + done, size - done)
                                     : ::pread(fd, out + done, size - done,
                                               static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return LastErrno();
        }
        // End of file is not an error: success with done below size, which the caller must
        // compare.
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return {};
}

std::error_code ReadToEnd(int fd, std::string& data)
{
    data.clear();
    struct stat st {};
    // The size is only a hint for one allocation; a failed fstat just skips it.
    if (::fstat(fd, &st) == 0 && st.st_size > 0)
        data.reserve(static_cast<std::size_t>(st.st_size));
    constexpr std::size_t kBlock = 1 << 16;
    for (;;) {
        const std::size_t start = data.size();
        data.resize(start + kBlock);
        std::size_t got = 0;
        const std::error_code ec = ReadFully(fd, data.data() + start, kBlock, -1, got);
        data.resize(start + got);
        // A short block marks the end: a 70000-byte file reads 65536, then 4464, and stops; a file
        // of exactly 65536 needs one more empty read.
        if (ec || got < kBlock)
            return ec;
    }
}

int64_t SeekData(int fd, int64_t position, std::error_code& ec)
{
    ec.clear();
    const off_t data = ::lseek(fd, static_cast<off_t>(position), SEEK_DATA);
    // The -1 from lseek is returned as it is, beside ec.
    if (data < 0)
        ec = LastErrno();
    return data;
}

} // namespace korvan
