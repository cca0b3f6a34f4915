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

#include <algorithm>
#include <limits>
#include <new>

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

std::optional<Id3v2Fields> Parse(std::span<const std::uint8_t> bytes)
{
    SilenceTagLib();
    TagLib::ByteVectorStream stream(TagLib::ByteVector(reinterpret_cast<const char*>(bytes.data()),
                                                       static_cast<unsigned int>(bytes.size())));
    TagLib::MPEG::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
    const TagLib::ID3v2::Tag* tag = file.isValid() ? file.ID3v2Tag(false) : nullptr;
    if (!tag || !tag->header())
        return std::nullopt;
    Id3v2Fields fields;
    fields.version = "2." + std::to_string(tag->header()->majorVersion());
    fields.title = FrameText(*tag, "TIT2");
    fields.artist = FrameText(*tag, "TPE1");
    fields.album = FrameText(*tag, "TALB");
    fields.year = FrameText(*tag, "TDRC");
    if (fields.year.empty())
        fields.year = FrameText(*tag, "TYER");
    fields.track = FrameText(*tag, "TRCK");
    fields.genre = GenreText(*tag);
    fields.comment = Utf8(tag->comment());
    fields.tagBytes =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(DeclaredTagBytes(bytes), bytes.size()));
    return fields;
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

std::optional<Id3v2Fields> ReadId3v2(Stream& stream, std::error_code& error)
{
    error.clear();
    const int64_t position = stream.Position();
    std::vector<std::uint8_t> bytes(kHeaderSize);
    std::optional<Id3v2Fields> fields;
    if (stream.Seek(0) &&
        stream.Read(bytes.data(), static_cast<int64_t>(bytes.size())) == static_cast<int64_t>(bytes.size()) &&
        StartsWithId3v2(bytes)) {
        // A size past the end of the file reads what there is.
        const std::uint64_t wanted = std::min<std::uint64_t>(
            DeclaredTagBytes(bytes), static_cast<std::uint64_t>(std::max<int64_t>(stream.Size(), 0)));
        bytes.resize(static_cast<std::size_t>(std::max<std::uint64_t>(wanted, kHeaderSize)));
        const int64_t read =
            stream.Read(bytes.data() + kHeaderSize, static_cast<int64_t>(bytes.size() - kHeaderSize));
        bytes.resize(kHeaderSize + static_cast<std::size_t>(std::max<int64_t>(read, 0)));
        if (!stream.Error())
            fields = ReadId3v2(bytes);
    }
    error = stream.Error();
    stream.Seek(position);
    return error ? std::nullopt : fields;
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

} // namespace korvan
