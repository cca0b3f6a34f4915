#include "catalog/CatalogDelete.h"

#include "catalog/CatalogAppend.h"
#include "catalog/CatalogFormat.h"
#include "catalog/CatalogLoader.h"
#include "catalog/CatalogLock.h"
#include "shell/FileAttributes.h"
#include "shell/Posix.h"
#include "shell/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace korvan {

namespace fs = std::filesystem;

namespace {

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

CatalogFileStamp StampOf(const struct stat& st)
{
    return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
            static_cast<int64_t>(st.st_size),
            static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

void SyncFolder(const fs::path& file)
{
    fs::path folder = file.parent_path();
    if (folder.empty())
        folder = ".";
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        // The rename is done either way; this only hurries it to the disk.
        (void)::fsync(fd);
        ::close(fd);
    }
}

} // namespace

fs::path CatalogDeleter::TemporaryPath(const fs::path& catalogPath)
{
    fs::path temp = catalogPath;
    temp += "~";
    return temp;
}

CatalogDeleter::CatalogDeleter(fs::path catalogPath, const CatalogRewriteFaults* faults)
    : catalogPath_(std::move(catalogPath)), faults_(faults)
{
    // A catalog reached through a symbolic link is rewritten where it lives: renaming over the link
    // would replace the link and leave the real catalog as it was.
    std::error_code ec;
    if (fs::is_symlink(catalogPath_, ec)) {
        fs::path real = fs::canonical(catalogPath_, ec);
        if (!ec)
            catalogPath_ = std::move(real);
    }
    tempPath_ = TemporaryPath(catalogPath_);
}

CatalogDeleter::~CatalogDeleter()
{
    Abandon();
}

std::error_code CatalogDeleter::Injected(CatalogRewriteStep step) const
{
    if (faults_ != nullptr && faults_->failAt == step)
        return faults_->error;
    return {};
}

