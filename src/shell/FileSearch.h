#pragma once
// The file search every walking page shares (duplicate finder, file search, directory listing,
// adding a disk to the catalog, comparing a directory with the catalog).
//
// One folder is walked, optionally with its subfolders: in each folder first the files whose names
// match the mask, then each subfolder in turn, depth first. Both lists are sorted by name (byte
// order), so two runs over the same tree deliver the same sequence. Names beginning with "." are
// skipped, files and folders alike; only regular files are delivered (a symbolic link to a file
// counts as the file); a symbolic link to a folder is never followed, so link loops cannot hang the
// walk. A subfolder that cannot be read, or vanishes while the walk runs, is passed over.
//
// FindFiles runs on the calling thread; the ui layer's FileSearchThread runs it on a worker thread.

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <system_error>

namespace korvan {

struct FileSearchOptions {
    std::string location;     // the folder to walk (bytes as the file system holds them)
    std::string mask = "*.*"; // see MatchesFileMask
    bool subfolders = true;

    // Every criterion that is set must hold for a file to be delivered.
    std::optional<int64_t> minSize;                                // bytes, inclusive
    std::optional<int64_t> maxSize;                                // bytes, inclusive
    std::optional<std::time_t> modifiedFrom;                       // earliest allowed modification time
    std::optional<std::chrono::year_month_day> modifiedThroughDay; // last allowed local day, inclusive
    // Bytes the file must contain somewhere; the ASCII letters a..z match their capitals, every
    // other byte only itself. An empty text is no criterion.
    std::optional<std::string> content;

    // When set, a file that cannot be opened for the content test is named here with the reason,
    // and the walk goes on; unset, that failure ends the walk as Failed. Runs on the walking thread.
    std::function<void(const std::string& path, std::error_code error)> onUnreadable;
    // Told of every folder of the walk that exists but cannot be read, with the system's reason;
    // the walk passes over it. Runs on the walking thread. May be empty.
    std::function<void(const std::string& folder, std::error_code reason)> onUnreadableFolder;
};

struct FoundFile {
    std::string folder; // no trailing separator, except the root "/" itself
    std::string name;
    int64_t size = 0;
    std::time_t modified = 0; // seconds since the epoch; DosDateTime gives the packed local form

    // folder + "/" + name, with the root giving "/name".
    std::string Path() const;
};

enum class FileSearchEnd {
    Completed,   // the whole tree was walked
    Stopped,     // a stop was requested
    Failed,      // the handler reported an error, or a file could not be opened for the content test
    InvalidMask, // the mask holds a folder part; nothing was walked
};

// Returns false (or throws) to end the walk at this file; the walk then ends as Failed.
using FoundFileHandler = std::function<bool(const FoundFile&)>;

// A stop request is seen between entries and while a file is read for the content test, so the
// walk ends after the file in hand.
FileSearchEnd FindFiles(const FileSearchOptions& options, const FoundFileHandler& onFound,
                        std::stop_token stop = {});

// A mask names files, never folders: one holding "/" or "\" is refused.
bool IsValidFileMask(std::string_view mask);
// The message a refused mask gets, with the mask in it.
std::string InvalidFileMaskMessage(std::string_view mask);

// The mask as the walk applies it: empty becomes "*.*", one without "." gets ".*".
std::string NormalizeFileMask(std::string_view mask);

// "*" matches any run of characters, "?" exactly one (a UTF-8 sequence counts as one), letters
// match regardless of case (ASCII and the Latin letters of U+00C0..U+017F), and a mask ending in
// ".*" also matches a name without any extension, so "*.*" matches every name. The mask is taken
// as it stands; FindFiles normalises it first.
bool MatchesFileMask(std::string_view mask, std::string_view name);

} // namespace korvan
