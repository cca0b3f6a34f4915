// TAudioInfo::LoadFromStream on an in-memory file. The first two bytes choose where in the file the
// examined range starts and whether the caller asks for more bytes than the stream holds, as the
// catalog and search code do when they reuse one object for many files.
#include "formats/AudioInfo.h"
#include "shell/Stream.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

void Check(korvan::TAudioInfo& info, korvan::MemoryStream& stream, int64_t start, int64_t size)
{
    stream.Seek(start);
    info.LoadFromStream(stream, size);
    const int64_t examined = std::max<int64_t>(0, std::min(size, stream.Size() - start));
    if (info.FirstFrameOffset < -1 || info.FirstFrameOffset >= examined)
        __builtin_trap();
    if (info.Header.Valid &&
        (info.FirstFrameOffset < 0 || info.DurationMs < 0 || info.DurationMs % 1000 != 0))
        __builtin_trap();
    if (info.IsXing && !info.Header.Valid)
        __builtin_trap();
    if (info.Tag.HasTag && examined < korvan::TID3v1Tag::RecordSize)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t startByte = data[0];
    const uint8_t sizeByte = data[1];
    korvan::MemoryStream stream(std::vector<uint8_t>(data + 2, data + size));
    const int64_t length = stream.Size();

    korvan::TAudioInfo info;
    Check(info, stream, 0, length);
    // Reused object, a range that starts inside the file, and a size past its end.
    const int64_t start = length == 0 ? 0 : startByte % (length + 1);
    Check(info, stream, start, (sizeByte & 1) ? length : length - start - (sizeByte >> 1));
    // A small scan limit pushes the chunked search through its short-read paths.
    info.ScanLimit = sizeByte;
    Check(info, stream, 0, length);
    return 0;
}
