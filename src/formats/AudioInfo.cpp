#include "formats/AudioInfo.h"

#include "shell/DosDate.h"
#include "shell/FileAttributes.h"
#include "shell/Rounding.h"
#include "shell/Stream.h"
#include "shell/TextHelpers.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

namespace korvan {

namespace {

constexpr int kChunk = 128;
constexpr int kCarry = 4;
// Read with the head beyond the scan window: covers the ID3v2 tags most files carry in front.
constexpr int64_t kId3v2Slack = 16 * 1024;

// Reads count bytes at an offset of the examined range, from the head already in memory when it
// holds them, so that a typical file costs one read for the head and one for the tag.
class RangeReader {
public:
    RangeReader(Stream& stream, int64_t start) : stream_(stream), start_(start) {}

    // Loads count bytes from offset as the head. The buffer is kept from file to file on the
    // thread, so it is neither allocated nor zero-filled for every file.
    void LoadHead(int64_t offset, int64_t count)
    {
        thread_local std::vector<uint8_t> buffer;
        if (static_cast<int64_t>(buffer.size()) < count)
            buffer.resize(static_cast<size_t>(count));
        head_ = buffer.data();
        stream_.Seek(start_ + offset);
        headSize_ = std::max<int64_t>(stream_.Read(head_, count), 0);
        headOffset_ = offset;
    }

    bool HeadHolds(int64_t offset, int64_t count) const
    {
        return offset >= headOffset_ && offset + count <= headOffset_ + headSize_;
    }
    // Whether the head holds [offset, offset + count), or all of it up to the range's end.
    bool HeadCovers(int64_t offset, int64_t count, int64_t size) const
    {
        return HeadHolds(offset, count) || (offset >= headOffset_ && headOffset_ + headSize_ >= size);
    }

    // The head's bytes from offset on.
    const uint8_t* HeadFrom(int64_t offset) const { return head_ + (offset - headOffset_); }
    int64_t HeadBytesFrom(int64_t offset) const { return headOffset_ + headSize_ - offset; }

