#include "shell/RestoreFile.h"

#include "shell/FileAttributes.h"
#include "shell/Posix.h"
#include "shell/RegularFile.h"
#include "shell/UniqueFd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvan {

namespace {

class RestoreCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "restore"; }
    std::string message(int) const override { return "the file changed since"; }
};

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
                                 const JournalFileState& before)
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

    for (const JournalRegion& region : before.regions) {
        if ((ec = WriteFully(fd.Get(), region.bytes.data(), region.bytes.size(),
                             static_cast<int64_t>(region.offset))))
            return ec;
    }
    if (static_cast<uint64_t>(status.size) != before.size || !before.regions.empty()) {
        if (RetryInterrupted([&] { return ::ftruncate(fd.Get(), static_cast<off_t>(before.size)); }) != 0)
            return LastErrno();
    }
    if (RetryInterrupted([&] { return ::fsync(fd.Get()); }) != 0)
        return LastErrno();
    return fd.Close();
}

std::error_code SetFileMtime(const std::filesystem::path& path, int64_t mtimeNs)
{
    timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(mtimeNs / 1'000'000'000);
    times[1].tv_nsec = static_cast<long>(mtimeNs % 1'000'000'000);
    if (times[1].tv_nsec < 0) {
        times[1].tv_sec -= 1;
        times[1].tv_nsec += 1'000'000'000;
    }
    if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0)
        return LastErrno();
    return {};
}

} // namespace korvan
