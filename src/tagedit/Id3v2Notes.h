#pragma once
// What the windows say about a file's ID3v2 tag: players show its values before the ID3v1 ones,
// so a new ID3v1 value that differs from the ID3v2 one is not what a player shows. One wording
// for page 0's marks and every preview's notes.

#include "formats/Id3v2.h"
#include "tagedit/BatchTags.h"
#include "tagedit/PreviewRow.h"

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvan {

class TAudioInfo;

// The value a player shows of an ID3v2 field (the field numbers of ShadowedFields), UTF-8: the
// texts as the tag holds them, a genre of the list by its name.
std::string ShownId3v2Value(const Id3v2Fields& v2, int field);

// A field number and the note on it.
using HiddenNotes = std::vector<std::pair<int, std::string>>;

// The ID3v2 tag a run's new ID3v1 values are compared with: the file's, unless the run writes the
// same values into it (alsoV2). nullopt for a file without one or whose tag cannot be read.
std::optional<Id3v2Fields> Id3v2BesideRun(const std::filesystem::path& path, const BatchRunOptions& run);

// For each of fields that changes from before to after (the ID3v1 tag before and after the run)
// and that v2 shadows in after: the Czech note "přehrávače ukážou z ID3v2 tagu „…“".
HiddenNotes HiddenFieldNotes(const TID3v1Tag& before, const TID3v1Tag& after, const Id3v2Fields& v2,
                             const std::vector<int>& fields);

// Adds the note on field, if notes have one, to row.
void AddHiddenNote(PreviewRow& row, const HiddenNotes& notes, int field);

// Page 1's "&Uložit" warns before writing values players will not show: the preview rows of the
// checked files where a ticked field's new value is hidden by the file's ID3v2 tag (the file's
// name, the hidden fields "old => new" with their notes, a blank row). Empty when no file is
// affected, as with alsoV2 for every file that has an ID3v2 tag. Reads through workingInfo
// (reset before each file); nothing is written.
std::vector<PreviewRow> HiddenBatchSaveRows(const std::vector<BatchFile>& files, const BatchTagFields& fields,
                                            TAudioInfo& workingInfo, const BatchRunOptions& run = {});

} // namespace korvan
