/*
 * Turns each file the walk delivers into a listing row: ListingOptions sets up the plain *.mp3
 * walk, and ExamineFoundFile loads the file into the caller's reused TAudioInfo, optionally fills
 * its tag from ID3v2, runs the search tests when criteria are given, and builds the row.
 */
#include "compare/FileListing.h"

#include "formats/Id3v2.h"

#include "formats/AudioInfo.h"
#include "shell/FileSearch.h"

namespace korvan {

FileSearchOptions ListingOptions(const std::string& location, bool subfolders)
{
    FileSearchOptions options;
    options.location = location;
    options.mask = "*.mp3";
    options.subfolders = subfolders;
    return options;
}

ExaminedFile ExamineFoundFile(const FoundFile& file, const FileSearchCriteria* criteria, bool withPath,
                              TAudioInfo& info, bool v2Fallback)
{
    ExaminedFile result;
    const std::string path = file.Path();
    result.error = info.LoadFromFile(path);
    if (result.error) {
        result.outcome = ExamineOutcome::Unreadable;
        return result;
    }
    // Filled before the tests, so the tag field tests judge the ID3v2 values.
    if (v2Fallback)
        result.tagFromV2 = FillTagFromId3v2(path, info.Tag);
    // A turned-down file leaves with the default Rejected outcome and an empty row.
    if (criteria && !PassesWindowFilters(file.name, info, *criteria))
        return result;
    result.outcome = ExamineOutcome::Listed;
    result.row = BuildFileInfoRow(path, file.name, info, withPath);
    return result;
}

} // namespace korvan
