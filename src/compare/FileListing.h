#pragma once
// What the file search and the directory information listing do with each file the walk delivers:
// read its header and tag, apply the search's own tests, and build the row. The window and the CLI
// both go through here, so they list the same files with the same texts.

#include "compare/FileInfoRow.h"
#include "compare/FileSearchCriteria.h"

#include <string>
#include <system_error>

namespace korvan {

struct FoundFile;
class TAudioInfo;

// The walk of the directory information listing: every "*.mp3" file of the folder, and of its
// subfolders when asked, without any other criterion.
FileSearchOptions ListingOptions(const std::string& location, bool subfolders);

enum class ExamineOutcome {
    Listed,     // row holds the file's row
    Rejected,   // the search's tests turned it down
    Unreadable, // its information could not be read (error says why); it is skipped
};

struct ExaminedFile {
    ExamineOutcome outcome = ExamineOutcome::Rejected;
    FileInfoRow row;
    std::error_code error;
    // The file has no ID3v1 tag and its ID3v2 values stand in for it (v2Fallback).
    bool tagFromV2 = false;
};

// criteria == nullptr: the listing, which lists every readable file, MPEG audio or not.
// info is the caller's object, reused from file to file. With v2Fallback a file without an ID3v1
// tag is filtered and shown through its ID3v2 values (FillTagFromId3v2).
ExaminedFile ExamineFoundFile(const FoundFile& file, const FileSearchCriteria* criteria, bool withPath,
                              TAudioInfo& info, bool v2Fallback = false);

} // namespace korvan
