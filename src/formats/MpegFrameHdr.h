#pragma once
// One MPEG audio frame header (MPEG 1, 2 and 2.5, Layers I to III), decoded from 4 bytes alone.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace korvan {

class TMpegFrameHdr {
public:
    std::array<uint8_t, 4> HeaderBytes{};
    bool Valid = false;
    int Version = 0;     // 0 reserved, 1 MPEG 1, 2 MPEG 2, 3 MPEG 2.5
    int Bitrate = 0;     // kbit/s; 0 free format; -1 bad index or reserved version/layer
    int SampleRate = 0;  // Hz; -1 reserved
    int FrameLength = 0; // bytes, header included

    // Decodes the first 4 bytes; with fewer than 4 the object is left unchanged.
    bool Decode(const uint8_t* bytes, std::size_t length);
    // Offset of the first valid header within the first count bytes, or -1.
    int FindFrame(const uint8_t* buffer, std::size_t count);

    bool IsSync() const;
    bool IsValidHeader() const;
    int Layer() const; // 0 reserved, 1 Layer I, 2 Layer II, 3 Layer III
    bool HasCrc() const;
    bool IsPadded() const;
    int PaddingSize() const;
    int ChannelMode() const;
    int ModeExtension() const;
    bool IsCopyright() const;
    bool IsOriginal() const;
    int Emphasis() const;
    int BitrateBps() const { return Bitrate * 1000; }
    int SamplesPerFrame() const;

    std::string_view VersionText() const;
    std::string_view LayerText() const;
    std::string_view ChannelModeText() const;
    std::string_view ModeExtensionText() const;
    std::string_view EmphasisText() const;
};

} // namespace korvan
