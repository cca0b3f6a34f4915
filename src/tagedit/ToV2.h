#pragma once
// "Vytvořit ID3v2 z ID3v1" and `tag to-v2`: an ID3v2.4 tag with UTF-8 text frames made from the
// ID3v1 values, so that other readers (which take ID3v1 for Latin-1) show the Czech letters. And
// the conversion every in-step write shares: ID3v1 values as ID3v2 text frames take them.

#include "formats/Id3v2.h"
#include "formats/Id3v2Write.h"
#include "tagedit/BatchTags.h"
#include "tagedit/PreviewRow.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace korvan {

class TID3v1Tag;

// The given fields of the tag as ID3v2 frames take them (UTF-8 from Windows-1250; the genre by
// its name, none for 255 or a number without one; the track 0 without one). fields: the TagField
// numbers, kShadowTrack and kShadowGenre of formats/Id3v2.h. Empty fields give empty texts (the
// frame is removed).
Id3v2TextEdit Id3v2EditOf(const TID3v1Tag& tag, const std::vector<int>& fields);

class RunJournal;

// Saves the tag as a run saves it (TID3v1Tag::SaveToFile), and with run.alsoV2 the given fields
// (as Id3v2EditOf) into the file's ID3v2 tag as well, as one change, when the file has one; the
// journal of planned file index is told of a new file before it takes the old one's place.
std::error_code SaveTagAndV2(TID3v1Tag& tag, const std::filesystem::path& path,
                             const std::vector<int>& fields, const BatchRunOptions& run, RunJournal& journal,
                             std::size_t index, std::optional<JournalFileState>* after);

struct ToV2Options {
    // Write over the same frames of an existing ID3v2 tag; without it, files with one are left.
    bool overwrite = false;
};

enum class ToV2Action {
    Create,    // a new ID3v2.4 tag
    Overwrite, // the frames of the existing tag, written as ID3v2.4
    HasV2,     // left: it has an ID3v2 tag and overwrite is off
    NoV1,      // left: no ID3v1 tag (or only empty fields) to take the values from
    Unreadable,
};

struct ToV2Entry {
    std::filesystem::path path;
    ToV2Action action = ToV2Action::Create;
    std::string v2Version; // the existing tag's ("2.3"), empty without one
    Id3v2Fields old;       // the existing tag's values (empty without one)
    // The ID3v1 values in UTF-8, for the preview: title, artist, album, year, comment, track, genre.
    Id3v2TextEdit edit;
    bool done = false; // after CarryOutToV2: written
};

struct ToV2Plan {
    ToV2Options options;
    std::vector<ToV2Entry> entries; // checked files in list order
};

// Reads every checked file's ID3v1 tag and whether it has an ID3v2 tag; nothing is written.
// Fields left empty in ID3v1 are not written (an existing frame keeps its value).
ToV2Plan PlanToV2(const std::vector<BatchFile>& files, const ToV2Options& options);

// Per file: its name row, then a row per value written, "field: the ID3v2 value now => field: the
// new one" (the first saying "soubor nemá ID3v2 tag" when there is none), or a row with the reason
// it is left (reason set); a blank row.
std::vector<PreviewRow> ToV2PreviewRows(const ToV2Plan& plan);

// Writes the entries due (Create, Overwrite) under the write-protection rule, journaled as
// "tag to-v2"; entries left in the plan count neither done nor failed.
BatchReport CarryOutToV2(ToV2Plan& plan, const BatchRunOptions& run = {});

} // namespace korvan
