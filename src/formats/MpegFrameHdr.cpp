/*
 * Decodes a 4-byte MPEG audio frame header into version, bitrate, sample rate and frame length,
 * and scans a buffer for the first header that decodes as valid. Decode fills the public fields
 * from HeaderBytes. The bit accessors and text getters then read only HeaderBytes and Version, so
 * they reflect the last Decode call.
 */
#include "formats/MpegFrameHdr.h"

#include <array>

namespace korvan {

namespace {

// kbit/s by bit-rate index; index 0 is free format, 15 is forbidden.
using BitrateRow = std::array<int, 16>;
// clang-format off
constexpr BitrateRow kMpeg1Layer1 = {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, -1};
constexpr BitrateRow kMpeg1Layer2 = {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, -1};
constexpr BitrateRow kMpeg1Layer3 = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, -1};
constexpr BitrateRow kMpeg2Layer1 = {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, -1};
constexpr BitrateRow kMpeg2Layer23 = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, -1};
// clang-format on

// Hz by version (1, 2, 3) and sampling-rate index; index 3 is reserved.
constexpr std::array<std::array<int, 4>, 3> kSampleRates = {{
    {44100, 48000, 32000, -1},
    {22050, 24000, 16000, -1},
    {11025, 12000, 8000, -1},
}};

// These name tables are indexed directly by Version and Layer() (0 to 3), so slot 0 stands for the
// reserved value.
constexpr std::array<std::string_view, 4> kVersionNames = {"?!!", "1.0", "2.0", "2.5"};
constexpr std::array<std::string_view, 4> kLayerNames = {"?!!", "I", "II", "III"};
constexpr std::array<std::string_view, 4> kChannelModeNames = {"Stereo", "Joint Stereo", "Dual", "Mono"};
// Used only in Joint Stereo; Layer III selects its names from kModeExtLayer3 instead.
constexpr std::array<std::string_view, 4> kModeExtLayer12 = {"Bands 4-31", "Bands 8-31", "Bands 12-31",
                                                             "Bands 16-31"};
constexpr std::array<std::string_view, 4> kModeExtLayer3 = {"", "Intensity", "MS", "MS/Intensity"};
constexpr std::array<std::string_view, 4> kEmphasisNames = {"None", "50/15 ms", "?!!", "CCIT J.17"};

int VersionFromBits(uint8_t byte1)
{
    // Bits 3-4 of the second byte: 00 gives 3 (2.5), 10 gives 2, 11 gives 1, 01 (reserved) gives
    // 0; e.g. 0xFB gives 3, so MPEG 1.
    switch ((byte1 >> 3) & 3) {
    case 0:
        return 3;
    case 2:
        return 2;
    case 3:
        return 1;
    default:
        return 0;
    }
}

int BitrateFor(int version, int layer, int index)
{
    // Reserved version or layer returns -1 before any row is indexed; the index, a high nibble, is
    // always 0 to 15.
    if (version == 0 || layer == 0)
        return -1;
    if (version == 1) {
        const BitrateRow& row = layer == 1 ? kMpeg1Layer1 : layer == 2 ? kMpeg1Layer2 : kMpeg1Layer3;
        return row[static_cast<size_t>(index)];
    }
    // MPEG 2 and 2.5 share rows, and Layers II and III share one.
    const BitrateRow& row = layer == 1 ? kMpeg2Layer1 : kMpeg2Layer23;
    return row[static_cast<size_t>(index)];
}

} // namespace

bool TMpegFrameHdr::Decode(const uint8_t* bytes, std::size_t length)
{
    if (length < 4)
        return false;
    for (size_t i = 0; i < 4; ++i)
        HeaderBytes[i] = bytes[i];
    Version = VersionFromBits(HeaderBytes[1]);
    Bitrate = BitrateFor(Version, Layer(), HeaderBytes[2] >> 4);
    // Version 1 to 3 picks the row; bits 2-3 of the third byte pick the column.
    SampleRate =
        Version == 0 ? -1 : kSampleRates[static_cast<size_t>(Version - 1)][(HeaderBytes[2] >> 2) & 3];

    // The divisions are done in floating point and truncated, as the frame-length rule has it.
    const double bps = static_cast<double>(Bitrate) * 1000.0;
    const int p = IsPadded() ? 1 : 0;
    if (SampleRate <= 0) {
        FrameLength = 0;
    } else if (Layer() == 1) {
        // E.g. Layer I, MPEG 1, 32 kbit/s, 32000 Hz: 12*32000/32000 = 12, unpadded, gives 48
        // bytes.
        FrameLength = (static_cast<int>(12.0 * bps / SampleRate) + p) * 4;
    } else if (Layer() == 3 && Version != 1) {
        // Half the coefficient of the last branch; e.g. MPEG 1 Layer III at 128 kbit/s and 44100
        // Hz takes that branch: 144*128000/44100 = 417.96, truncated to 417, or 418 padded.
        FrameLength = static_cast<int>(72.0 * bps / SampleRate) + p;
    } else {
        FrameLength = static_cast<int>(144.0 * bps / SampleRate) + p;
    }
    // FrameLength is set even when the header turns out invalid.
    Valid = IsValidHeader();
    return Valid;
}

