#pragma once
// The few POSIX patterns every file operation repeats: errno as an error code, calls retried when
// a signal interrupts them, and reads and writes that go on until every byte is through.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <system_error>

namespace korvan {

inline std::error_code LastErrno()
{
    return {errno, std::generic_category()};
}

// Calls again while the call fails with EINTR; for calls that report failure as -1 (open, flock).
template <typename Call> auto RetryInterrupted(Call call)
{
    auto result = call();
    while (result == -1 && errno == EINTR)
        result = call();
    return result;
}

// Writes all size bytes at offset (pwrite), or at the file position when offset is negative.
// written, when given, receives the bytes written before a failure.
std::error_code WriteFully(int fd, const void* data, std::size_t size, int64_t offset = -1,
                           std::size_t* written = nullptr);

// Reads at offset (pread), or from the file position when offset is negative, until size bytes are
// in or the file ends; done receives the count. The one read loop: every read of a file goes here.
std::error_code ReadFully(int fd, void* data, std::size_t size, int64_t offset, std::size_t& done);

// Reads from the file position to the end.
std::error_code ReadToEnd(int fd, std::string& data);

// Where the next stored data begins at or after position (a sparse file's hole ends), or -1 with ec
// set: ENXIO when only a hole follows up to the end; other errors mean the system cannot tell.
int64_t SeekData(int fd, int64_t position, std::error_code& ec);

} // namespace korvan
