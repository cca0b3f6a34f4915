/*
 * Exercises TAudioInfo, which finds the first MPEG audio frame in a file or stream, accepts it
 * only if a header also stands where the next frame should start, reads an optional Xing frame
 * count and an ID3v1 tag, and derives a duration. The panel and quality texts built from those
 * fields are checked too. Synthetic byte images come from FrameHeader, Frame and Frames and are
 * fed through a MemoryStream, while fixture files from DataDir cover real encoder output.
 * LoadFromFile returns a value that is false on success, so a file without audio still loads and
 * shows this only through Header.Valid.
 */
#include "formats/AudioInfo.h"
#include "formats/AudioInfoText.h"

#include "shell/Stream.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using namespace korvan;
using namespace korvan::test;

namespace {

// For MPEG-1 layer III the frame length is 144 × bit rate / sample rate, rounded down: 144 ×
// 128000 / 44100 = 417.96, so 417 bytes without a padding byte.
const Bytes kMpeg1Header = FrameHeader(1, 9, 0); // 128 kbit/s, 44100 Hz, joint stereo: 417 bytes
// Same rate and frequency as kMpeg1Header with a fourth argument of 3; the Xing tests look for its
// marker at offset 21, four header bytes plus 17 bytes of mono side information, instead of 36.
const Bytes kMpeg1Mono = FrameHeader(1, 9, 0, 3);
// MPEG-2 layer III uses half the factor: 72 × 64000 / 22050 = 208.98, rounded down to 208. Its
// Xing marker sits at offset 13, four header bytes plus 9 bytes of mono side information.
const Bytes kMpeg2Mono = FrameHeader(2, 8, 0, 3); // 64 kbit/s, 22050 Hz: 208 bytes

// Passes the stream's whole size as the length to examine and drops the return value, so callers
// judge the result by the fields alone.
TAudioInfo LoadBytes(const Bytes& bytes)
{
    MemoryStream stream(bytes);
    TAudioInfo info;
    info.LoadFromStream(stream, stream.Size());
    return info;
}

// Builds a first frame with a Xing marker at xingOffset, the flags at xingOffset + 4 to + 7 and a
// 32-bit frame count at xingOffset + 8. It then appends three plain frames so that the check at
// the second frame's position finds a header. For frames = 1000 the four count bytes are 00 00 03
// E8.
Bytes WithXing(const Bytes& header, int frameLength, int xingOffset, uint8_t flags, uint32_t frames)
{
    Bytes first = Frame(header, frameLength);
    const char* magic = "Xing";
    for (int i = 0; i < 4; ++i)
        first[static_cast<size_t>(xingOffset + i)] = static_cast<uint8_t>(magic[i]);
    // Only the last byte of the big-endian flags word is written; flag 1 announces the frame
    // count, while 0x0E leaves it out.
    first[static_cast<size_t>(xingOffset + 7)] = flags;
    for (int i = 0; i < 4; ++i)
        first[static_cast<size_t>(xingOffset + 8 + i)] = static_cast<uint8_t>(frames >> (24 - 8 * i));
    Append(first, Frames(header, frameLength, 3));
    return first;
}

// The byte 0x11 is not the 0xFF that opens a frame header, so the first frame is found at offset
// junk or not at all.
Bytes JunkThenFrames(size_t junk, int frames = 3)
{
    Bytes bytes(junk, 0x11);
    Append(bytes, Frames(kMpeg1Header, 417, frames));
    return bytes;
}

} // namespace

