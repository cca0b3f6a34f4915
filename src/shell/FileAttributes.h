#pragma once
// File attributes and time stamps as the rest of the program knows them from the Windows world:
// read-only means "no write permission for us", hidden means "the name begins with a dot", and every
// regular file carries the archive bit so that searches for "any attribute" accept it.

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace korvan {

enum FileAttrBits : uint32_t {
    faReadOnly = 0x01,
    faHidden = 0x02,
    faSysFile = 0x04,
    faDirectory = 0x10,
    faArchive = 0x20,
};

struct FileStatus {
    int64_t size = -1;
    int64_t mtime = 0; // seconds since the epoch
    uint32_t attributes = 0;
    uint32_t mode = 0; // the POSIX mode bits, for restoring them exactly
    bool isRegular = false;
};

std::error_code GetFileStatus(const std::filesystem::path& path, FileStatus& status);

// The attributes from a status already at hand (an open file's fstat), without asking the file
// system again: read-only is decided by the permission bits for our user and groups, so an access
// control list or a read-only mount, which GetFileStatus sees, is not seen here.
uint32_t FileAttributesOf(std::string_view fileName, uint32_t mode, uint32_t uid, uint32_t gid);

// True when the file is missing or we may not write it.
bool IsReadOnlyFile(const std::filesystem::path& path);
// Flips our write permission; true when the file is writable afterwards.
bool ToggleReadOnly(const std::filesystem::path& path);

// Reads and restores the exact mode of a file around a write (see WithWriteAccess in tagedit).
std::error_code GetFileMode(const std::filesystem::path& path, uint32_t& mode);
std::error_code SetFileMode(const std::filesystem::path& path, uint32_t mode);

} // namespace korvan
