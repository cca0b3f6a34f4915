/*
 * Reads file status through stat, lstat or fstat and derives DOS-style attribute bits from it. A
 * file counts as read-only when the owner's write bit is clear or access() refuses writing; the
 * writability checks also try a real read-write open. Those checks consult the fault seam before
 * any system call. FileAttributesOf works only from the mode and owner numbers, standing in for
 * access() with the owner, group and other bits. ToggleReadOnly and SetFileMode change permissions
 * with chmod, keeping only the low twelve mode bits.
 */
#include "shell/FileAttributes.h"

#include "shell/FaultSeam.h"
#include "shell/Posix.h"
#include "shell/RegularFile.h"
#include "shell/UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace korvan {

namespace {
// The owner's write bit decides as well as access(): root may write anything, and the program
// must still honour a file its user marked read-only.
std::error_code WriteProtection(const std::filesystem::path& path, const struct stat& st)
{
    // Mode 0444 yields permission_denied here even for root, before access() is asked.
    if ((st.st_mode & S_IWUSR) == 0)
        return std::make_error_code(std::errc::permission_denied);
    if (::access(path.c_str(), W_OK) != 0)
        return LastErrno(); // EROFS on a read-only file system, EACCES otherwise
    return {};
}

bool WriteProtected(const std::filesystem::path& path, const struct stat& st)
{
    return static_cast<bool>(WriteProtection(path, st));
}

void Fill(const struct stat& st, FileStatus& status)
{
    status.size = st.st_size;
    status.mtime = st.st_mtime;
    status.mode = st.st_mode;
    status.isRegular = S_ISREG(st.st_mode);
    status.isDirectory = S_ISDIR(st.st_mode);
    status.isLink = S_ISLNK(st.st_mode);
    status.device = static_cast<uint64_t>(st.st_dev);
    status.inode = static_cast<uint64_t>(st.st_ino);
    status.links = static_cast<uint64_t>(st.st_nlink);
    status.uid = st.st_uid;
    status.gid = st.st_gid;
    // A nanosecond stamp kept alongside the whole-second mtime.
    status.mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

uint32_t PathAttributes(const std::filesystem::path& path, const struct stat& st)
{
    uint32_t attr = 0;
    // Directories get faDirectory and everything else gets faArchive, never both.
    if (S_ISDIR(st.st_mode))
        attr |= faDirectory;
    else
        attr |= faArchive;
    if (WriteProtected(path, st))
        attr |= faReadOnly;
    const std::string name = path.filename().string();
    // A name that starts with a dot counts as hidden.
    if (!name.empty() && name[0] == '.')
        attr |= faHidden;
    return attr;
}
} // namespace

std::error_code GetFileStatus(const std::filesystem::path& path, FileStatus& status)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return LastErrno();
    Fill(st, status);
    status.attributes = PathAttributes(path, st);
    return {};
}

std::error_code GetLinkStatus(const std::filesystem::path& path, FileStatus& status)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return LastErrno();
    Fill(st, status);
    status.attributes = PathAttributes(path, st);
    return {};
}

std::error_code GetFileStatus(int fd, FileStatus& status)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return LastErrno();
    Fill(st, status);
    // With only a descriptor there is no path for access(), so the mode and owner decide. The
    // empty name means faHidden is never set here.
    status.attributes = FileAttributesOf({}, st.st_mode, st.st_uid, st.st_gid);
    return {};
}

std::error_code CheckWritableFile(const std::filesystem::path& path)
{
    // An injected fault is returned before anything touches the file system.
    if (std::error_code injected = InjectedFault(FaultPoint::Check))
        return injected;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return LastErrno();
    if (const std::error_code notRegular = CheckRegularFile(path))
        return notRegular;
    if (const std::error_code protection = WriteProtection(path, st))
        return protection;
    std::error_code ec;
    // The read-write open catches what the mode and access() miss; its error, or none, is the
    // result.
    UniqueFd fd(OpenRegularFile(path, O_RDWR, ec));
    return ec;
}

std::error_code CheckWritableFolder(const std::filesystem::path& folder)
{
    if (std::error_code injected = InjectedFault(FaultPoint::Check))
        return injected;
    // An empty folder path means the current directory.
    const std::filesystem::path where = folder.empty() ? std::filesystem::path(".") : folder;
    struct stat st {};
    if (::stat(where.c_str(), &st) != 0)
        return LastErrno();
    if (!S_ISDIR(st.st_mode))
        return std::make_error_code(std::errc::not_a_directory);
    return WriteProtection(where, st);
}

namespace {
bool InOurGroups(gid_t gid)
{
    // The effective group is tested first, without building the cached list.
    if (gid == ::getegid())
        return true;
    // The supplementary groups stay as they were at start for the whole run.
    static const std::vector<gid_t> groups = [] {
        // getgroups(0, nullptr) returns the count; a failure (-1) is clamped to an empty list.
        std::vector<gid_t> list(static_cast<size_t>(std::max(::getgroups(0, nullptr), 0)));
        const int n = list.empty() ? 0 : ::getgroups(static_cast<int>(list.size()), list.data());
        // Trimmed to what the second call filled, or to nothing on failure.
        list.resize(static_cast<size_t>(std::max(n, 0)));
        return list;
    }();
    return std::find(groups.begin(), groups.end(), gid) != groups.end();
}
} // namespace

uint32_t FileAttributesOf(std::string_view fileName, uint32_t mode, uint32_t uid, uint32_t gid)
{
    uint32_t attr = S_ISDIR(mode) ? faDirectory : faArchive;
    // As WriteProtected: the owner's write bit counts for root too.
    bool writable = (mode & S_IWUSR) != 0;
    const uid_t me = ::geteuid();
    // Root and the owner go by the owner bit alone; anyone else needs the group bit or the other
    // bit. For example, mode 0644 seen by a user outside the file's group is read-only, since 0644
    // & S_IWOTH is 0.
    if (writable && me != 0 && me != uid)
        writable = (mode & (InOurGroups(static_cast<gid_t>(gid)) ? S_IWGRP : S_IWOTH)) != 0;
    if (!writable)
        attr |= faReadOnly;
    if (!fileName.empty() && fileName[0] == '.')
        attr |= faHidden;
    return attr;
}

bool IsReadOnlyFile(const std::filesystem::path& path)
{
    struct stat st {};
    // A file whose status cannot be read counts as read-only.
    if (::stat(path.c_str(), &st) != 0 || WriteProtected(path, st))
        return true;
    // O_NONBLOCK keeps the open from waiting, for example on a FIFO with no reader.
    const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return true;
    ::close(fd);
    return false;
}

bool ToggleReadOnly(const std::filesystem::path& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        const mode_t mode = st.st_mode & 07777;
        // Owner write is the bit we own; read-only means none of the write bits is set.
        const mode_t changed =
            WriteProtected(path, st) ? (mode | S_IWUSR) : (mode & ~(S_IWUSR | S_IWGRP | S_IWOTH));
        ::chmod(path.c_str(), changed);
    }
    // The result is read back after chmod, whose failure is not checked; true means the file is
    // now writable.
    return !IsReadOnlyFile(path);
}

std::error_code GetFileMode(const std::filesystem::path& path, uint32_t& mode)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return LastErrno();
    // Only the permission, setuid, setgid and sticky bits are kept, not the file type.
    mode = st.st_mode & 07777;
    return {};
}

std::error_code SetFileMode(const std::filesystem::path& path, uint32_t mode)
{
    if (::chmod(path.c_str(), static_cast<mode_t>(mode & 07777)) != 0)
        return LastErrno();
    return {};
}

} // namespace korvan