std::error_code CatalogDeleter::Prepare()
{
    if (prepared_)
        return {};
    prepareStep_ = CatalogRewriteStep::Check;
    if (std::error_code e = Injected(CatalogRewriteStep::Check))
        return e;
    // A folder, a FIFO or a device is no catalog; the file must open for reading.
    struct stat st {};
    {
        std::error_code ec;
        const Descriptor reading(OpenRegularFile(catalogPath_, O_RDONLY, ec));
        if (reading.get() < 0)
            return ec;
        if (::fstat(reading.get(), &st) != 0)
            return LastErrno();
    }
    // A rename would replace a write-protected catalog without a word; its protection is honoured.
    if (IsReadOnlyFile(catalogPath_))
        return std::make_error_code(std::errc::permission_denied);
    if (std::error_code e = CheckFolderWritable(catalogPath_.parent_path()))
        return e;

    prepareStep_ = CatalogRewriteStep::Create;
    if (std::error_code e = Injected(CatalogRewriteStep::Create))
        return e;
    // A temporary file an interrupted run left behind is replaced; a folder of that name is not.
    struct stat old {};
    if (::lstat(tempPath_.c_str(), &old) == 0) {
        if (S_ISDIR(old.st_mode))
            return std::make_error_code(std::errc::is_a_directory);
        if (::unlink(tempPath_.c_str()) != 0)
            return LastErrno();
    }
    const mode_t mode = st.st_mode & 07777;
    tempFd_ = ::open(tempPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (tempFd_ < 0)
        return LastErrno();
    prepared_ = true;
    // The new catalog keeps the old one's permissions and, where we may, its owner.
    if (::fchmod(tempFd_, mode) != 0 || ::fchown(tempFd_, st.st_uid, st.st_gid) != 0) {
        // Only root may give a file away; the catalog is then simply ours.
    }
    written_ = 0;
    return {};
}

void CatalogDeleter::Abandon()
{
    if (tempFd_ >= 0) {
        ::close(tempFd_);
        tempFd_ = -1;
    }
    if (prepared_) {
        ::unlink(tempPath_.c_str());
        prepared_ = false;
    }
}

CatalogDeleteResult CatalogDeleter::Fail(CatalogRewriteStep step, std::error_code error)
{
    Abandon();
    CatalogDeleteResult result;
    result.status = CatalogDeleteStatus::Failed;
    result.step = step;
    result.error = error;
    return result;
}

std::error_code CatalogDeleter::WriteTemporary(std::string_view bytes)
{
    if (std::error_code e = Injected(CatalogRewriteStep::Write))
        return e;
    constexpr std::size_t kChunk = 1 << 16;
    while (!bytes.empty()) {
        std::size_t chunk = std::min(bytes.size(), kChunk);
        bool full = false;
        if (faults_ != nullptr && faults_->failWritesAfter >= 0) {
            const auto allowed =
                static_cast<std::size_t>(std::max<int64_t>(0, faults_->failWritesAfter - written_));
            if (chunk > allowed) {
                chunk = allowed;
                full = true;
            }
        }
        if (const std::error_code ec = WriteFully(tempFd_, bytes.data(), chunk))
            return ec;
        written_ += static_cast<int64_t>(chunk);
        if (full)
            return std::make_error_code(std::errc::no_space_on_device);
        bytes.remove_prefix(chunk);
    }
    return {};
}

CatalogDeleteResult CatalogDeleter::Delete(const std::vector<std::size_t>& numbers,
                                           const std::optional<CatalogFileStamp>& loadedAs)
{
    if (!prepared_) {
        if (std::error_code e = Prepare())
            return Fail(prepareStep_, e);
    }

    // Appenders hold the same lock for every line they add: from the read to the rename no line
    // can be added to the old file, where the rename would drop it. The lock also makes sure the
    // file read is the one the path names after any wait.
    std::error_code lockError = Injected(CatalogRewriteStep::Lock);
    std::optional<CatalogLock> lock;
    if (!lockError)
        lock.emplace(catalogPath_, false, lockError);
    if (lockError)
        return Fail(CatalogRewriteStep::Lock, lockError);
    struct stat st {};
    if (::fstat(lock->Descriptor(), &st) != 0)
        return Fail(CatalogRewriteStep::Read, LastErrno());
    if (loadedAs && StampOf(st) != *loadedAs) {
        Abandon();
        CatalogDeleteResult result;
        result.status = CatalogDeleteStatus::Changed;
        return result;
    }

    std::string data;
    std::error_code readError = Injected(CatalogRewriteStep::Read);
    if (!readError)
        readError = ReadToEnd(lock->Descriptor(), data);
    if (readError)
        return Fail(CatalogRewriteStep::Read, readError);

    CatalogDeleteResult result;
    std::vector<std::string_view> lines;
    {
        CatalogLineReader reader(data);
        std::string_view line;
        bool ok = true;
        while (reader.Next(line)) {
            ok = ok && IsCatalogLine(line);
            lines.push_back(line);
        }
        if (!ok || lines.empty()) {
            Abandon();
            result.status = CatalogDeleteStatus::NotCatalog;
            return result;
        }
    }
    const std::size_t records = lines.size() - 1;
    // One pass over the file with a mark per record, however many records go.
    std::vector<char> gone(records + 1, 0);
    for (const std::size_t number : numbers) {
        if (number < 1 || number > records) {
            Abandon();
            result.status = CatalogDeleteStatus::UnknownRecord;
            result.unknownRecord = number;
            return result;
        }
    }
    for (const std::size_t number : numbers) {
        if (!gone[number]) {
            gone[number] = 1;
            ++result.removed;
        }
    }
    result.remaining = records - result.removed;
    if (result.removed == 0) {
        // Nothing to take out: the catalog is not touched at all.
        Abandon();
        result.status = CatalogDeleteStatus::Deleted;
        return result;
    }

    std::string out;
    out.reserve(data.size() + 2);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i == 0 || !gone[i]) {
            out.append(lines[i]);
            out.append(kCatalogLineEnd);
        }
    }
    data = std::string();

    if (std::error_code e = WriteTemporary(out))
        return Fail(CatalogRewriteStep::Write, e);
    std::error_code flushError = Injected(CatalogRewriteStep::Flush);
    if (!flushError && ::fsync(tempFd_) != 0)
        flushError = LastErrno();
    if (!flushError) {
        const int fd = tempFd_;
        tempFd_ = -1;
        if (::close(fd) != 0)
            flushError = LastErrno();
    }
    if (flushError)
        return Fail(CatalogRewriteStep::Flush, flushError);

    std::error_code renameError = Injected(CatalogRewriteStep::Rename);
    if (!renameError && ::rename(tempPath_.c_str(), catalogPath_.c_str()) != 0)
        renameError = LastErrno();
    if (renameError)
        return Fail(CatalogRewriteStep::Rename, renameError);
    prepared_ = false; // the temporary file is the catalog now
    SyncFolder(catalogPath_);
    result.status = CatalogDeleteStatus::Deleted;
    return result;
}

CatalogDeleteResult DeleteCatalogRecords(const fs::path& catalogPath, const std::vector<std::size_t>& numbers,
                                         const std::optional<CatalogFileStamp>& loadedAs,
                                         const CatalogRewriteFaults* faults)
{
    CatalogDeleter deleter(catalogPath, faults);
    return deleter.Delete(numbers, loadedAs);
}

} // namespace korvan
