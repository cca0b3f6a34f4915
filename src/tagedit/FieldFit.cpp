/*
 * Works out what a UTF-8 text loses when it is stored in a fixed-width Windows-1250 tag field, and
 * reports it as FitNote records of kind "replaced" or "cut" without changing anything.
 * FitConvertedIntoField adds a "replaced" note for letters lost before the text arrived, then
 * defers to FitIntoField. FitNoteCzech and FitNotesCzechFor turn notes into preview text.
 * LettersWithoutCp1250 reuses FitIntoField and keeps only the replaced letters.
 */
#include "tagedit/FieldFit.h"

#include "formats/ID3Tags.h"
#include "shell/Cp1250.h"
#include "shell/Utf8.h"

#include <algorithm>

namespace korvan {

std::vector<FitNote> FitIntoField(std::string_view field, std::string_view utf8, std::size_t width)
{
    std::vector<FitNote> notes;
    // The whole text is converted once, for the stored value. The loop below only collects the
    // letters that the note names.
    std::string cp1250 = Utf8ToCp1250(utf8);
    std::string replaced;
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t cp = 0;
        const std::size_t length = DecodeUtf8(utf8, i, cp);
        // A length of 0 marks a malformed byte: it is skipped one byte at a time and listed as
        // U+FFFD.
        if (length == 0) {
            replaced += "\xEF\xBF\xBD"; // a malformed byte, shown as U+FFFD
            ++i;
            continue;
        }
        // A result of 0 from UnicodeToCp1250 means the letter has no Windows-1250 byte. A NUL code
        // point is never listed.
        if (cp != 0 && UnicodeToCp1250(cp) == 0)
            AppendUtf8(replaced, cp);
        i += length;
    }
    if (!replaced.empty())
        notes.push_back({std::string(field), "replaced", Cp1250ToUtf8(cp1250), replaced});
    // Width counts Windows-1250 bytes. For example, 33 bytes into width 30 stores the first 30 and
    // names the last 3 as cut off.
    if (cp1250.size() > width) {
        const std::string left = Cp1250ToUtf8(cp1250.substr(width));
        cp1250.resize(width);
        notes.push_back({std::string(field), "cut", Cp1250ToUtf8(cp1250), left});
    }
    return notes;
}

std::vector<FitNote> FitConvertedIntoField(std::string_view field, std::string_view before,
                                           std::string_view after, std::size_t width,
                                           std::string_view lostLetters)
{
    std::vector<FitNote> notes;
    const auto marks = [](std::string_view text) { return std::count(text.begin(), text.end(), '?'); };
    if (!lostLetters.empty() && marks(after) > marks(before))
        notes.push_back({std::string(field), "replaced", Cp1250ToUtf8(after), std::string(lostLetters)});
    for (FitNote& note : FitIntoField(field, Cp1250ToUtf8(after), width))
        notes.push_back(std::move(note));
    return notes;
}

std::vector<std::string> FitNotesCzechFor(const std::vector<FitNote>& notes, std::string_view field)
{
    std::vector<std::string> texts;
    for (const FitNote& note : notes)
        if (note.field == field)
            texts.push_back(FitNoteCzech(note));
    return texts;
}

std::string FitNoteCzech(const FitNote& note)
{
    // The count is the length in Windows-1250 of the text stored after the cut.
    if (note.kind == "cut")
        return note.field + ": zkráceno na " + std::to_string(Utf8ToCp1250(note.stored).size()) +
               " znaků, vypadne „" + note.detail + "“";
    return note.field + ": „" + note.detail + "“ nemá znak ve Windows-1250, zapíše se „?“";
}

std::size_t CommentWidth(bool hasTrack)
{
    return static_cast<std::size_t>(hasTrack ? kTrackCommentWidth : TagFieldWidth(tfComment));
}

bool FileHasTrack(const std::filesystem::path& path)
{
    TID3v1Tag tag;
    return !tag.LoadFromFile(path) && tag.HasTag && !tag.NoTrack;
}

std::string LettersWithoutCp1250(std::string_view utf8)
{
    // The field name is empty and the width is the UTF-8 byte count. Only the first "replaced"
    // note is read.
    for (const FitNote& note : FitIntoField({}, utf8, utf8.size()))
        if (note.kind == "replaced")
            return note.detail;
    return {};
}

} // namespace korvan