    bool ReadAt(int64_t offset, uint8_t* out, int64_t count)
    {
        if (HeadHolds(offset, count)) {
            std::memcpy(out, head_ + (offset - headOffset_), static_cast<size_t>(count));
            return true;
        }
        stream_.Seek(start_ + offset);
        return stream_.Read(out, count) == count;
    }

private:
    Stream& stream_;
    int64_t start_;
    uint8_t* head_ = nullptr;
    int64_t headSize_ = 0;
    int64_t headOffset_ = 0;
};

// Size of the ID3v2 tag whose 10-byte header is given, or 0 when the bytes are not one.
int64_t Id3v2TagSize(const uint8_t* h)
{
    if (h[0] != 'I' || h[1] != 'D' || h[2] != '3' || h[3] == 0xFF || h[4] == 0xFF)
        return 0;
    for (int i = 6; i < 10; ++i)
        if (h[i] >= 0x80)
            return 0;
    const int64_t body = (int64_t{h[6]} << 21) | (int64_t{h[7]} << 14) | (int64_t{h[8]} << 7) | h[9];
    return 10 + body + ((h[5] & 0x10) ? 10 : 0);
}

// Real files carry one ID3v2 tag, now and then two (an appended one, a tool's leftover). A chain
// of millions of empty headers cost a read each and made the time grow with the file: after a few
// the frame search takes over, as it does for any other bytes.
constexpr int kMostId3v2Tags = 8;

int64_t SkipId3v2(RangeReader& reader, int64_t size)
{
    int64_t skipped = 0;
    uint8_t header[10];
    for (int tags = 0; tags < kMostId3v2Tags && skipped + 10 <= size && reader.ReadAt(skipped, header, 10);
         ++tags) {
        const int64_t tagSize = Id3v2TagSize(header);
        if (tagSize == 0 || skipped + tagSize >= size)
            break;
        skipped += tagSize;
    }
    return skipped;
}

// The frame search through a 128-byte window that carries its last 4 bytes into the next chunk,
// run over the head held in memory. Returns the offset within the scanned bytes, or -1.
int64_t ScanForFirstFrame(TMpegFrameHdr& header, const uint8_t* data, int64_t dataSize, int64_t size,
                          int64_t scanLimit)
{
    uint8_t window[kChunk];
    int64_t bytesRead = 0;
    int held = 0;
    const auto available = std::min<int64_t>(size, dataSize);
    do {
        const int64_t before = bytesRead;
        int carried = 0;
        if (bytesRead > 0) {
            std::memmove(window, window + held - kCarry, kCarry);
            carried = kCarry;
        }
        const int64_t n = std::min<int64_t>(kChunk - carried, available - bytesRead);
        if (n > 0) // an empty head has no data pointer to copy from
            std::memcpy(window + carried, data + bytesRead, static_cast<size_t>(n));
        held = carried + static_cast<int>(n);
        bytesRead += n;
        const int found = header.FindFrame(window, static_cast<size_t>(held));
        if (found >= 0)
            return before - carried + found;
        if (n == 0)
            break;
    } while (bytesRead < scanLimit && bytesRead < available);
    return -1;
}

// Seconds rounded to the nearest whole number, halves to the even neighbour.
int64_t RoundedSeconds(uint64_t samples, uint64_t sampleRate)
{
    return static_cast<int64_t>(RoundHalfEven(samples, sampleRate));
}

uint32_t BigEndian32(const uint8_t* p)
{
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

} // namespace

int64_t SkipId3v2Tags(Stream& stream, int64_t size)
{
    RangeReader reader(stream, stream.Position());
    return SkipId3v2(reader, size);
}

void TAudioInfo::Reset()
{
    Header.Valid = false;
    FirstFrameOffset = -1;
    IsXing = false;
    Tag.HasTag = false;
    FileSize = -1;
    FileAge = -1;
    FileAttr = 0;
    Id3v2.reset();
}

bool TAudioInfo::LoadFromStream(Stream& stream, int64_t size)
{
    Reset();
    const int64_t start = stream.Position();
    size = std::max<int64_t>(0, std::min(size, stream.Size() - start));
    RangeReader reader(stream, start);

    // The chunked scan reads below the limit and then at most one more chunk. The first read takes
    // some more, so that the usual ID3v2 tag in front and the scan after it come in one read.
    const int64_t scanBytes = std::max<int64_t>(ScanLimit, 0) + kChunk;
    reader.LoadHead(0, std::min<int64_t>(size, scanBytes + kId3v2Slack));
    if (WithId3v2 && start == 0) {
        std::error_code ignored; // a tag that cannot be read shows as none; the scan reports errors
        Id3v2 = ReadId3v2(
            stream,
            std::span<const uint8_t>(reader.HeadFrom(0), static_cast<size_t>(reader.HeadBytesFrom(0))),
            ignored);
    }
    // ID3v2 tags in front would otherwise hide the audio (cover art) or pass for frame headers.
    const int64_t skipped = SkipId3v2(reader, size);
    const int64_t scanSize = size - skipped;
    if (!reader.HeadCovers(skipped, scanBytes, size))
        reader.LoadHead(skipped, std::min<int64_t>(scanSize, scanBytes));
    const int64_t found = ScanForFirstFrame(Header, reader.HeadFrom(skipped), reader.HeadBytesFrom(skipped),
                                            scanSize, ScanLimit);
    if (found >= 0)
        FirstFrameOffset = skipped + found;

    if (Header.Valid) {
        const int64_t next = FirstFrameOffset + Header.FrameLength;
        if (next + 4 < size) {
            uint8_t bytes[4];
            TMpegFrameHdr second;
            Header.Valid = reader.ReadAt(next, bytes, 4) && second.Decode(bytes, 4);
        }
    }

    if (Header.Valid) {
        const bool mono = Header.ChannelMode() == 3;
        const int64_t xingOffset = Header.Version == 1 ? (mono ? 21 : 36) : (mono ? 13 : 21);
        uint8_t xing[12];
        if (FirstFrameOffset + xingOffset + 12 < size &&
            reader.ReadAt(FirstFrameOffset + xingOffset, xing, 12) && std::memcmp(xing, "Xing", 4) == 0) {
            IsXing = true;
            const uint32_t frames = (xing[7] & 1) ? BigEndian32(xing + 8) : 0;
            DurationMs =
                Header.SampleRate <= 0
                    ? 0
                    : RoundedSeconds(uint64_t{frames} * static_cast<uint64_t>(Header.SamplesPerFrame()),
                                     static_cast<uint64_t>(Header.SampleRate)) *
                          1000;
        }
    }

    const int64_t tagSearchStart = Header.Valid ? FirstFrameOffset + Header.FrameLength : 0;
    bool tagRead = true;
    if (size - tagSearchStart >= TID3v1Tag::RecordSize &&
        reader.HeadHolds(size - TID3v1Tag::RecordSize, TID3v1Tag::RecordSize)) {
        // A small file's tag is in the head already.
        Tag.Load(
            std::span<const uint8_t>(reader.HeadFrom(size - TID3v1Tag::RecordSize), TID3v1Tag::RecordSize));
    } else {
        stream.Seek(start + tagSearchStart);
        tagRead = Tag.LoadFromStream(stream, size - tagSearchStart);
    }

    if (!IsXing) {
        const int64_t audioBytes = size - FirstFrameOffset - (Tag.HasTag ? TID3v1Tag::RecordSize : 0);
        const int64_t bps = Header.BitrateBps();
        DurationMs = bps == 0 ? 0 : (audioBytes * 8 / bps) * 1000;
    }
    return tagRead && !stream.Error();
}

std::error_code TAudioInfo::LoadFromFile(const std::filesystem::path& path)
{
    Reset();
    if (TrimBlanks(path.native()).empty())
        return {};
    std::error_code ec;
    auto file = FileStream::Open(path, OpenMode::Read, ec);
    if (!file)
        return ec;
    // The status taken at opening serves the size, the date and the attributes: listings read
    // thousands of files, and each further question to the file system costs a system call.
    const FileStream::OpenedStatus& opened = file->Opened();
    const int64_t size = opened.size;
    const bool ok = LoadFromStream(*file, size);
    FileSize = size;
    if (!ok)
        return file->Error() ? file->Error() : std::make_error_code(std::errc::io_error);
    if ((ec = file->Close()))
        return ec;
    FileAge = static_cast<int32_t>(DosDateTime::FromTime(static_cast<std::time_t>(opened.mtime)).Pack());
    FileAttr = FileAttributesOf(path.filename().native(), opened.mode, opened.uid, opened.gid);
    return {};
}

std::error_code TAudioInfo::LoadFromDescriptor(int fd, const std::filesystem::path& path)
{
    Reset();
    FileStatus status;
    if (const std::error_code ec = GetFileStatus(fd, status))
        return ec;
    auto file = FileStream::Borrow(fd);
    const bool ok = LoadFromStream(*file, status.size);
    FileSize = status.size;
    if (!ok)
        return file->Error() ? file->Error() : std::make_error_code(std::errc::io_error);
    FileAge = static_cast<int32_t>(DosDateTime::FromTime(static_cast<std::time_t>(status.mtime)).Pack());
    FileAttr = FileAttributesOf(path.filename().native(), status.mode, status.uid, status.gid);
    return {};
}

} // namespace korvan