int TMpegFrameHdr::FindFrame(const uint8_t* buffer, std::size_t count)
{
    if (count < 4)
        return -1;
    // i + 4 <= count keeps a whole header inside the buffer; each failed candidate still
    // overwrites the fields, so after -1 they hold the last one tried.
    for (size_t i = 0; i + 4 <= count; ++i) {
        if (buffer[i] == 0xFF && (buffer[i + 1] & 0xE0) == 0xE0 && Decode(buffer + i, count - i))
            return static_cast<int>(i);
    }
    return -1;
}

bool TMpegFrameHdr::IsSync() const
{
    return HeaderBytes[0] == 0xFF && (HeaderBytes[1] & 0xE0) == 0xE0;
}

bool TMpegFrameHdr::IsValidHeader() const
{
    return IsSync() && Version != 0 && Layer() != 0 && Bitrate != -1 && SampleRate != -1;
}

int TMpegFrameHdr::Layer() const
{
    // Layer bits 11, 10, 01, 00 map through (4 - bits) % 4 to 1, 2, 3 and 0.
    return (4 - ((HeaderBytes[1] >> 1) & 3)) % 4;
}
bool TMpegFrameHdr::HasCrc() const
{
    // A cleared protection bit means a CRC follows the header.
    return (HeaderBytes[1] & 1) == 0;
}
bool TMpegFrameHdr::IsPadded() const
{
    return (HeaderBytes[2] & 2) != 0;
}
int TMpegFrameHdr::PaddingSize() const
{
    return IsPadded() ? (Layer() == 1 ? 4 : 1) : 0;
}
int TMpegFrameHdr::ChannelMode() const
{
    return HeaderBytes[3] >> 6;
}
int TMpegFrameHdr::ModeExtension() const
{
    return (HeaderBytes[3] >> 4) & 3;
}
bool TMpegFrameHdr::IsCopyright() const
{
    return (HeaderBytes[3] & 8) != 0;
}
bool TMpegFrameHdr::IsOriginal() const
{
    return (HeaderBytes[3] & 4) != 0;
}
int TMpegFrameHdr::Emphasis() const
{
    return HeaderBytes[3] & 3;
}

int TMpegFrameHdr::SamplesPerFrame() const
{
    switch (Layer()) {
    case 1:
        return 384;
    case 2:
        return 1152;
    case 3:
        // MPEG 2 and 2.5 Layer III frames hold half the samples of MPEG 1.
        return Version == 1 ? 1152 : 576;
    default:
        return 0;
    }
}

std::string_view TMpegFrameHdr::VersionText() const
{
    // Masking keeps the index within the four names whatever Version holds.
    return kVersionNames[static_cast<size_t>(Version & 3)];
}
std::string_view TMpegFrameHdr::LayerText() const
{
    return kLayerNames[static_cast<size_t>(Layer())];
}
std::string_view TMpegFrameHdr::ChannelModeText() const
{
    return kChannelModeNames[static_cast<size_t>(ChannelMode())];
}
std::string_view TMpegFrameHdr::ModeExtensionText() const
{
    // Only Joint Stereo (mode 1) has a mode extension to name.
    if (ChannelMode() != 1)
        return {};
    const auto index = static_cast<size_t>(ModeExtension());
    return Layer() == 3 ? kModeExtLayer3[index] : kModeExtLayer12[index];
}
std::string_view TMpegFrameHdr::EmphasisText() const
{
    return kEmphasisNames[static_cast<size_t>(Emphasis())];
}

} // namespace korvan
