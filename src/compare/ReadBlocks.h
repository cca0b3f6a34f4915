#pragma once
// Opening and reading files for the checksum and the content comparison: whole large blocks,
// sequential read-ahead requested, folders refused at the door.

#include "shell/Stream.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <system_error>

namespace korvan::detail {

// Large enough that one read call carries a lot (the kernel's read-ahead and the CRC run at memory
// speed), small enough to stay in the processor's cache.
inline constexpr int64_t kReadBlock = int64_t{1} << 20;

// Opens for reading and tells the kernel the file will be read front to back once.
std::unique_ptr<FileStream> OpenForSequentialRead(const std::filesystem::path& path, std::error_code& ec);

// A read buffer of kReadBlock bytes, taken from a small per-thread pool and given back when the
// object goes: a walk over thousands of files allocates once instead of once per file (a fresh
// buffer this large is mapped and unmapped by the allocator every time). A pool rather than one
// buffer, because a computation that lets the window process events can be entered again.
class ReadBuffer {
public:
    ReadBuffer();
    ~ReadBuffer();
    ReadBuffer(const ReadBuffer&) = delete;
    ReadBuffer& operator=(const ReadBuffer&) = delete;
    uint8_t* data() const { return data_.get(); }
    static constexpr int64_t size = kReadBlock;

private:
    std::unique_ptr<uint8_t[]> data_;
};

} // namespace korvan::detail
