/*
 * Checks TMpegFrameHdr on four-byte MPEG audio frame headers: a table of expected decoded fields,
 * the text read-outs, and FindFrame's scan of a buffer. Decode fills the public fields and returns
 * the same value it stores in Valid. FindFrame returns the offset of the first valid header, or -1
 * if there is none. After a failed search the object still holds the last candidate it decoded,
 * whereas a too-short Decode leaves it untouched.
 */
#include "formats/MpegFrameHdr.h"

#include <gtest/gtest.h>

#include <vector>

using namespace korvan;

namespace {

// Expected results for one header: Decode's return value and Valid, Version, Layer(), Bitrate in
// kbps, SampleRate in Hz and FrameLength in bytes.
struct HeaderCase {
    std::array<uint8_t, 4> bytes;
    bool valid;
    int version, layer, bitrate, sampleRate, frameLength;
};

const HeaderCase kHeaders[] = {
    {{0xFF, 0xFB, 0x90, 0x64}, true, 1, 3, 128, 44100, 417},
    {{0xFF, 0xFB, 0x92, 0x64}, true, 1, 3, 128, 44100, 418}, // padded
    {{0xFF, 0xFB, 0x94, 0x64}, true, 1, 3, 128, 48000, 384},
    {{0xFF, 0xF3, 0x80, 0xC4}, true, 2, 3, 64, 22050, 208},
    {{0xFF, 0xE3, 0x40, 0xC4}, true, 3, 3, 32, 11025, 208},
    {{0xFF, 0xFF, 0x10, 0x00}, true, 1, 1, 32, 44100, 32},
    {{0xFF, 0xFD, 0xA0, 0x00}, true, 1, 2, 192, 44100, 626},
    {{0xFF, 0xFB, 0x00, 0x00}, true, 1, 3, 0, 44100, 0},      // free format
    {{0xFF, 0xFB, 0x02, 0x00}, true, 1, 3, 0, 44100, 1},      // free format, padded
    {{0xFF, 0xFB, 0xF0, 0x00}, false, 1, 3, -1, 44100, -3},   // bit-rate index 15
    {{0xFF, 0xFB, 0x9C, 0x00}, false, 1, 3, 128, -1, 0},      // sampling-rate index 3
    {{0xFF, 0xEB, 0x90, 0x00}, false, 0, 3, -1, -1, 0},       // version bits 01
    {{0xFF, 0xF9, 0x90, 0x00}, false, 1, 0, -1, 44100, -3},   // layer bits 00
    {{0xFF, 0xE0, 0x00, 0x00}, false, 3, 0, -1, 11025, -13},  // in sync, reserved layer
    {{0xFE, 0xFB, 0x90, 0x64}, false, 1, 3, 128, 44100, 417}, // no sync
};

} // namespace

TEST(MpegFrameHdr, DecodesHeadersByTheTables)
{
    for (const HeaderCase& c : kHeaders) {
        SCOPED_TRACE(testing::Message() << std::hex << int(c.bytes[0]) << ' ' << int(c.bytes[1]) << ' '
                                        << int(c.bytes[2]) << ' ' << int(c.bytes[3]));
        TMpegFrameHdr h;
        // Decode's return value and Valid must agree in every row, the invalid rows included.
        EXPECT_EQ(h.Decode(c.bytes.data(), 4), c.valid);
        EXPECT_EQ(h.Valid, c.valid);
        EXPECT_EQ(h.Version, c.version);
        EXPECT_EQ(h.Layer(), c.layer);
        EXPECT_EQ(h.Bitrate, c.bitrate);
        EXPECT_EQ(h.SampleRate, c.sampleRate);
        EXPECT_EQ(h.FrameLength, c.frameLength);
    }
}

