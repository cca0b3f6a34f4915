#include "formats/Id3v2Write.h"

#include "formats/ID3Tags.h"
#include "formats/Id3v2.h"
#include "shell/Posix.h"
#include "shell/RegularFile.h"
#include "shell/ReplaceFile.h"
#include "shell/UniqueFd.h"

#include <taglib/commentsframe.h>
#include <taglib/id3v2header.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tbytevectorstream.h>
#include <taglib/textidentificationframe.h>

#include <algorithm>
#include <array>
#include <fcntl.h>
#include <memory>
#include <new>
#include <span>

namespace korvan {

namespace {

using TagLib::ByteVector;
using TagLib::String;
namespace ID3v2 = TagLib::ID3v2;

constexpr uint64_t kCopyChunk = 1 << 20;

String Text(const std::string& utf8)
{
    return String(utf8, String::UTF8);
}

std::string Utf8(const String& text)
{
    return text.to8Bit(true);
}

// The first frame of an id, or nullptr.
ID3v2::Frame* FirstFrame(const ID3v2::Tag& tag, const char* id)
{
    const ID3v2::FrameList& list = tag.frameListMap()[id];
    return list.isEmpty() ? nullptr : list.front();
}

// Sets a text frame to one value (removes it for an empty one); false when it already held it.
bool SetTextFrame(ID3v2::Tag& tag, const char* id, const std::string& utf8, String::Type encoding)
{
    ID3v2::Frame* frame = FirstFrame(tag, id);
    if (utf8.empty()) {
        if (frame == nullptr)
            return false;
        tag.removeFrames(id);
        return true;
    }
    auto* text = dynamic_cast<ID3v2::TextIdentificationFrame*>(frame);
    if (text != nullptr && text->fieldList().size() == 1 && Utf8(text->toString()) == utf8)
        return false;
    if (text == nullptr) {
        tag.removeFrames(id);
        text = new ID3v2::TextIdentificationFrame(ByteVector(id), encoding);
        tag.addFrame(text);
    }
    text->setTextEncoding(encoding);
    text->setText(Text(utf8));
    return true;
}

// The comment players show is the first COMM frame: it is the one changed (or removed), and others
// (a player's own data under a description) stay.
bool SetComment(ID3v2::Tag& tag, const std::string& utf8, String::Type encoding)
{
    auto* comment = dynamic_cast<ID3v2::CommentsFrame*>(FirstFrame(tag, "COMM"));
    if (utf8.empty()) {
        if (comment == nullptr)
            return false;
        tag.removeFrame(comment);
        return true;
    }
    if (comment != nullptr && Utf8(comment->text()) == utf8)
        return false;
    if (comment == nullptr) {
        comment = new ID3v2::CommentsFrame(encoding);
        tag.addFrame(comment);
    }
    comment->setTextEncoding(encoding);
    comment->setText(Text(utf8));
    return true;
}

// TRCK "n" or, when the frame counted the tracks, "n/total".
std::string TrackText(const ID3v2::Tag& tag, int track)
{
    if (track <= 0)
        return {};
    std::string text = std::to_string(track);
    if (const ID3v2::Frame* frame = FirstFrame(tag, "TRCK")) {
        const std::string old = Utf8(frame->toString());
        if (const auto slash = old.find('/'); slash != std::string::npos)
            text += old.substr(slash);
    }
    return text;
}

// Applies the edit; true when some frame changed.
bool ApplyEdit(ID3v2::Tag& tag, const Id3v2TextEdit& edit, String::Type encoding)
{
    bool changed = false;
    const auto set = [&](const std::optional<std::string>& value, const char* id) {
        if (value)
            changed |= SetTextFrame(tag, id, *value, encoding);
    };
    set(edit.title, "TIT2");
    set(edit.artist, "TPE1");
    set(edit.album, "TALB");
    // TagLib keeps the year as TDRC whatever the version, and writes it as TYER into 2.3.
    set(edit.year, "TDRC");
    set(edit.genre, "TCON");
    if (edit.track)
        changed |= SetTextFrame(tag, "TRCK", TrackText(tag, *edit.track), encoding);
    if (edit.comment)
        changed |= SetComment(tag, *edit.comment, encoding);
    return changed;
}

// The padding TagLib puts after the frames of a tag that had no size of its own: measured once on
// an empty tag, so the frames' length of any rendered tag is known without reading it back.
std::size_t RenderPadding()
{
    static const std::size_t padding = [] {
        ID3v2::Tag empty;
        return static_cast<std::size_t>(empty.render(ID3v2::v4).size()) - ID3v2::Header::size();
    }();
    return padding;
}

// The tag rendered with TagLib's own padding, and the length of its header and frames.
struct Rendered {
    std::string bytes;
    std::size_t used = 0;
};

Rendered Render(ID3v2::Tag& tag, ID3v2::Version version)
{
    // With no size of its own the tag gets TagLib's fixed padding, whatever it had before.
    tag.header()->setTagSize(0);
    const ByteVector data = tag.render(version);
    Rendered out;
    out.bytes.assign(data.data(), data.size());
    out.used = out.bytes.size() - std::min(out.bytes.size() - ID3v2::Header::size(), RenderPadding());
    return out;
}

// The header's size field (seven bits a byte) for a tag of total bytes; no footer, so padding may
// follow the frames.
void SetTagLength(std::string& tag, std::size_t total)
{
    const uint64_t size = total - ID3v2::Header::size();
    for (int i = 0; i < 4; ++i)
        tag[static_cast<std::size_t>(9 - i)] = static_cast<char>((size >> (7 * i)) & 0x7F);
    tag[5] = static_cast<char>(static_cast<unsigned char>(tag[5]) & ~0x10u);
}

std::error_code ReadAt(int fd, uint64_t offset, std::size_t size, std::string& out)
{
    out.assign(size, '\0');
    std::size_t done = 0;
    if (std::error_code ec = ReadFully(fd, out.data(), size, static_cast<int64_t>(offset), done))
        return ec;
    if (done != size)
        return std::make_error_code(std::errc::io_error); // the file shrank under us
    return {};
}

void Report(TagsWriteOutcome* outcome, const TagsWriteOutcome& value)
{
    if (outcome != nullptr)
        *outcome = value;
}

std::error_code WriteTags(const std::filesystem::path& path, const Id3v2TextEdit& edit, Id3v2WriteMode mode,
                          TID3v1Tag* v1, const TagsReplaceHook& beforeReplace,
                          std::optional<JournalFileState>* after, TagsWriteOutcome* outcome)
{
    if (after != nullptr)
        after->reset();
    Report(outcome, {});
    std::error_code ec;
    struct stat st {};
    UniqueFd fd(OpenRegularFile(path, O_RDONLY, ec, 0, &st));
    if (!fd)
        return ec;
    const auto size = static_cast<uint64_t>(st.st_size);
    std::string start;
    if ((ec = ReadAt(fd.Get(), 0, static_cast<std::size_t>(std::min<uint64_t>(10, size)), start)))
        return ec;
    const uint64_t oldHead = Id3v2HeadLength(start, size);
    std::string tail;
    if (size >= TID3v1Tag::RecordSize &&
        (ec = ReadAt(fd.Get(), size - TID3v1Tag::RecordSize, TID3v1Tag::RecordSize, tail)))
        return ec;
    const bool hasV1 = tail.compare(0, 3, "TAG") == 0;
    const uint64_t audioEnd = size - (hasV1 ? TID3v1Tag::RecordSize : 0);
    // A tag that claims the ID3v1 record or more is no tag to write into: its end is unknown.
    const bool usable = oldHead > 0 && oldHead <= audioEnd;
    TagsWriteOutcome result;
    result.hadV2 = oldHead > 0;

    // Only the ID3v1 record to write (in place, as ever), the head left as it is.
    const auto v1Only = [&]() -> std::error_code {
        Report(outcome, result);
        fd.Reset();
        if (v1 == nullptr)
            return {};
        if (std::error_code saveError = v1->SaveToFile(path, after))
            return saveError;
        if (after != nullptr && *after)
            (*after)->head = oldHead;
        return {};
    };
    if (mode == Id3v2WriteMode::InStep && !usable)
        return v1Only();
    if (oldHead > 0 && !usable)
        return std::make_error_code(std::errc::bad_message);

    // The old tag as TagLib reads it from its own bytes in memory (with room behind it where TagLib
    // looks for tags at the end), so TagLib never holds the user's file.
    std::string headBytes;
    if ((ec = ReadAt(fd.Get(), 0, static_cast<std::size_t>(oldHead), headBytes)))
        return ec;
    // The tag written into is the one the reader shows (which also keeps TagLib quiet).
    if (oldHead > 0 &&
        !ReadId3v2(std::span(reinterpret_cast<const uint8_t*>(headBytes.data()), headBytes.size())))
        return mode == Id3v2WriteMode::InStep ? v1Only() : std::make_error_code(std::errc::bad_message);
    ByteVector streamed(headBytes.data(), static_cast<unsigned int>(headBytes.size()));
    streamed.append(ByteVector(TID3v1Tag::RecordSize, '\0'));
    TagLib::ByteVectorStream stream(streamed);
    TagLib::MPEG::File reader(&stream, ID3v2::FrameFactory::instance(), false);
    std::unique_ptr<ID3v2::Tag> fresh;
    ID3v2::Tag* tag = nullptr;
    if (oldHead > 0) {
        tag = reader.ID3v2Tag(false);
        if (tag == nullptr || tag->header()->completeTagSize() != oldHead)
            return mode == Id3v2WriteMode::InStep ? v1Only() : std::make_error_code(std::errc::bad_message);
    } else {
        fresh = std::make_unique<ID3v2::Tag>();
        tag = fresh.get();
    }
    const bool keep23 = mode == Id3v2WriteMode::InStep && tag->header()->majorVersion() == 3;
    const ID3v2::Version version = keep23 ? ID3v2::v3 : ID3v2::v4;
    // ID3v2.3 has no UTF-8; its Unicode is UTF-16 with a byte order mark.
    const bool changed = ApplyEdit(*tag, edit, keep23 ? String::UTF16 : String::UTF8);
    const bool converting = mode == Id3v2WriteMode::Create && tag->header()->majorVersion() != 4;
    if (!changed && !converting && oldHead > 0)
        return v1Only();

    Rendered rendered = Render(*tag, version);
    std::array<uint8_t, TID3v1Tag::RecordSize> record{};
    if (v1 != nullptr)
        v1->Save(record);
    const std::string_view recordBytes(reinterpret_cast<const char*>(record.data()), record.size());
    result.v2Written = true;

    if (oldHead > 0 && rendered.used <= oldHead) {
        // Fits: padded to exactly the old length and written over it; the audio stays where it is.
        std::string head = rendered.bytes.substr(0, rendered.used);
        head.resize(static_cast<std::size_t>(oldHead), '\0');
        SetTagLength(head, head.size());
        fd.Reset();
        UniqueFd out(OpenRegularFile(path, O_RDWR, ec));
        if (!out)
            return ec;
        if ((ec = WriteFully(out.Get(), head.data(), head.size(), 0)))
            return ec;
        if (v1 == nullptr) {
            if (after != nullptr) {
                JournalFileState state;
                if (!ReadJournalFileStateOf(out.Get(), {}, state)) {
                    state.head = oldHead;
                    *after = std::move(state);
                }
            }
            Report(outcome, result);
            return out.Close();
        }
        if ((ec = out.Close()))
            return ec;
        Report(outcome, result);
        if ((ec = v1->SaveToFile(path, after)))
            return ec;
        if (after != nullptr && *after)
            (*after)->head = oldHead;
        return {};
    }

    // Does not fit: a new file beside the old one, renamed over it once complete (see the header).
    result.rewritten = true;
    auto file = ReplacingFile::Create(path, ec);
    if (!file)
        return ec;
    // The new file is open for writing only: its tail for the journal is kept as it goes out.
    std::string tailWritten;
    const auto put = [&](std::string_view bytes) {
        KeepJournalTail(tailWritten, bytes);
        return file->Write(bytes);
    };
    put(rendered.bytes);
    const uint64_t copyEnd = v1 != nullptr ? audioEnd : size;
    std::string chunk;
    for (uint64_t at = oldHead; at < copyEnd;) {
        const uint64_t count = std::min(kCopyChunk, copyEnd - at);
        if ((ec = ReadAt(fd.Get(), at, static_cast<std::size_t>(count), chunk)))
            return ec;
        if (!put(chunk))
            break; // Commit reports it
        at += count;
    }
    if (v1 != nullptr)
        put(recordBytes);
    const uint64_t newHead = rendered.bytes.size();
    ec = file->Commit([&](int newFd) -> std::error_code {
        JournalFileState state;
        std::error_code stateError = ReadJournalFileStateOf(newFd, tailWritten, state);
        state.head = newHead;
        if (beforeReplace) {
            if (stateError)
                return stateError; // the journal must know the new file before it takes the name
            if (std::error_code hookError = beforeReplace(state))
                return hookError;
        }
        if (after != nullptr && !stateError)
            *after = std::move(state);
        return {};
    });
    if (ec) {
        if (after != nullptr)
            after->reset();
        return ec;
    }
    Report(outcome, result);
    return {};
}

} // namespace

std::error_code WriteTagsToFile(const std::filesystem::path& path, const Id3v2TextEdit& edit,
                                Id3v2WriteMode mode, TID3v1Tag* v1, const TagsReplaceHook& beforeReplace,
                                std::optional<JournalFileState>* after, TagsWriteOutcome* outcome)
{
    try {
        return WriteTags(path, edit, mode, v1, beforeReplace, after, outcome);
    } catch (const std::bad_alloc&) {
        // A tag TagLib cannot hold in memory (a frame claiming gigabytes): nothing was written.
        if (after != nullptr)
            after->reset();
        return std::make_error_code(std::errc::not_enough_memory);
    }
}

} // namespace korvan
