/*
 * Renames a file inside its folder without replacing another, and checks new names before any
 * rename. RenameNoReplace identifies source and target through the injected RenameOps, moves
 * through MoveNoReplace (renameat2, then link and unlink, then a check and a plain rename), and
 * re-identifies the new name so that any object other than the checked file goes back. A case-only
 * change goes through a name from TemporaryNameBeside. NewNameChecker keeps claimed and vacated
 * name sets per folder across calls, so Check must be called in the order the renames will run.
 */
#include "shell/SafeRename.h"

#include "shell/FileAttributes.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace korvan {

namespace {

// Reads errno only for a nonzero result, so it must run straight after the system call, before
// anything else can change errno.
int ErrnoOf(int result)
{
    return result == 0 ? 0 : errno;
}

// These three codes mean the file system lacks RENAME_NOREPLACE, so the caller falls back; any
// other error is final.
bool Unsupported(int error)
{
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

// Moves without replacing: renameat2 where the file system has RENAME_NOREPLACE, else a hard
// link and an unlink, else a check right before a plain rename.
int MoveNoReplace(const std::filesystem::path& from, const std::filesystem::path& to, const RenameOps& ops)
{
    int error = ops.renameNoReplace(from, to);
    // A real answer from renameat2, such as EEXIST, ends the move; only "not supported" goes on to
    // the fallbacks.
    if (error == 0 || !Unsupported(error))
        return error;
    error = ops.link(from, to);
    if (error == 0) {
        error = ops.unlink(from);
        if (error != 0)
            ops.unlink(to); // two names for one file would look like a copy: keep the old one only
        return error;
    }
    // These answers concern the move itself (a taken name, a missing source, a refusing folder),
    // so they end it instead of reaching the check and plain rename below.
    if (error == EEXIST || error == ENOENT || error == EACCES || error == EROFS)
        return error;
    // No hard links either (vfat, exFAT, some shares).
    if (ops.identify(to))
        return EEXIST;
    return ops.rename(from, to);
}

std::filesystem::path TemporaryNameBeside(const std::filesystem::path& to, const RenameOps& ops)
{
    // Shared by every call and thread; atomic so two calls never draw the same number, and the pid
    // keeps processes apart. The loop skips any name that already exists.
    static std::atomic<unsigned> counter{0};
    for (;;) {
        const std::string name =
            ".korvan-rename-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        std::filesystem::path candidate = to.parent_path() / name;
        if (!ops.identify(candidate))
            return candidate;
    }
}

} // namespace

const RenameOps& SystemRenameOps()
{
    // Built once; identify uses lstat, so a symbolic link is identified as itself, not as the file
    // it points to.
    static const RenameOps ops{
        [](const std::filesystem::path& path) -> std::optional<FileId> {
            struct stat st {};
            if (::lstat(path.c_str(), &st) != 0)
                return std::nullopt;
            return FileId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                          S_ISDIR(st.st_mode)};
        },
        [](const std::filesystem::path& from, const std::filesystem::path& to) {
            return ErrnoOf(::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE));
        },
        [](const std::filesystem::path& from, const std::filesystem::path& to) {
            return ErrnoOf(::link(from.c_str(), to.c_str()));
        },
        [](const std::filesystem::path& path) { return ErrnoOf(::unlink(path.c_str())); },
        [](const std::filesystem::path& from, const std::filesystem::path& to) {
            return ErrnoOf(std::rename(from.c_str(), to.c_str()));
        },
    };
    return ops;
}

std::error_code RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to,
                                const RenameOps& ops)
{
    // Only identical spellings end here; other spellings of the same file are handled below by
    // identity.
    if (from == to)
        return {};
    const std::optional<FileId> source = ops.identify(from);
    if (!source)
        return std::make_error_code(std::errc::no_such_file_or_directory);
    if (source->directory)
        return std::make_error_code(std::errc::is_a_directory);
    const std::optional<FileId> target = ops.identify(to);
    // A free name or another file: the ordinary move, where an existing target makes MoveNoReplace
    // fail with EEXIST.
    if (!target || *target != *source) {
        if (const int error = MoveNoReplace(from, to, ops))
            return std::error_code(error, std::generic_category());
        // Re-checked on the object that now has the new name: something swapped in under the old
        // name after the check goes back where it was.
        const std::optional<FileId> moved = ops.identify(to);
        // Example: from is checked as a file with inode 12, then replaced by a folder with inode
        // 40; moved gives 40, not 12, so the folder goes back and is_a_directory is returned.
        if (moved && *moved != *source) {
            MoveNoReplace(to, from, ops);
            return std::make_error_code(moved->directory ? std::errc::is_a_directory
                                                         : std::errc::no_such_file_or_directory);
        }
        return {};
    }

    // The target is this very file under another spelling: step aside first, so that the file
    // system sees a rename to a name that is free.
    const std::filesystem::path temporary = TemporaryNameBeside(to, ops);
    if (const int error = MoveNoReplace(from, temporary, ops))
        return std::error_code(error, std::generic_category());
    // A failed second step returns the file to from, so it never stays under the temporary name.
    if (const int error = MoveNoReplace(temporary, to, ops)) {
        MoveNoReplace(temporary, from, ops);
        return std::error_code(error, std::generic_category());
    }
    return {};
}

