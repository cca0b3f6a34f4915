#include "tagedit/WriteAccess.h"

#include "shell/FileAttributes.h"
#include "shell/FileLock.h"
#include "shell/RegularFile.h"
#include "shell/Rounding.h"

#include <cstdint>

namespace korvan {

namespace {

// Puts the mode back only when it changed, so a file we could not chmod in the first place
// (someone else's) does not turn a refusal into an error.
std::error_code RestoreMode(const std::filesystem::path& path, uint32_t original)
{
    uint32_t current = 0;
    if (const std::error_code ec = GetFileMode(path, current))
        return ec;
    return current == original ? std::error_code{} : SetFileMode(path, original);
}

} // namespace

WriteAccessResult WithWriteAccess(const std::filesystem::path& path, bool changeAttributes,
                                  const WriteWork& work)
{
    WriteAccessResult result;
    result.path = path;
    bool changed = false;
    uint32_t originalMode = 0;
    // A device or FIFO is no file to carry a tag: refused before its permissions are touched.
    if (CheckRegularFile(path))
        return result;
    if (IsReadOnlyFile(path)) {
        // A missing file has no mode to remember and nothing to retry.
        if (!changeAttributes || GetFileMode(path, originalMode))
            return result;
        ToggleReadOnly(path);
        changed = true;
        if (IsReadOnlyFile(path)) {
            RestoreMode(path, originalMode);
            return result;
        }
    }

    // Held across the work's read, change and write of the file, so concurrent runs on the same
    // file never lose each other's fields. A file that cannot be opened gets no lock: the work goes
    // on and meets the file's own error there.
    std::error_code lockError;
    const FileLock lock(path, {.writable = false, .unlockedWhereUnsupported = true}, lockError);
    WriteWorkResult done = work(path);
    result.ran = true;
    if (!done.path.empty())
        result.path = std::move(done.path);
    result.error = done.error;
    result.after = std::move(done.after);
    if (changed) {
        const std::error_code restoreError = RestoreMode(result.path, originalMode);
        if (!result.error)
            result.error = restoreError;
        // The work saw the file writable for a moment; it ends with the mode it had.
        if (result.after)
            result.after->mode = originalMode;
    }
    if (result.error)
        result.after.reset();
    return result;
}

WriteAccessResult WithWriteAccess(const std::filesystem::path& path, bool changeAttributes,
                                  std::optional<JournalKeptFile> kept, uint64_t device, uint64_t inode,
                                  const WriteWorkOn& work)
{
    if (kept) {
        WriteAccessResult result;
        result.path = path;
        if (ClaimKeptFile(path, *kept, device, inode))
            return result;
        // Writable as it is (the open for writing succeeded, and the owner's write bit is set): no
        // mode to change around the work. Otherwise the path way decides, as for any file.
        const JournalFileState& now = kept->opened;
        if ((FileAttributesOf(path.filename().native(), now.mode, kept->uid, kept->gid) & faReadOnly) == 0) {
            WriteWorkResult done = work(path, kept->fd.Get());
            const std::error_code closing = ReleaseKeptFile(*kept);
            result.ran = true;
            if (!done.path.empty())
                result.path = std::move(done.path);
            result.error = done.error ? done.error : closing;
            if (!result.error)
                result.after = std::move(done.after);
            return result;
        }
        ReleaseKeptFile(*kept);
    }
    return WithWriteAccess(path, changeAttributes,
                           [&work](const std::filesystem::path& at) { return work(at, -1); });
}

std::string ReportWriteErrorsText(int count)
{
    constexpr const char* kTail = "Odstraňte problém a akci zopakujte.";
    if (count <= 0)
        return {};
    const std::string head = "Došlo k chybě při zápisu, " + std::to_string(count);
    if (count == 1)
        return head + " soubor je pravděpodobně\rchráněn proti zápisu." + kTail;
    if (count <= 4)
        return head + " soubory jsou pravděpodobně\rchráněny proti zápisu." + kTail;
    return head + " souborů je pravděpodobně\rchráněno proti zápisu." + kTail;
}

int ListProgressPosition(int k, int n)
{
    if (n <= 0 || k < 0)
        return 0;
    return PercentHalfEven(static_cast<uint64_t>(k), static_cast<uint64_t>(n));
}

} // namespace korvan
