#include "compare/Checksum.h"

#include "compare/ReadBlocks.h"
#include "shell/Posix.h"
#include "shell/Rounding.h"

#include <isa-l/crc.h>

#include <algorithm>

namespace korvan {

namespace {

// size / 65535 rounded to the nearest whole number, at least 1. The quotient never ends in an exact
// half (65535 is odd), so a remainder of 32768 or more rounds up.
int64_t Steps(int64_t size)
{
    return std::max<int64_t>(1, (size + kCrcProgressBlock / 2) / kCrcProgressBlock);
}

// The bar positions of reading size bytes in blocks of kCrcProgressBlock, one half of the bar.
class CrcProgress {
public:
    CrcProgress(const ProgressHooks& hooks, int64_t size, int half)
        : hooks_(hooks), offset_(half == 2 ? 50 : 0), increment_(100.0 / static_cast<double>(Steps(size))),
          blocks_((size + kCrcProgressBlock - 1) / kCrcProgressBlock)
    {
    }

    // Reports every block that the bytes done so far complete; the whole file completes the last,
    // shorter one.
    void Advance(int64_t done, bool whole)
    {
        const int64_t complete = whole ? blocks_ : done / kCrcProgressBlock;
        for (; reported_ < complete; ++reported_) {
            hooks_.ProcessEvents();
            accumulated_ += increment_;
            hooks_.SetPosition(static_cast<int>(RoundHalfEven(accumulated_ / 2)) + offset_);
        }
    }

private:
    const ProgressHooks& hooks_;
    int offset_;
    double increment_;
    int64_t blocks_;
    int64_t reported_ = 0;
    double accumulated_ = 0;
};

// A file that reports no size: empty, or a pipe or a kernel file whose size is known only at its
// end. Reading to the end gives the empty file its 0x00000000 and the others their real checksum.
std::error_code CrcOfUnsizedFile(int fd, uint32_t& crc)
{
    detail::ReadBuffer buffer;
    uint32_t reg = 0xFFFFFFFF;
    const auto size = static_cast<std::size_t>(buffer.size);
    for (;;) {
        std::size_t got = 0;
        if (std::error_code ec = ReadFully(fd, buffer.data(), size, -1, got))
            return ec;
        reg = Crc32Update(reg, buffer.data(), got);
        if (got < size)
            break;
    }
    crc = reg ^ 0xFFFFFFFF;
    return {};
}

std::error_code ComputeFileCrc32(const std::filesystem::path& path, uint32_t& crc, int half,
                                 const ProgressHooks* hooks)
{
    std::error_code ec;
    auto file = detail::OpenForSequentialRead(path, ec);
    if (!file)
        return ec;
    const int64_t size = file->Size();
    if (file->Error())
        return file->Error();
    if (hooks)
        hooks->SetPosition(half == 2 ? 50 : 0);
    if (size == 0)
        return CrcOfUnsizedFile(file->Descriptor(), crc);

    const ProgressHooks none;
    CrcProgress progress(hooks ? *hooks : none, size, half);
    detail::ReadBuffer buffer;
    uint32_t reg = 0xFFFFFFFF;
    int64_t done = 0;
    while (done < size) {
        const int64_t want = std::min(size - done, buffer.size);
        const int64_t got = file->Read(buffer.data(), want);
        reg = Crc32Update(reg, buffer.data(), static_cast<size_t>(std::max<int64_t>(got, 0)));
        done += std::max<int64_t>(got, 0);
        if (hooks)
            progress.Advance(done, done == size);
        if (got != want)
            return file->Error() ? file->Error() : std::make_error_code(std::errc::io_error);
    }
    crc = reg ^ 0xFFFFFFFF;
    return {};
}

} // namespace

uint32_t Crc32Update(uint32_t crc, const void* data, size_t length)
{
    if (length == 0)
        return crc;
    // crc32_gzip_refl presets and inverts by itself: the register goes in and comes out inverted.
    return ~crc32_gzip_refl(~crc, static_cast<const unsigned char*>(data), length);
}

std::error_code FileCrc32(const std::filesystem::path& path, uint32_t& crc)
{
    return ComputeFileCrc32(path, crc, 1, nullptr);
}

bool MojeCRC(const std::filesystem::path& path, uint32_t& crc)
{
    return !FileCrc32(path, crc);
}

bool FileCrc32WithProgress(const std::filesystem::path& path, uint32_t& crc, int half,
                           const ProgressHooks& progress, std::error_code* error)
{
    const std::error_code ec = ComputeFileCrc32(path, crc, half, &progress);
    if (error)
        *error = ec;
    return !ec;
}

} // namespace korvan
