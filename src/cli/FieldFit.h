#pragma once
// A text given for a tag field on the command line is written only as the field can hold it: in
// Windows-1250 and no longer than the field. What that changes is said, never done silently.

#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace korvan::cli {

struct FitNote {
    std::string field;  // "title", "comment", ...
    std::string kind;   // "cut" or "replaced"
    std::string stored; // what the field gets, in UTF-8
    std::string detail; // the letters replaced by "?", or the part cut off
};

// What writing utf8 into a field of width characters changes: letters Windows-1250 lacks (and
// malformed bytes) become "?", and a longer text is cut.
std::vector<FitNote> FitIntoField(std::string_view field, std::string_view utf8, std::size_t width);

// "title: cut to 30 characters, \"...\" left out" / "artist: no Windows-1250 letter for \"日\", written as
// \"?\"".
std::string FitNoteText(const FitNote& note);

// The comment's width in a file's tag: 28 while it has a track number, 30 otherwise.
std::size_t CommentWidth(bool hasTrack);
// Whether the file's tag has a track number now (false without a tag or when it cannot be read).
bool FileHasTrack(const std::filesystem::path& path);

// The letters of utf8 that Windows-1250 lacks (malformed bytes as U+FFFD); empty when it has all.
std::string LettersWithoutCp1250(std::string_view utf8);

struct CliContext;

// "korvan2-cli: COMMAND: PATH: NOTE; NOTE" on stderr, nothing for a file that loses nothing.
void SayFitNotes(CliContext& ctx, std::string_view command, const std::filesystem::path& path,
                 const std::vector<FitNote>& notes);

// Adds "cut" and "replaced" to a JSON row: the names of the fields of each kind (empty lists when
// everything fits).
void PutFitLists(nlohmann::ordered_json& row, const std::vector<FitNote>& notes);

} // namespace korvan::cli
