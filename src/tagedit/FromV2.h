#pragma once
// "Doplnit ID3v1 z ID3v2" and "tag from-v2": the ID3v1 fields filled from the file's ID3v2 tag,
// converted as the ID3v1 record can hold them: the plan (nothing touched), its preview rows, and
// carrying it out through the journaled batch path.

#include "formats/ID3Tags.h"
#include "formats/Id3v2.h"
#include "tagedit/BatchTags.h"
#include "tagedit/FieldFit.h"
#include "tagedit/PreviewRow.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace korvan {

class TAudioInfo;

// Field numbers as in ShadowedFields (tfTitle ... tfComment, kShadowTrack, kShadowGenre), in the
// order they are set.
std::vector<int> AllFromV2Fields();
// "title,artist,track" (names of Id3v2FieldName, any order, spaces around commas ignored) into
// field numbers in the order AllFromV2Fields gives them. False with the first unknown name in
// unknown; an empty list is an error too (unknown stays empty).
bool ParseFromV2Fields(std::string_view list, std::vector<int>& fields, std::string& unknown);

// SetFieldsFromId3v2 (formats/Id3v2.h: the one conversion rule), and what it replaced or cut added
// to notes under the field names of Id3v2FieldName.
void ApplyId3v2Fields(TID3v1Tag& tag, const Id3v2Fields& v2, const std::vector<int>& fields,
                      std::vector<FitNote>* notes = nullptr);

struct FromV2Entry {
    std::filesystem::path path;
    bool hasV2 = false; // without an ID3v2 tag nothing is written
    Id3v2Fields v2;     // its values as read
    TID3v1Tag old;      // the file's ID3v1 tag as read (HasTag false without one)
    TID3v1Tag values;   // what the tag will hold
    std::vector<FitNote> notes;
    std::error_code readError; // the file could not be read: not written
    // After CarryOutFromV2: the tag was written.
    bool done = false;

    // Whether carrying out writes this file: it has ID3v2, was read, and the tag changes.
    bool Writes() const;
};

struct FromV2Plan {
    std::vector<int> fields;
    std::vector<FromV2Entry> entries; // the checked files in list order
};

// Reads every checked file's ID3v1 tag through workingInfo and its ID3v2 tag, and computes the new
// values. Nothing on disk changes.
FromV2Plan PlanFromV2(const std::vector<BatchFile>& files, const std::vector<int>& fields,
                      TAudioInfo& workingInfo, const BatchRunOptions& run = {});

// Per file: its name, then for every chosen field that changes "old => new" (with the fit notes
// on the row), or a flagged row saying why nothing is written; a blank row.
std::vector<PreviewRow> FromV2PreviewRows(const FromV2Plan& plan);

// Writes every entry that Writes() under the write-protection rule, journaled as "tag from-v2";
// the ID3v2 tag and the audio stay byte for byte. A write-protected file is skipped and counted in
// report.failed; any other read or write failure stops the run there.
BatchReport CarryOutFromV2(FromV2Plan& plan, TAudioInfo& workingInfo, const BatchRunOptions& run = {});

} // namespace korvan