// Every fixture must load without an error; the invalid ones are checked only for offset, tag,
// size and age.
TEST(AudioInfo, RealFilesFromEncoders)
{
    struct Case {
        const char* file;
        bool valid;
        int64_t offset;
        int version, layer, bitrate, sampleRate;
        bool xing;
        int64_t durationMs;
        bool hasTag;
    };
    // Offset -1 means no frame was found, durations are whole seconds, and the files named mpeg25
    // report Version 3.
    const Case cases[] = {
        {"l3-mpeg1-44k-128k-jstereo.mp3", true, 0, 1, 3, 128, 44100, false, 2000, false},
        {"l3-mpeg1-48k-128k-jstereo.mp3", true, 0, 1, 3, 128, 48000, false, 2000, false},
        {"l3-mpeg1-32k-64k-mono.mp3", true, 0, 1, 3, 64, 32000, false, 2000, false},
        {"l3-mpeg1-44k-128k-crc.mp3", true, 0, 1, 3, 128, 44100, false, 2000, false},
        {"l3-mpeg1-44k-128k-shine-padded.mp3", true, 0, 1, 3, 128, 44100, false, 1000, false},
        {"l3-mpeg2-22k-64k-mono.mp3", true, 0, 2, 3, 64, 22050, false, 2000, false},
        {"l3-mpeg2-24k-64k-jstereo.mp3", true, 0, 2, 3, 64, 24000, false, 2000, false},
        {"l3-mpeg25-8k-16k-mono.mp3", true, 0, 3, 3, 16, 8000, false, 2000, false},
        {"l3-mpeg25-11k-32k-mono.mp3", true, 0, 3, 3, 32, 11025, false, 2000, false},
        {"l3-mpeg25-12k-32k-stereo.mp3", true, 0, 3, 3, 32, 12000, false, 2000, false},
        // 78 frames of 1152 samples at 44100 Hz: 2.04 s; 86 of 576 at 16000 Hz: 3.10 s.
        {"vbr-xing-mpeg1-44k.mp3", true, 0, 1, 3, 128, 44100, true, 2000, false},
        {"vbr-xing-mpeg2-16k-mono.mp3", true, 0, 2, 3, 64, 16000, true, 3000, false},
        // An "Info" marker is no Xing header: the duration comes from the bit rate.
        {"cbr-info-mpeg1-44k-128k.mp3", true, 0, 1, 3, 128, 44100, false, 2000, false},
        {"l2-twolame-44k-192k-padded.mp3", true, 0, 1, 2, 192, 44100, false, 2000, false},
        {"tag-v11-id3tool.mp3", true, 0, 1, 3, 32, 44100, false, 1000, true},
        {"id3v2-then-audio.mp3", true, 1964, 1, 3, 32, 44100, false, 1000, false},
        {"id3v2-10k-then-audio.mp3", true, 10508, 1, 3, 32, 44100, false, 1000, false},
        {"truncated-in-second-frame.mp3", true, 0, 1, 3, 128, 44100, false, 0, false},
        {"not-audio-text.mp3", false, -1, 0, 0, 0, 0, false, 0, false},
        {"empty.mp3", false, -1, 0, 0, 0, 0, false, 0, false},
        {"tag-only-128-bytes.mp3", false, -1, 0, 0, 0, 0, false, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TAudioInfo info;
        // Even a text file, an empty file and a bare tag load without error; only Header.Valid
        // separates them from audio.
        ASSERT_FALSE(info.LoadFromFile(DataDir() / c.file));
        EXPECT_EQ(info.Header.Valid, c.valid);
        EXPECT_EQ(info.FirstFrameOffset, c.offset);
        EXPECT_EQ(info.Tag.HasTag, c.hasTag);
        // FileSize is the full size on disk, including any trailing tag.
        EXPECT_EQ(info.FileSize, static_cast<int64_t>(std::filesystem::file_size(DataDir() / c.file)));
        // FileAge is filled for every file that could be opened, whether or not a frame was found.
        EXPECT_NE(info.FileAge, -1);
        if (!c.valid)
            continue;
        EXPECT_EQ(info.Header.Version, c.version);
        EXPECT_EQ(info.Header.Layer(), c.layer);
        EXPECT_EQ(info.Header.Bitrate, c.bitrate);
        EXPECT_EQ(info.Header.SampleRate, c.sampleRate);
        EXPECT_EQ(info.IsXing, c.xing);
        // The truncated file keeps its valid first header but gets a duration of 0.
        EXPECT_EQ(info.DurationMs, c.durationMs);
    }
}

// The frame search reads its data in chunks and stops at a fixed distance from the start. A header
// that crosses a chunk boundary must still be found.
TEST(AudioInfo, FrameSearchLimitsAndChunkBoundaries)
{
    struct Case {
        const char* what;
        Bytes bytes;
        bool valid;
        int64_t offset;
    };
    // A header starting at 10292 is the last one the scan reaches; one at 10293 is missed although
    // intact frames follow. A header needs 4 bytes, so a start that leaves only 3 bytes counts as
    // none, as does a 3-byte buffer.
    const Case cases[] = {
        {"header straddling the first two chunks", JunkThenFrames(126), true, 126},
        {"last offset the scan reaches", JunkThenFrames(10292), true, 10292},
        {"just past the scan", JunkThenFrames(10293), false, -1},
        {"10300 bytes of other data", JunkThenFrames(10300), false, -1},
        {"a header in the last 3 bytes", Bytes{0, 0, 0xFF, 0xFB, 0x90}, false, -1},
        {"fewer than 4 bytes", Bytes{0xFF, 0xFB, 0x90}, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TAudioInfo info = LoadBytes(c.bytes);
        EXPECT_EQ(info.Header.Valid, c.valid);
        // The offset matters only for a found frame; misses are not checked for -1 here.
        if (c.valid) {
            EXPECT_EQ(info.FirstFrameOffset, c.offset);
        }
    }
}

// A first header alone is not trusted; the header expected right after it decides.
TEST(AudioInfo, SecondFrameDecidesValidity)
{
    // With a frame length of 417, the next header would start at offset 417, which holds only
    // zeros, so the first header is rejected.
    Bytes bad = Frame(kMpeg1Header, 417);
    Append(bad, Bytes(500, 0)); // no header where the second frame should start
    EXPECT_FALSE(LoadBytes(bad).Header.Valid);

    // A file that ends before a second header could be read keeps the first one.
    EXPECT_TRUE(LoadBytes(Frame(kMpeg1Header, 420)).Header.Valid);
}

// A Xing duration is the frame count × samples per frame (1152 for MPEG-1, 576 for MPEG-2 layer
// III) / sample rate, rounded to whole seconds. Both 1000 × 1152 / 44100 and 1000 × 576 / 22050
// give 26.12 s, hence 26000 ms.
TEST(AudioInfo, XingDurations)
{
    struct Case {
        const char* what;
        Bytes bytes;
        bool xing;
        int64_t durationMs;
    };
    // Flags of 0x0E still mark a Xing header but carry no frame count, so the duration is 0. A
    // marker at offset 21 in a stereo MPEG-1 frame is not looked for, so IsXing stays false.
    const Case cases[] = {
        {"MPEG 1, 44100 Hz, 1000 frames: 26.12 s", WithXing(kMpeg1Header, 417, 36, 1, 1000), true, 26000},
        {"MPEG 1 mono looks at offset 21", WithXing(kMpeg1Mono, 417, 21, 1, 1000), true, 26000},
        {"MPEG 2 mono, 22050 Hz, 1000 frames: 26.12 s", WithXing(kMpeg2Mono, 208, 13, 1, 1000), true, 26000},
        {"flags without the frame count", WithXing(kMpeg1Header, 417, 36, 0x0E, 1000), true, 0},
        {"a Xing header at the wrong offset is none", WithXing(kMpeg1Header, 417, 21, 1, 1000), false, 0},
        // 1152 x 19 / 44100 = 0.496 s and 1152 x 1167 / 44100 = 30.48 s: nearest whole second.
        {"rounds down below a half", WithXing(kMpeg1Header, 417, 36, 1, 19), true, 0},
        {"rounds to the nearest second", WithXing(kMpeg1Header, 417, 36, 1, 1167), true, 30000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TAudioInfo info = LoadBytes(c.bytes);
        // WithXing appends frames behind the first, so every case must yield a valid header before
        // IsXing is checked.
        ASSERT_TRUE(info.Header.Valid);
        EXPECT_EQ(info.IsXing, c.xing);
        if (c.xing) {
            EXPECT_EQ(info.DurationMs, c.durationMs);
        }
    }
    // Halves go to the even neighbour (1152 samples at 32000 Hz are 0.036 s a frame).
    const Bytes mpeg2At24k = FrameHeader(2, 8, 1, 3); // 64 kbit/s, 24000 Hz: 192 bytes
    // 125 × 576 / 24000 is exactly 3.0 s, so no rounding is involved; this MPEG-2 frame is 72 ×
    // 64000 / 24000 = 192 bytes.
    EXPECT_EQ(LoadBytes(WithXing(mpeg2At24k, 192, 13, 1, 125)).DurationMs, 3000);  // 3.0 s
    const Bytes mpeg1At32k = FrameHeader(1, 9, 2, 3);                              // 32000 Hz: 576 bytes
    // At 32000 Hz the MPEG-1 frame is 144 × 128000 / 32000 = 576 bytes, and 250 frames take
    // exactly 9.0 s.
    EXPECT_EQ(LoadBytes(WithXing(mpeg1At32k, 576, 21, 1, 250)).DurationMs, 9000);  // 9.0 s
    // 4.5 s goes down to the even 4 and 13.5 s goes up to the even 14, so halves round to even
    // rather than up.
    EXPECT_EQ(LoadBytes(WithXing(mpeg1At32k, 576, 21, 1, 125)).DurationMs, 4000);  // 4.5 s -> 4
    EXPECT_EQ(LoadBytes(WithXing(mpeg1At32k, 576, 21, 1, 375)).DurationMs, 14000); // 13.5 s -> 14
}

// A Xing marker is accepted only when its frame count can be read in full.
TEST(AudioInfo, XingHeaderCutShortIsIgnored)
{
    Bytes bytes = Frame(kMpeg1Header, 417);
    // 44 bytes end right after the four flag bytes at 40 to 43, so the count at 44 to 47 lies past
    // the end.
    bytes.resize(36 + 8); // "Xing" and half its fields, then the end
    bytes[36] = 'X', bytes[37] = 'i', bytes[38] = 'n', bytes[39] = 'g';
    const TAudioInfo info = LoadBytes(bytes);
    EXPECT_FALSE(info.IsXing);
}

// Without a Xing count, the duration is audio bytes × 8 / bit rate, cut to whole seconds. 3999872
// × 8 / 128000 = 249.99 s gives 249 s, whereas counting the 128 tag bytes would give exactly 250
// s.
TEST(AudioInfo, ConstantBitRateDurationExcludesTheTag)
{
    // 4000000 bytes at 128 kbit/s with a tag: 3999872 audio bytes, 249 s.
    Bytes bytes = Frames(kMpeg1Header, 417, (4000000 - 128) / 417);
    // 9592 frames fill 3999864 bytes; eight zero bytes bring the audio to 3999872, leaving 128
    // bytes for the tag.
    bytes.resize(4000000 - 128, 0);
    Append(bytes, TagRecord("t", "", "", "", "", 0, 0));
    const TAudioInfo info = LoadBytes(bytes);
    ASSERT_TRUE(info.Header.Valid);
    EXPECT_TRUE(info.Tag.HasTag);
    EXPECT_EQ(info.DurationMs, 249000);
    // DurationText shows hours, minutes and seconds and then the whole seconds; 249 s is 4 min 9
    // s.
    EXPECT_EQ(DurationText(info.DurationMs), "0:04:09 (249 sekund)");
}

// A leading ID3v2 tag is skipped by its declared size before the frame search. A tag longer than
// the scan limit, or one full of sync-like bytes, therefore does not hide the audio behind it.
TEST(AudioInfo, SkipsLeadingId3v2Tags)
{
    struct Case {
        const char* what;
        Bytes front;
        bool valid;
        int64_t offset;
    };
    // Id3v2Tag(n, ...) yields n bytes in all, so tags of 300 and 200 bytes put the frames at 500.
    Bytes two = Id3v2Tag(300, 0xFF);
    Append(two, Id3v2Tag(200, 0xFF, true));
    Bytes syncLike = Id3v2Tag(20000, 0);
    // Starting after the 10-byte tag header, the body is filled with 4-byte frame headers of
    // another bit rate; had the tag been scanned rather than skipped, the Bitrate check below
    // would fail.
    for (size_t i = 10; i + 4 <= syncLike.size(); i += 4) { // frame headers of another bit rate
        syncLike[i] = 0xFF, syncLike[i + 1] = 0xFB, syncLike[i + 2] = 0x50, syncLike[i + 3] = 0;
    }
    Bytes notATag = Id3v2Tag(300, 0);
    // ID3v2 sizes are syncsafe: each size byte at 6 to 9 keeps its top bit clear. With the top bit
    // set the bytes form no tag and are simply scanned, and the frame at 300 still lies within the
    // scan limit.
    notATag[6] = 0x80; // a size byte with its top bit set: not an ID3v2 header
    const Case cases[] = {
        {"a tag larger than the scan limit", Id3v2Tag(20000, 0), true, 20000},
        {"two tags, the second with a footer", two, true, 500},
        {"a tag full of sync-like bytes", syncLike, true, 20000},
        {"bytes that only look like a tag", notATag, true, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = c.front;
        Append(bytes, Frames(kMpeg1Header, 417, 3));
        const TAudioInfo info = LoadBytes(bytes);
        EXPECT_EQ(info.Header.Valid, c.valid);
        EXPECT_EQ(info.FirstFrameOffset, c.offset);
        // A rate of 128 kbit/s shows that the frame found is the appended one, not a pattern
        // inside a tag.
        EXPECT_EQ(info.Header.Bitrate, 128);
    }

    // A tag whose size reaches past the end is not skipped; the scan sees its bytes.
    Bytes huge = Id3v2Tag(300, 0);
    // 0x7F in the most significant size byte adds 127 × 2^21 = 266338304 bytes, far past the end,
    // so the skip is refused. The zero-filled body lets the scan reach the frames at 300.
    huge[6] = 0x7F;
    Append(huge, Frames(kMpeg1Header, 417, 3));
    const TAudioInfo info = LoadBytes(huge);
    EXPECT_TRUE(info.Header.Valid);
    EXPECT_EQ(info.FirstFrameOffset, 300);
}

namespace {

// Counts the reads that reach the data.
class CountingStream final : public Stream {
public:
    // Wraps a MemoryStream built from the moved-in bytes and forwards every operation to it; only
    // Read is counted.
    explicit CountingStream(Bytes data) : data_(std::move(data)) {}
    int64_t Position() const override { return data_.Position(); }
    int64_t Size() const override { return data_.Size(); }
    bool Seek(int64_t position) override { return data_.Seek(position); }
    // The comma expression bumps the counter first, then returns what the wrapped Read returns.
    int64_t Read(void* buffer, int64_t count) override { return ++reads, data_.Read(buffer, count); }
    bool Write(const void* buffer, int64_t count) override { return data_.Write(buffer, count); }
    bool SetSize(int64_t size) override { return data_.SetSize(size); }
    // Rises once per Read call whatever the count or result, so it measures calls, not bytes.
    int reads = 0;

private:
    MemoryStream data_;
};

} // namespace

// Skipping chained tags stops after a few, which keeps the number of reads small however long the
// chain is.
TEST(AudioInfo, AChainOfEmptyId3v2HeadersIsSkippedOnlyAFewTimes)
{
    // Each empty header is a whole tag of 10 bytes; 5 million of them cost 5 million reads.
    const Bytes empty = Id3v2Tag(10);
    // Each empty tag is a 10-byte header with size 0, so 3 of them put the frame at 30 and 100000
    // put it at 1000000, far past the scan limit.
    for (const auto& [count, valid] : {std::pair{3, true}, std::pair{100000, false}}) {
        SCOPED_TRACE(count);
        Bytes bytes;
        for (int i = 0; i < count; ++i)
            Append(bytes, empty);
        Append(bytes, Frames(kMpeg1Header, 417, 3));
        CountingStream stream(bytes);
        TAudioInfo info;
        // LoadFromStream returns true on success, the opposite sense to LoadFromFile.
        EXPECT_TRUE(info.LoadFromStream(stream, stream.Size()));
        // Fewer than 30 Read calls for both chains show that neither the skipping nor the search
        // walks the chain tag by tag.
        EXPECT_LT(stream.reads, 30);
        // A few are skipped and the frame found behind them; behind a long chain the usual search
        // finds no frame within its limit.
        EXPECT_EQ(info.Header.Valid, valid);
        // For a count of 3 the frame starts at 10 × 3 = 30.
        EXPECT_EQ(info.FirstFrameOffset, valid ? 10 * count : -1);
    }
}

// 3 GiB is 3221225472 bytes, beyond a 32-bit signed size, so every size and offset on the way must
// be 64-bit.
TEST(AudioInfo, LargeFilesAreMeasuredIn64Bits)
{
    // A sparse 3 GiB file: frames at the start, a hole, a tag at the end.
    TempDir dir;
    const auto path = dir / "large.mp3";
    // Only three frames are written; ftruncate then extends the file with a hole that reads back
    // as zeros.
    WriteBytes(path, Frames(kMpeg1Header, 417, 3));
    const int64_t size = int64_t{3} << 30;
    {
        const int fd = ::open(path.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, size - 128), 0);
        const Bytes tag = TagRecord("big", "", "", "", "", 0, 0);
        // The tag fills the last 128 bytes, and pwrite must report all 128 as written.
        ASSERT_EQ(::pwrite(fd, tag.data(), tag.size(), size - 128), 128);
        ::close(fd);
    }
    TAudioInfo info;
    ASSERT_FALSE(info.LoadFromFile(path));
    EXPECT_EQ(info.FileSize, size);
    EXPECT_TRUE(info.Tag.HasTag);
    // (3221225472 − 128) × 8 / 128000 = 201326.58 s, cut to 201326 s before the multiplication by
    // 1000.
    EXPECT_EQ(info.DurationMs, (size - 128) * 8 / 128000 * 1000);
    // The megabyte figure divides by 1048576: 3221225472 / 1048576 = 3072.0.
    EXPECT_EQ(MpegInfoPanel(info).Label15, "3221225472 bytes (3072.0 MB)");
}

// A path that cannot be opened returns an error, a blank path returns none, and FileSize reads -1
// afterwards.
TEST(AudioInfo, MissingFileIsAnError)
{
    TAudioInfo info;
    EXPECT_TRUE(info.LoadFromFile("/nonexistent/x.mp3"));
    EXPECT_FALSE(info.LoadFromFile("  "));
    EXPECT_EQ(info.FileSize, -1);
}

// MpegInfoPanel turns a decoded header plus size and duration into label texts. A valid header
// fills every label; an invalid one fills three error labels and leaves the rest blank.
TEST(AudioInfoText, PanelTexts)
{
    TAudioInfo info;
    const uint8_t header[] = {0xFF, 0xFB, 0x90, 0x64};
    info.Header.Decode(header, 4);
    info.FileSize = 4362746;
    info.DurationMs = 272000;
    MpegInfoPanelTexts p = MpegInfoPanel(info);
    EXPECT_EQ(p.Label9, "MPEG 1.0 layer III");
    EXPECT_EQ(p.Label10, "0:04:32 (272 sekund)");
    EXPECT_EQ(p.Label11, "128 kbps,44100 Hz");
    EXPECT_EQ(p.Label12, "(Sync, No CRC, No Copyright, Original)");
    EXPECT_EQ(p.Label13, "Joint Stereo MS ");
    // 4362746 / 417 = 10462.2, so the frame count is the file size over the frame length, rounded
    // down.
    EXPECT_EQ(p.Label14, "Frame length=417, 10462 frames");
    // 4362746 / 1048576 = 4.16, shown with one decimal as 4.2.
    EXPECT_EQ(p.Label15, "4362746 bytes (4.2 MB)");
    EXPECT_FALSE(p.XingVisible);
    EXPECT_EQ(QualityText(info), "128 kbps, 44100 Hz, Joint Stereo MS ");
    // The Catalog form drops the comma before the channel mode and the mode's trailing space, and
    // adds VBR once IsXing is set.
    EXPECT_EQ(QualityText(info, QualityForm::Catalog), "128 kbps, 44100 Hz Joint Stereo MS");
    info.IsXing = true;
    EXPECT_EQ(QualityText(info, QualityForm::Catalog), "128 kbps VBR, 44100 Hz Joint Stereo MS");

    info.FileSize = 0;
    info.IsXing = true;
    const uint8_t freeFormat[] = {0xFF, 0xFB, 0x00, 0x00};
    info.Header.Decode(freeFormat, 4);
    p = MpegInfoPanel(info);
    EXPECT_EQ(p.Label15, " ?? ");
    EXPECT_EQ(p.Label14, "Frame length= ??");
    EXPECT_EQ(p.Label13, "Stereo  ");
    // While the header is valid, XingVisible follows IsXing.
    EXPECT_TRUE(p.XingVisible);

    // Clearing Valid alone brings up the error texts, whatever fields Decode left behind.
    info.Header.Valid = false;
    p = MpegInfoPanel(info);
    EXPECT_EQ(p.Label11, "Chyba !!!");
    EXPECT_EQ(p.Label12, "Nelze správně načíst hlavičku.");
    EXPECT_EQ(p.Label14, "Možná se nejedná o MPEG soubor !!");
    EXPECT_TRUE(p.Label9.empty() && p.Label10.empty() && p.Label13.empty() && p.Label15.empty());
    // Even with IsXing still set, an invalid header hides the Xing panel.
    EXPECT_FALSE(p.XingVisible);
    EXPECT_EQ(QualityText(info), "neznámá");
}

// Hours wrap at 24 but the seconds in brackets do not: 90000000 ms is 90000 s, 25 hours, shown as
// hour 1.
TEST(AudioInfoText, DurationWrapsHoursAtADay)
{
    EXPECT_EQ(DurationText(0), "0:00:00 (0 sekund)");
    EXPECT_EQ(DurationText(90000000), "1:00:00 (90000 sekund)");
    EXPECT_EQ(DurationText(3599000), "0:59:59 (3599 sekund)");
}
