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
    bool isDirectory = false;
    bool isLink = false; // only from GetLinkStatus
    // Which file it is (same device and inode: the same file, whatever the names), and the rest a
    // rewrite must keep or compare.
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t links = 0;
    uint32_t uid = 0;
    uint32_t gid = 0;
    int64_t mtimeNs = 0; // nanoseconds since the epoch
};

// The status of the file path names, symbolic links followed.
std::error_code GetFileStatus(const std::filesystem::path& path, FileStatus& status);
// The same of an open file; its read-only attribute from the permission bits (FileAttributesOf).
std::error_code GetFileStatus(int fd, FileStatus& status);
// The status of path itself: a symbolic link is reported as one (isLink), not followed.
std::error_code GetLinkStatus(const std::filesystem::path& path, FileStatus& status);

// Same device and inode: one file, reached by the same or another name or link.
inline bool SameFile(const FileStatus& a, const FileStatus& b)
{
    return a.device == b.device && a.inode == b.inode;
}

// The attributes from a status already at hand (an open file's fstat), without asking the file
// system again: read-only is decided by the permission bits for our user and groups, so an access
// control list or a read-only mount, which GetFileStatus sees, is not seen here.
uint32_t FileAttributesOf(std::string_view fileName, uint32_t mode, uint32_t uid, uint32_t gid);

// The one writability check. For a file: it exists, is a regular file, its owner's write bit is set
// (so a file marked read-only stays so for root), and it opens for writing. For a folder: it
// exists, is a folder, its owner's write bit is set, and we may create names in it. The error is
// the system's reason where it has one ("Read-only file system", "Permission denied", ...).
std::error_code CheckWritableFile(const std::filesystem::path& path);
std::error_code CheckWritableFolder(const std::filesystem::path& folder); // "" is the current folder

// True when the file is missing or we may not write it (CheckWritableFile fails).
bool IsReadOnlyFile(const std::filesystem::path& path);
// Flips our write permission; true when the file is writable afterwards.
bool ToggleReadOnly(const std::filesystem::path& path);

// Reads and restores the exact mode of a file around a write (see WithWriteAccess in tagedit).
std::error_code GetFileMode(const std::filesystem::path& path, uint32_t& mode);
std::error_code SetFileMode(const std::filesystem::path& path, uint32_t mode);

} // namespace korvan
