// The one place that sees TagLib. The tag's bytes are read here through a read-only FileStream
// and handed to TagLib as a stream in memory, so TagLib never opens the file itself and nothing it
// does can write to it.
#include "formats/Id3v2.h"

#include "shell/Stream.h"

#include <taglib/commentsframe.h>
#include <taglib/id3v2frame.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2header.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tbytevector.h>
#include <taglib/tbytevectorstream.h>
#include <taglib/tdebuglistener.h>
#include <taglib/textidentificationframe.h>
#include <taglib/tfile.h>

#include <algorithm>
#include <iterator>
#include <limits>
#include <new>
#include <string_view>

namespace korvan {

namespace {

constexpr std::size_t kHeaderSize = 10;

// TagLib's complaints about broken tags would land on the program's stderr (the command line's
// output); a broken tag reads as far as it can, which is all a caller learns.
class QuietListener final : public TagLib::DebugListener {
public:
    void printMessage(const TagLib::String&) override {}
};

void SilenceTagLib()
{
    static QuietListener listener;
    static const bool once = [] {
        TagLib::setDebugListener(&listener);
        return true;
    }();
    (void)once;
}

// The whole tag as its header declares it: header, frames, padding and a footer.
std::uint64_t DeclaredTagBytes(std::span<const std::uint8_t> head)
{
    std::uint64_t size = 0;
    for (std::size_t i = 6; i < kHeaderSize; ++i)
        size = (size << 7) | (head[i] & 0x7F);
    const bool footer = head[3] == 4 && (head[5] & 0x10) != 0;
    return kHeaderSize + size + (footer ? kHeaderSize : 0);
}

std::string Utf8(const TagLib::String& text)
{
    return text.to8Bit(true);
}

std::string FrameText(const TagLib::ID3v2::Tag& tag, const char* id)
{
    const TagLib::ID3v2::FrameList& frames = tag.frameListMap()[id];
    return frames.isEmpty() ? std::string() : Utf8(frames.front()->toString());
}

// TCON's first value: TagLib turns "(17)Rock" of older tags into the fields "17" and "Rock".
std::string GenreText(const TagLib::ID3v2::Tag& tag)
{
    const TagLib::ID3v2::FrameList& frames = tag.frameListMap()["TCON"];
    if (frames.isEmpty())
        return {};
    if (const auto* text = dynamic_cast<const TagLib::ID3v2::TextIdentificationFrame*>(frames.front())) {
        const TagLib::StringList values = text->fieldList();
        for (const TagLib::String& value : values)
            if (!value.isEmpty())
                return Utf8(value);
        return {};
    }
    return Utf8(frames.front()->toString());
}

Id3v2Fields FieldsOf(const TagLib::ID3v2::Tag& tag, std::span<const std::uint8_t> bytes)
{
    Id3v2Fields fields;
    fields.version = "2." + std::to_string(tag.header()->majorVersion());
    fields.title = FrameText(tag, "TIT2");
    fields.artist = FrameText(tag, "TPE1");
    fields.album = FrameText(tag, "TALB");
    fields.year = FrameText(tag, "TDRC");
    if (fields.year.empty())
        fields.year = FrameText(tag, "TYER");
    fields.track = FrameText(tag, "TRCK");
    fields.genre = GenreText(tag);
    fields.comment = Utf8(tag.comment());
    fields.tagBytes =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(DeclaredTagBytes(bytes), bytes.size()));
    return fields;
}

std::optional<Id3v2Fields> Parse(std::span<const std::uint8_t> bytes)
{
    SilenceTagLib();
    TagLib::ByteVectorStream stream(TagLib::ByteVector(reinterpret_cast<const char*>(bytes.data()),
                                                       static_cast<unsigned int>(bytes.size())));
    TagLib::MPEG::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
    const TagLib::ID3v2::Tag* tag = file.isValid() ? file.ID3v2Tag(false) : nullptr;
    if (!tag || !tag->header())
        return std::nullopt;
    return FieldsOf(*tag, bytes);
}

// A file that is an ID3v2 tag and nothing else, for TagLib's tag reader: it spares the search
// for other tags and audio an MPEG file costs.
class TagOnlyFile final : public TagLib::File {
public:
    explicit TagOnlyFile(TagLib::IOStream* stream) : TagLib::File(stream) {}
    TagLib::Tag* tag() const override { return nullptr; }
    TagLib::AudioProperties* audioProperties() const override { return nullptr; }
    bool save() override { return false; }
};

// A well-formed tag that starts with a valid header, as the frame walk puts together.
std::optional<Id3v2Fields> ParseWellFormed(std::span<const std::uint8_t> bytes)
{
    SilenceTagLib();
    try {
        TagLib::ByteVectorStream stream(TagLib::ByteVector(reinterpret_cast<const char*>(bytes.data()),
                                                           static_cast<unsigned int>(bytes.size())));
        TagOnlyFile file(&stream);
        const TagLib::ID3v2::Tag tag(&file, 0, TagLib::ID3v2::FrameFactory::instance());
        if (!tag.header())
            return std::nullopt;
        return FieldsOf(tag, bytes);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

} // namespace

std::optional<Id3v2Fields> ReadId3v2(std::span<const std::uint8_t> bytes)
{
    if (!StartsWithId3v2(bytes) || bytes.size() > std::numeric_limits<unsigned int>::max())
        return std::nullopt;
    // Only the tag itself goes to TagLib: what follows it is audio, or more tags we do not read.
    bytes =
        bytes.first(static_cast<std::size_t>(std::min<std::uint64_t>(DeclaredTagBytes(bytes), bytes.size())));
    try {
        return Parse(bytes);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

namespace {

// The bytes of a file from its start: the head a caller already holds, the rest read from the
// stream where it is needed, through one window kept from file to file on the thread.
class FileBytes {
public:
    FileBytes(Stream& stream, std::span<const std::uint8_t> head, std::uint64_t size)
        : stream_(stream), head_(head.first(std::min<std::size_t>(head.size(), size))), size_(size)
    {
    }

    std::uint64_t Size() const { return size_; }

    // The count bytes at offset, or nullptr when the file ends before them or reading fails.
    const std::uint8_t* At(std::uint64_t offset, std::size_t count)
    {
        if (offset + count > size_)
            return nullptr;
        if (offset + count <= head_.size())
            return head_.data() + offset;
        if (offset < windowStart_ || offset + count > windowStart_ + windowSize_) {
            thread_local std::vector<std::uint8_t> buffer;
            const std::size_t want =
                static_cast<std::size_t>(std::min<std::uint64_t>(std::max(count, kWindow), size_ - offset));
            if (buffer.size() < want)
                buffer.resize(want);
            window_ = buffer.data();
            windowStart_ = offset;
            windowSize_ = 0;
            if (!stream_.Seek(static_cast<int64_t>(offset)))
                return nullptr;
            const int64_t read = stream_.Read(window_, static_cast<int64_t>(want));
            windowSize_ = static_cast<std::size_t>(std::max<int64_t>(read, 0));
            if (windowSize_ < count)
                return nullptr;
        }
        return window_ + (offset - windowStart_);
    }

private:
    static constexpr std::size_t kWindow = 16 * 1024;
    Stream& stream_;
    std::span<const std::uint8_t> head_;
    std::uint64_t size_;
    std::uint8_t* window_ = nullptr;
    std::uint64_t windowStart_ = 0;
    std::size_t windowSize_ = 0;
};

bool ValidFrameId(const std::uint8_t* id, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i)
        if (!((id[i] >= 'A' && id[i] <= 'Z') || (id[i] >= '0' && id[i] <= '9')))
            return false;
    return true;
}

// The frames the fields come from, with the date and time frames TagLib folds into the year of
// older tags.
bool FrameWanted(const std::uint8_t* id, bool v22)
{
    static constexpr std::string_view kWanted[] = {"TIT2", "TPE1", "TALB", "TDRC", "TYER",
                                                   "TDAT", "TIME", "TRCK", "TCON", "COMM"};
    static constexpr std::string_view kWanted22[] = {"TT2", "TP1", "TAL", "TYE", "TDA",
                                                     "TIM", "TRK", "TCO", "COM"};
    const std::string_view name(reinterpret_cast<const char*>(id), v22 ? 3 : 4);
    if (v22)
        return std::find(std::begin(kWanted22), std::end(kWanted22), name) != std::end(kWanted22);
    return std::find(std::begin(kWanted), std::end(kWanted), name) != std::end(kWanted);
}

enum class Walk { Done, Whole };

// Collects into frames the frames the fields come from, skipping every other frame by its size
// without reading it (a picture can be most of the tag). Frames are not parsed here: TagLib gets
// the collected frames as a tag of their own. Whatever TagLib might read otherwise than a plain
// walk by sizes (unsynchronisation, an extended header, compressed or encrypted frames, sizes of
// a version 2.4 tag that TagLib would take as plain numbers, a frame cut short or with a bad id)
// asks for the whole tag instead.
Walk CollectTextFrames(FileBytes& bytes, const std::uint8_t* header, std::vector<std::uint8_t>& frames)
{
    const int version = header[3];
    const bool v22 = version == 2;
    const std::uint8_t tagFlags = header[5];
    // Unsynchronisation, an extended header (2.2: compression) and a footer (2.4), which TagLib
    // takes off the frames' length.
    if (version < 2 || version > 4 || (tagFlags & (version == 4 ? 0xD0 : 0xC0)) != 0)
        return Walk::Whole;
    const std::size_t frameHeader = v22 ? 6 : 10;
    std::uint64_t body = 0;
    for (std::size_t i = 6; i < kHeaderSize; ++i)
        body = (body << 7) | (header[i] & 0x7F);
    if (body < frameHeader)
        return Walk::Whole;
    std::uint64_t position = 0; // within the body
    while (position < body - frameHeader) {
        const std::uint64_t at = kHeaderSize + position;
        const std::uint8_t* first = bytes.At(at, 1);
        if (!first)
            return Walk::Whole;
        if (first[0] == 0) // padding
            return Walk::Done;
        const std::uint8_t* h = bytes.At(at, frameHeader);
        if (!h || !ValidFrameId(h, v22 ? 3 : 4))
            return Walk::Whole;
        std::uint64_t size = 0;
        if (v22) {
            size = (std::uint64_t{h[3]} << 16) | (std::uint64_t{h[4]} << 8) | h[5];
        } else if (version == 3) {
            size =
                (std::uint64_t{h[4]} << 24) | (std::uint64_t{h[5]} << 16) | (std::uint64_t{h[6]} << 8) | h[7];
        } else {
            for (int i = 4; i < 8; ++i) {
                if (h[i] & 0x80)
                    return Walk::Whole;
                size = (size << 7) | h[i];
            }
            // TagLib takes a large size as a plain number when a frame id follows that one and
            // none follows the syncsafe one, as some writers of 2.4 tags need.
            if (size > 127) {
                const std::uint64_t plain = (std::uint64_t{h[4]} << 24) | (std::uint64_t{h[5]} << 16) |
                                            (std::uint64_t{h[6]} << 8) | h[7];
                auto idAt = [&](std::uint64_t frameSize) {
                    if (position + frameSize + frameHeader + 4 > body)
                        return false;
                    const std::uint8_t* id = bytes.At(at + frameSize + frameHeader, 4);
                    return id && ValidFrameId(id, 4);
                };
                if (!idAt(size) && idAt(plain))
                    return Walk::Whole;
            }
        }
        const std::uint64_t left = std::min<std::uint64_t>(body, bytes.Size() - kHeaderSize) - position;
        if (size == 0 || size + frameHeader > left)
            return Walk::Whole;
        if (FrameWanted(h, v22)) {
            if (!v22 && h[9] != 0) // compressed, encrypted, grouped, unsynchronised
                return Walk::Whole;
            const std::uint8_t* frame = bytes.At(at, static_cast<std::size_t>(frameHeader + size));
            if (!frame)
                return Walk::Whole;
            frames.insert(frames.end(), frame, frame + frameHeader + size);
        }
        position += frameHeader + size;
    }
    return Walk::Done;
}

// The tag from the file's bytes: the text frames alone when a walk by sizes finds them, otherwise
// the whole tag.
std::optional<Id3v2Fields> ReadFrom(FileBytes& bytes)
{
    const std::uint8_t* header = bytes.At(0, kHeaderSize);
    if (!header || !StartsWithId3v2(std::span<const std::uint8_t>(header, kHeaderSize)))
        return std::nullopt;
    const std::uint64_t tagBytes = std::min<std::uint64_t>(
        DeclaredTagBytes(std::span<const std::uint8_t>(header, kHeaderSize)), bytes.Size());
    thread_local std::vector<std::uint8_t> tag;
    tag.assign(header, header + kHeaderSize);
    std::optional<Id3v2Fields> fields;
    if (CollectTextFrames(bytes, tag.data(), tag) == Walk::Done) {
        // Zeros after the frames end the walk there, whatever the version.
        tag.resize(tag.size() + kHeaderSize, 0);
        tag[5] = 0;
        const std::uint64_t body = tag.size() - kHeaderSize;
        for (std::size_t i = 0; i < 4; ++i)
            tag[9 - i] = static_cast<std::uint8_t>((body >> (7 * i)) & 0x7F);
        fields = ParseWellFormed(tag);
    } else {
        const std::uint8_t* whole = bytes.At(0, static_cast<std::size_t>(tagBytes));
        if (!whole)
            return std::nullopt;
        fields = ReadId3v2(std::span<const std::uint8_t>(whole, static_cast<std::size_t>(tagBytes)));
    }
    if (fields)
        fields->tagBytes = static_cast<std::uint32_t>(tagBytes);
    return fields;
}

} // namespace

std::optional<Id3v2Fields> ReadId3v2(Stream& stream, std::span<const std::uint8_t> head,
                                     std::error_code& error)
{
    error.clear();
    const int64_t position = stream.Position();
    FileBytes bytes(stream, head, static_cast<std::uint64_t>(std::max<int64_t>(stream.Size(), 0)));
    std::optional<Id3v2Fields> fields = ReadFrom(bytes);
    error = stream.Error();
    stream.Seek(position);
    return error ? std::nullopt : fields;
}

std::optional<Id3v2Fields> ReadId3v2(Stream& stream, std::error_code& error)
{
    return ReadId3v2(stream, {}, error);
}

std::optional<Id3v2Fields> ReadId3v2(const std::filesystem::path& path, std::error_code& error)
{
    error.clear();
    const std::unique_ptr<FileStream> file = FileStream::Open(path, OpenMode::Read, error);
    return file ? ReadId3v2(*file, error) : std::nullopt;
}

namespace {

bool FillFrom(const std::optional<Id3v2Fields>& v2, TID3v1Tag& tag)
{
    if (!v2)
        return false;
    ResetWorkingTag(tag);
    SetFieldsFromId3v2(tag, *v2, kId3v2FieldOrder);
    tag.HasTag = true;
    return true;
}

} // namespace

bool FillTagFromId3v2(const std::filesystem::path& path, TID3v1Tag& tag)
{
    std::error_code error;
    return !tag.HasTag && FillFrom(ReadId3v2(path, error), tag);
}

bool FillTagFromId3v2(Stream& stream, TID3v1Tag& tag)
{
    std::error_code error;
    return !tag.HasTag && FillFrom(ReadId3v2(stream, error), tag);
}

std::string Id3v2FieldValue(const Id3v2Fields& v2, int field)
{
    switch (field) {
    case tfTitle:
        return v2.title;
    case tfArtist:
        return v2.artist;
    case tfAlbum:
        return v2.album;
    case tfYear:
        return v2.year;
    case tfComment:
        return v2.comment;
    case kShadowTrack:
        return v2.track;
    case kShadowGenre:
        return v2.genre;
    default:
        return {};
    }
}

} // namespace korvan
