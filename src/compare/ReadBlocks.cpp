#include "compare/ReadBlocks.h"

#include <algorithm>
#include <fcntl.h>

namespace korvan::detail {

std::unique_ptr<TFileStream> OpenForSequentialRead(const std::filesystem::path& path, std::error_code& ec)
{
    auto file = TFileStream::Open(path, OpenMode::Read, ec);
    if (file)
        ::posix_fadvise(file->Descriptor(), 0, 0, POSIX_FADV_SEQUENTIAL);
    return file;
}

ReadBuffer::ReadBuffer(int64_t fileSize)
    : size(std::clamp<int64_t>(fileSize, 1, kReadBlock))
{
    data.reset(new uint8_t[static_cast<size_t>(size)]);
}

} // namespace korvan::detail