std::vector<bool> LinksIntoRun(const std::vector<std::filesystem::path>& paths)
{
    // The device and inode of every path that is not itself a link; paths whose status cannot be
    // read are left out.
    std::set<std::pair<uint64_t, uint64_t>> files;
    for (const std::filesystem::path& path : paths) {
        FileStatus st;
        if (!GetLinkStatus(path, st) && !st.isLink)
            files.emplace(st.device, st.inode);
    }
    std::vector<bool> linked(paths.size(), false);
    for (size_t i = 0; i < paths.size(); ++i) {
        FileStatus link, target;
        // GetFileStatus follows the link to its end; the link counts only when that end is one of
        // the run's own non-link paths.
        linked[i] = !GetLinkStatus(paths[i], link) && link.isLink && !GetFileStatus(paths[i], target) &&
                    files.contains({target.device, target.inode});
    }
    return linked;
}

std::string_view NameProblemCode(NameProblem problem)
{
    // The final return covers values outside the enum.
    switch (problem) {
    case NameProblem::None:
        return {};
    case NameProblem::Exists:
        return "exists";
    case NameProblem::DuplicateTarget:
        return "duplicate-target";
    case NameProblem::InvalidName:
        return "invalid-name";
    case NameProblem::EmptyName:
        return "empty-name";
    case NameProblem::TooLong:
        return "too-long";
    case NameProblem::WriteProtected:
        return "write-protected";
    case NameProblem::LinkedInRun:
        return "link-in-run";
    }
    return {};
}

NameProblem CheckNameText(std::string_view name, size_t stemLength)
{
    // Control characters break a listing or a playlist line in two; they never belong in a name.
    auto control = [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == '\x7F'; };
    // Order decides the answer: invalid text first, then a blank stem, then length. A stemLength
    // of 0 leaves blank true, so it gives EmptyName.
    if (name.find('/') != std::string_view::npos || std::any_of(name.begin(), name.end(), control) ||
        name == "." || name == "..")
        return NameProblem::InvalidName;
    bool blank = true;
    for (const char c : name.substr(0, std::min(stemLength, name.size())))
        blank = blank && static_cast<unsigned char>(c) <= 32;
    if (blank)
        return NameProblem::EmptyName;
    if (name.size() > kMaxNameBytes)
        return NameProblem::TooLong;
    return NameProblem::None;
}

NameProblem NewNameChecker::Check(const std::filesystem::path& folder, std::string_view oldName,
                                  std::string_view newName, size_t stemLength)
{
    // An unchanged name is accepted without being claimed or vacated.
    if (newName == oldName)
        return NameProblem::None;
    if (const NameProblem problem = CheckNameText(newName, stemLength); problem != NameProblem::None)
        return problem;
    // operator[] starts empty sets for a folder seen for the first time.
    auto& claimed = claimed_[folder];
    auto& vacated = vacated_[folder];
    if (claimed.contains(newName))
        return NameProblem::DuplicateTarget;
    // A vacated name skips the disk check, since an earlier rename of the run moves its file away;
    // a target identical to oldName's file is a case-only change.
    if (!vacated.contains(newName)) {
        const std::optional<FileId> target = ops_.identify(folder / std::string(newName));
        if (target && target != ops_.identify(folder / std::string(oldName)))
            return NameProblem::Exists;
    }
    // Example: a→b claims b and vacates a; a later c→a finds a vacated, then claims a, drops it
    // from vacated and vacates c.
    claimed.emplace(newName);
    vacated.erase(std::string(newName));
    vacated.emplace(oldName);
    return NameProblem::None;
}

} // namespace korvan
