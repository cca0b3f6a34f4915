// TMpegFrameHdr::FindFrame on arbitrary bytes: the offset it returns must hold a header that decodes
// alone to the same fields, and nothing before it may.
#include "formats/MpegFrameHdr.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    korvan::TMpegFrameHdr header;
    const int found = header.FindFrame(data, size);
    if (found < 0) {
        if (found != -1 || header.Valid)
            __builtin_trap();
        return 0;
    }
    if (static_cast<size_t>(found) + 4 > size || !header.Valid || header.FrameLength < 0)
        __builtin_trap();

    korvan::TMpegFrameHdr alone;
    if (!alone.Decode(data + found, 4) || alone.Bitrate != header.Bitrate ||
        alone.SampleRate != header.SampleRate || alone.FrameLength != header.FrameLength)
        __builtin_trap();
    // The names index fixed tables; reading them all catches an index out of range.
    (void)header.VersionText();
    (void)header.LayerText();
    (void)header.ChannelModeText();
    (void)header.ModeExtensionText();
    (void)header.EmphasisText();
    for (int i = 0; i < found; ++i) {
        korvan::TMpegFrameHdr earlier;
        if (earlier.Decode(data + i, size - static_cast<size_t>(i)))
            __builtin_trap();
    }
    return 0;
}
