#pragma once
// Putting a file back as a journal recorded it before a change. The one rule for its bytes: write
// each recorded region at its offset, then cut the file to its old size. That covers a tag rewritten
// in place (the region holds the old tag), a tag appended (no region; the cut drops it), a tag cut
// off (the region lies past the end and is written there again) and a file rewritten whole.

#include "shell/Journal.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <system_error>

namespace korvan {

enum class RestoreError {
    NotAsExpected = 1, // the open file is not the expected one, or not in the expected state
};
const std::error_category& RestoreErrorCategory();
std::error_code make_error_code(RestoreError error);

} // namespace korvan

template <> struct std::is_error_code_enum<korvan::RestoreError> : std::true_type {
};

namespace korvan {

// Opens path for writing (regular files only), checks on the open file that it still is the file
// expected (device, inode, size and tail as in expected; RestoreError::NotAsExpected otherwise,
// nothing written), then writes before's regions, cuts it to before.size and flushes it.
// Mode and modification time are left to the caller (SetFileMode, SetFileMtime), since a
// write-protected file gets its mode back only after the write.
//
// When expected and before both know the ID3v2 head and its length differs, the audio moved: the
// old file is rebuilt as a new file beside it (before's head bytes, then the present file's bytes
// after its own head, with the other regions written over them and cut at before.size) and renamed
// over it, so a crash leaves the one or the other. beforeReplace, when given, is told the new
// file's state (head set) before the rename; its error leaves the file as it was.
std::error_code
RestoreFileBytes(const std::filesystem::path& path, const JournalFileState& expected,
                 const JournalFileState& before,
                 const std::function<std::error_code(const JournalFileState&)>& beforeReplace = {});

// Sets the modification time to the nanosecond; the access time stays.
std::error_code SetFileMtime(const std::filesystem::path& path, int64_t mtimeNs);

} // namespace korvan