TEST(MpegFrameHdr, ReadOutsAndNames)
{
    const uint8_t b[] = {0xFF, 0xFB, 0x90, 0x64};
    TMpegFrameHdr h;
    ASSERT_TRUE(h.Decode(b, 4));
    EXPECT_FALSE(h.HasCrc());
    EXPECT_FALSE(h.IsPadded());
    EXPECT_EQ(h.ChannelMode(), 1);
    EXPECT_EQ(h.ModeExtension(), 2);
    EXPECT_TRUE(h.IsOriginal());
    EXPECT_FALSE(h.IsCopyright());
    EXPECT_EQ(h.BitrateBps(), 128000);
    EXPECT_EQ(h.VersionText(), "1.0");
    EXPECT_EQ(h.LayerText(), "III");
    EXPECT_EQ(h.ChannelModeText(), "Joint Stereo");
    EXPECT_EQ(h.ModeExtensionText(), "MS");
    EXPECT_EQ(h.EmphasisText(), "None");

    // Layer II joint stereo names its bands; non-joint modes have no extension name.
    const uint8_t layer2[] = {0xFF, 0xFD, 0xB0, 0x70};
    ASSERT_TRUE(h.Decode(layer2, 4));
    EXPECT_EQ(h.ModeExtensionText(), "Bands 16-31");
    const uint8_t stereo[] = {0xFF, 0xFB, 0x90, 0x3A};
    ASSERT_TRUE(h.Decode(stereo, 4));
    EXPECT_EQ(h.ModeExtensionText(), "");
    EXPECT_EQ(h.EmphasisText(), "?!!");
    EXPECT_TRUE(h.IsCopyright());

    const uint8_t layer1Padded[] = {0xFF, 0xFF, 0x12, 0x00};
    ASSERT_TRUE(h.Decode(layer1Padded, 4));
    EXPECT_EQ(h.PaddingSize(), 4);
    EXPECT_EQ(h.FrameLength, 36);
}

TEST(MpegFrameHdr, ShortInputLeavesTheObjectUnchanged)
{
    const uint8_t good[] = {0xFF, 0xFB, 0x90, 0x64};
    const uint8_t bad[] = {0xFF, 0xE0, 0x00};
    TMpegFrameHdr h;
    ASSERT_TRUE(h.Decode(good, 4));
    // With only 3 bytes, Decode fails without overwriting anything. Valid and the 417-byte length
    // from the good header survive.
    EXPECT_FALSE(h.Decode(bad, 3));
    EXPECT_TRUE(h.Valid);
    EXPECT_EQ(h.FrameLength, 417);
}

TEST(MpegFrameHdr, FindFrame)
{
    struct Case {
        std::vector<uint8_t> buffer;
        int expected;
    };
    // Each case gives the buffer and the offset FindFrame must return. A header must fit wholly
    // inside the buffer to count.
    const Case cases[] = {
        {{}, -1},
        {{0xFF, 0xFB, 0x90}, -1},                              // fewer than 4 bytes
        {{0x00, 0x00, 0x00, 0xFF}, -1},                        // the only 0xFF is the last byte
        {{0x00, 0xFF, 0xFB, 0x90}, -1},                        // a header cut by the end
        {{0xFF, 0xE0, 0x00, 0x00, 0xFF, 0xFB, 0x90, 0x64}, 4}, // in sync but invalid, then valid
        {{0x12, 0xFF, 0xFF, 0xFB, 0x90, 0x64}, 2},             // 0xFF 0xFF is tried, then found
    };
    for (const Case& c : cases) {
        TMpegFrameHdr h;
        EXPECT_EQ(h.FindFrame(c.buffer.data(), c.buffer.size()), c.expected);
    }
}

TEST(MpegFrameHdr, FailedSearchLeavesTheLastCandidate)
{
    const uint8_t buffer[] = {0xFF, 0xFB, 0xF0, 0x00, 0x00};
    TMpegFrameHdr h;
    // The only sync, at offset 0, carries bit-rate index 15, so the search fails. The object keeps
    // that candidate's fields (Version 1, Bitrate -1) instead of being reset.
    EXPECT_EQ(h.FindFrame(buffer, sizeof buffer), -1);
    EXPECT_FALSE(h.Valid);
    EXPECT_EQ(h.Bitrate, -1);
    EXPECT_EQ(h.Version, 1);
}
