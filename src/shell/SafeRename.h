#pragma once
// Renaming a file inside its folder without ever replacing another file, and the checks a new
// name made from text (a tag, a replacement) must pass before any rename is tried. Used by every
// operation that renames: rename from tags, replace in names, and the command line.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace korvan {

// ---- The rename ----

// Identity of a file on its file system.
struct FileId {
    uint64_t device = 0;
    uint64_t inode = 0;
    bool directory = false;
    bool operator==(const FileId&) const = default;
};

// The system calls the rename uses; the real ones by default, a fake in tests (a case-insensitive
// file system cannot be mounted everywhere). Each returns 0 or an errno value.
struct RenameOps {
    // lstat: the file's identity, or nullopt when nothing has that name.
    std::function<std::optional<FileId>(const std::filesystem::path&)> identify;
    // renameat2(..., RENAME_NOREPLACE); EINVAL/ENOSYS/EOPNOTSUPP mean "not supported here".
    std::function<int(const std::filesystem::path& from, const std::filesystem::path& to)> renameNoReplace;
    std::function<int(const std::filesystem::path& from, const std::filesystem::path& to)> link;
    std::function<int(const std::filesystem::path&)> unlink;
    // Plain rename(2), the last resort when the file system has neither of the two above.
    std::function<int(const std::filesystem::path& from, const std::filesystem::path& to)> rename;
};

const RenameOps& SystemRenameOps();

// Renames from to to, refusing (errc::file_exists) when to names another file. On file systems
// without RENAME_NOREPLACE it links the new name and unlinks the old one; where hard links are
// missing too (vfat, some network shares) it checks the target right before a plain rename.
// When to names the same file as from (a case-only change on a case-insensitive file system) the
// file goes through a temporary name in the same folder, and back again if the second step fails.
// Equal paths are a successful no-op.
// Only files are renamed: a folder under from is refused (errc::is_a_directory), and when another
// object took from's place between the check and the rename (a file replaced by a folder), it is
// moved back and the rename fails, so only the file that was checked ever gets the new name.
std::error_code RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to,
                                const RenameOps& ops = SystemRenameOps());

// For each path of a run: whether it is a symbolic link whose target (followed to the end) is
// another path of the same run. Such a link is refused rather than resolved: renaming both would
// leave the link pointing at the target's old name.
std::vector<bool> LinksIntoRun(const std::vector<std::filesystem::path>& paths);

// ---- Checks of a new name ----

// Why a new name is refused (or, for WriteProtected, why a planned rename failed).
enum class NameProblem {
    None,
    Exists,          // another file has that name already
    DuplicateTarget, // an earlier file of the same run takes that name
    InvalidName,     // holds "/" or a control character (0x00-0x1F, 0x7F), or is "." or ".."
    EmptyName,       // nothing but blanks before the extension
    TooLong,         // more than 255 bytes
    WriteProtected,  // the rename itself was refused (write protection, a read-only folder...)
    LinkedInRun,     // a symbolic link whose target is renamed by the same run (it would dangle)
};

inline constexpr size_t kMaxNameBytes = 255;

// The machine-readable word: "exists", "duplicate-target", "invalid-name", "empty-name",
// "too-long", "write-protected", "link-in-run"; empty for None.
std::string_view NameProblemCode(NameProblem problem);

// The checks on the text alone. stemLength is the length of the part before the kept extension;
// the stem is empty when it holds only bytes of code 32 or less.
NameProblem CheckNameText(std::string_view name, size_t stemLength);

// The checks of one run, in the order its renames will be carried out: the text checks, then
// whether an earlier rename of the run already takes the name, then whether another file on disk
// has it. A name vacated by an earlier rename of the run counts as free again, and a name that
// points at the renamed file itself (a case-only change on a case-insensitive file system) is no
// conflict. Every accepted rename is remembered for the rows after it.
class NewNameChecker {
public:
    explicit NewNameChecker(const RenameOps& ops = SystemRenameOps()) : ops_(ops) {}

    NameProblem Check(const std::filesystem::path& folder, std::string_view oldName, std::string_view newName,
                      size_t stemLength);

private:
    const RenameOps& ops_;
    // Per folder: the names accepted as targets, and the old names they left.
    std::map<std::filesystem::path, std::set<std::string, std::less<>>> claimed_;
    std::map<std::filesystem::path, std::set<std::string, std::less<>>> vacated_;
};

} // namespace korvan
