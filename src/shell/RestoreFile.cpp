#include "shell/RestoreFile.h"

#include "shell/FileAttributes.h"
#include "shell/Posix.h"
#include "shell/RegularFile.h"
#include "shell/ReplaceFile.h"
#include "shell/UniqueFd.h"

#include <algorithm>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace korvan {

namespace {

class RestoreCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "restore"; }
    std::string message(int) const override { return "the file changed since"; }
};

timespec TimespecOf(int64_t ns)
{
    timespec time{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
    if (time.tv_nsec < 0) {
        time.tv_sec -= 1;
        time.tv_nsec += 1'000'000'000;
    }
    return time;
}

// The old file put together again as a new file: before's head, then the bytes the present file
// holds after its own head, read at the place they moved to, with before's other regions over
// them, up to before.size.
std::error_code Rebuild(int fd, const std::filesystem::path& path, const JournalFileState& expected,
                        const JournalFileState& before,
                        const std::function<std::error_code(const JournalFileState&)>& beforeReplace)
{
    const uint64_t oldHead = *before.head;
    const uint64_t newHead = *expected.head;
    std::string_view headBytes;
    std::vector<const JournalRegion*> others;
    for (const JournalRegion& region : before.regions) {
        if (region.offset == 0 && region.bytes.size() == oldHead && headBytes.empty())
            headBytes = region.bytes;
        else
            others.push_back(&region);
    }
    if (headBytes.size() != oldHead || newHead > expected.size)
        return RestoreError::NotAsExpected;
    std::sort(others.begin(), others.end(),
              [](const JournalRegion* a, const JournalRegion* b) { return a->offset < b->offset; });

    std::error_code ec;
    auto file = ReplacingFile::Create(path, ec);
    if (!file)
        return ec;
    // The new file is open for writing only: its tail for the journal is kept as it goes out.
    std::string tailWritten;
    const auto put = [&](std::string_view bytes) {
        KeepJournalTail(tailWritten, bytes);
        file->Write(bytes);
    };
    put(headBytes);
    std::string chunk;
    uint64_t at = oldHead;
    while (at < before.size) {
        const JournalRegion* inside = nullptr;
        uint64_t next = before.size;
        for (const JournalRegion* region : others) {
            if (region->offset <= at && at < region->offset + region->bytes.size()) {
                inside = region;
                break;
            }
            if (region->offset > at)
                next = std::min(next, region->offset);
        }
        if (inside != nullptr) {
            const uint64_t end = std::min<uint64_t>(before.size, inside->offset + inside->bytes.size());
            put(std::string_view(inside->bytes).substr(at - inside->offset, end - at));
            at = end;
            continue;
        }
        constexpr uint64_t kChunk = 1 << 20;
        const uint64_t count = std::min(kChunk, next - at);
        chunk.resize(count);
        std::size_t done = 0;
        if ((ec = ReadFully(fd, chunk.data(), count, static_cast<int64_t>(at - oldHead + newHead), done)))
            return ec;
        if (done != count)
            return RestoreError::NotAsExpected; // shorter than the journal says: not the file it left
        put(chunk);
        at += count;
    }
    return file->Commit([&](int newFd) -> std::error_code {
        if (!beforeReplace)
            return {};
        JournalFileState replacement;
        if (std::error_code stateError = ReadJournalFileStateOf(newFd, tailWritten, replacement))
            return stateError;
        replacement.head = oldHead;
        return beforeReplace(replacement);
    });
}

} // namespace

const std::error_category& RestoreErrorCategory()
{
    static const RestoreCategory category;
    return category;
}

std::error_code make_error_code(RestoreError error)
{
    return {static_cast<int>(error), RestoreErrorCategory()};
}

std::error_code RestoreFileBytes(const std::filesystem::path& path, const JournalFileState& expected,
                                 const JournalFileState& before,
                                 const std::function<std::error_code(const JournalFileState&)>& beforeReplace)
{
    std::error_code ec;
    UniqueFd fd(OpenRegularFile(path, O_RDWR, ec));
    if (!fd)
        return ec;
    FileStatus status;
    if ((ec = GetFileStatus(fd.Get(), status)))
        return ec;
    if (status.device != expected.device || status.inode != expected.inode ||
        static_cast<uint64_t>(status.size) != expected.size)
        return RestoreError::NotAsExpected;
    std::string tail(expected.tail.size(), '\0');
    std::size_t done = 0;
    if ((ec = ReadFully(fd.Get(), tail.data(), tail.size(), static_cast<int64_t>(expected.size - tail.size()),
                        done)))
        return ec;
    tail.resize(done);
    if (tail != expected.tail)
        return RestoreError::NotAsExpected;
    if (before.head && expected.head && *before.head != *expected.head)
        return Rebuild(fd.Get(), path, expected, before, beforeReplace);

    // A write that fails half way (a full disk while a cut-off tag goes back on) leaves the file as
    // the batch left it again when every byte the restore touches lies at or past the tail it had
    // then (a tag): cutting back to that size and writing that tail undoes what got through, and
    // the file stays undoable.
    const uint64_t tailStart = expected.size - expected.tail.size();
    const bool withinTail =
        std::all_of(before.regions.begin(), before.regions.end(),
                    [&](const JournalRegion& region) { return region.offset >= tailStart; }) &&
        before.size >= tailStart;
    auto back = [&](std::error_code failure) {
        if (withinTail &&
            RetryInterrupted([&] { return ::ftruncate(fd.Get(), static_cast<off_t>(expected.size)); }) == 0 &&
            !WriteFully(fd.Get(), expected.tail.data(), expected.tail.size(),
                        static_cast<int64_t>(tailStart))) {
            const timespec times[2] = {{0, UTIME_OMIT}, TimespecOf(expected.mtimeNs)};
            (void)::futimens(fd.Get(), times);
        }
        return failure;
    };
    for (const JournalRegion& region : before.regions) {
        if ((ec = WriteFully(fd.Get(), region.bytes.data(), region.bytes.size(),
                             static_cast<int64_t>(region.offset))))
            return back(ec);
    }
    if (static_cast<uint64_t>(status.size) != before.size || !before.regions.empty()) {
        if (RetryInterrupted([&] { return ::ftruncate(fd.Get(), static_cast<off_t>(before.size)); }) != 0)
            return back(LastErrno());
    }
    if (RetryInterrupted([&] { return ::fsync(fd.Get()); }) != 0)
        return LastErrno();
    return fd.Close();
}

std::error_code SetFileMtime(const std::filesystem::path& path, int64_t mtimeNs)
{
    const timespec times[2] = {{0, UTIME_OMIT}, TimespecOf(mtimeNs)};
    if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0)
        return LastErrno();
    return {};
}

} // namespace korvan
