#pragma once
// Every operation that reads or writes a file's tag, checksum or content works on regular files
// only, after following symbolic links. A device would take a tag over its first bytes, /dev/zero
// never ends, and a FIFO blocks open() until some writer comes: so the file is opened without
// blocking, its type checked on the open descriptor (no window between a check and the open), and
// anything but a regular file refused as a file that cannot be opened.

#include <filesystem>
#include <system_error>

struct stat;

namespace korvan {

enum class FileError {
    NotRegularFile = 1, // exists, but is a device, a FIFO or a socket
};

const std::error_category& FileErrorCategory();
std::error_code make_error_code(FileError error);

} // namespace korvan

template <> struct std::is_error_code_enum<korvan::FileError> : std::true_type {
};

namespace korvan {

// Opens path with the given open(2) flags (O_RDONLY or O_RDWR, optionally O_CREAT with createMode)
// when it is a regular file; returns the descriptor (close-on-exec, blocking again), or -1 and ec:
// the system's reason, is_a_directory for a folder, FileError::NotRegularFile for anything else.
// When opened is given, it receives the fstat the check took (spares the caller asking again).
// A caller that passes O_NONBLOCK itself keeps the descriptor so and saves two calls: a reader that
// keeps the descriptor to itself, for which nothing changes on a regular file.
int OpenRegularFile(const std::filesystem::path& path, int flags, std::error_code& ec,
                    unsigned createMode = 0644, struct ::stat* opened = nullptr);

// The same rule without opening, for a caller that must decide before it touches the file (a tag
// write changes write permission first): no error for a regular file, otherwise the reason as above.
std::error_code CheckRegularFile(const std::filesystem::path& path);

} // namespace korvan
