#pragma once
// A text meant for a tag field is written only as the field can hold it: in Windows-1250 and no
// longer than the field. What that changes is said (a command's line, a preview's note), never
// done silently. One rule for the command line, the previews and every planner that fills a tag.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace korvan {

struct FitNote {
    std::string field;  // "title", "comment", ... as the caller names it
    std::string kind;   // "cut" or "replaced"
    std::string stored; // what the field gets, in UTF-8
    std::string detail; // the letters replaced by "?", or the part cut off
};

// What writing utf8 into a field of width characters changes: letters Windows-1250 lacks (and
// malformed bytes) become "?", and a longer text is cut.
std::vector<FitNote> FitIntoField(std::string_view field, std::string_view utf8, std::size_t width);

// What writing a text that passed through Windows-1250 on its way (a name, a replacement) into a
// field changes: before and after are the field's Windows-1250 texts; lostLetters the letters the
// source had that Windows-1250 lacks, named when after gained a "?" from them; then FitIntoField.
std::vector<FitNote> FitConvertedIntoField(std::string_view field, std::string_view before,
                                           std::string_view after, std::size_t width,
                                           std::string_view lostLetters);

// The notes of notes about one field, in Czech (FitNoteCzech), for that field's preview row.
std::vector<std::string> FitNotesCzechFor(const std::vector<FitNote>& notes, std::string_view field);

// The note a preview row carries for a FitNote, in Czech: "title: zkráceno na 30 znaků (…)" or
// "artist: „日“ nemá znak ve Windows-1250, zapíše se „?“".
std::string FitNoteCzech(const FitNote& note);

// The comment's width in a file's tag: 28 while it has a track number, 30 otherwise.
std::size_t CommentWidth(bool hasTrack);
// Whether the file's tag has a track number now (false without a tag or when it cannot be read).
bool FileHasTrack(const std::filesystem::path& path);

// The letters of utf8 that Windows-1250 lacks (malformed bytes as U+FFFD); empty when it has all.
std::string LettersWithoutCp1250(std::string_view utf8);

} // namespace korvan
