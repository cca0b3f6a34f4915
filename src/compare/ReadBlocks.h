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
std::unique_ptr<TFileStream> OpenForSequentialRead(const std::filesystem::path& path, std::error_code& ec);

// A buffer without the zero fill of a vector, sized to what the file needs.
struct ReadBuffer {
    explicit ReadBuffer(int64_t fileSize);
    std::unique_ptr<uint8_t[]> data;
    int64_t size;
};

} // namespace korvan::detail
