/*
 * Opens files with sequential-read advice and hands out kReadBlock read buffers from a per-thread
 * pool that keeps at most four spare buffers.
 */
#include "compare/ReadBlocks.h"

#include "shell/Posix.h"

#include <vector>

namespace korvan::detail {

std::unique_ptr<FileStream> OpenForSequentialRead(const std::filesystem::path& path, std::error_code& ec)
{
    auto file = FileStream::Open(path, OpenMode::Read, ec);
    if (file)
        AdviseSequential(file->Descriptor());
    return file;
}

namespace {
thread_local std::vector<std::unique_ptr<uint8_t[]>> pool;
constexpr size_t kPoolKeeps = 4;
} // namespace

ReadBuffer::ReadBuffer()
{
    if (pool.empty()) {
        data_.reset(new uint8_t[static_cast<size_t>(kReadBlock)]);
    } else {
        data_ = std::move(pool.back());
        pool.pop_back();
    }
}

ReadBuffer::~ReadBuffer()
{
    // With four spares already kept, this block is freed together with the object.
    if (pool.size() < kPoolKeeps)
        pool.push_back(std::move(data_));
}

} // namespace korvan::detail
