#include "shell/ReplaceFile.h"

#include "shell/FaultSeam.h"
#include "shell/FileAttributes.h"
#include "shell/FileLock.h"
#include "shell/Posix.h"

#include <cerrno>
#include <chrono>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace korvan {

namespace {

constexpr std::size_t kBufferSize = 1 << 16;

// A temporary file modified before this moment belongs to an earlier run.
const std::chrono::system_clock::time_point runStart = std::chrono::system_clock::now();

std::string RandomSuffix()
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    std::string suffix(6, 'x');
    for (char& c : suffix)
        c = kLetters[pick(generator)];
    return suffix;
}

std::filesystem::path FolderOf(const std::filesystem::path& file)
{
    std::filesystem::path folder = file.parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
}

void SyncFolder(const std::filesystem::path& folder)
{
    // The rename is done either way; this only hurries it to the disk.
    UniqueFd fd(RetryInterrupted([&] { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
    if (fd)
        (void)::fsync(fd.Get());
}

} // namespace

void RemoveStaleTemporaries(const std::filesystem::path& folder)
{
    const auto start =
        std::chrono::duration_cast<std::chrono::nanoseconds>(runStart.time_since_epoch()).count();
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name.substr(0, kTemporaryPrefix.size()) != kTemporaryPrefix)
            continue;
        const std::filesystem::path path = folder / std::string(name);
        UniqueFd fd(RetryInterrupted(
            [&] { return ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY); }));
        FileStatus opened, named;
        if (!fd || GetFileStatus(fd.Get(), opened) || !opened.isRegular || opened.uid != ::geteuid() ||
            opened.mtimeNs >= start || !FileLock::TryLock(fd.Get()))
            continue;
        // Still the file opened (and locked) under that name: only then is it ours to remove.
        if (!GetLinkStatus(path, named) && SameFile(named, opened))
            (void)::unlink(path.c_str());
    }
    ::closedir(dir);
}

std::unique_ptr<ReplacingFile> ReplacingFile::Create(const std::filesystem::path& target, std::error_code& ec)
{
    ec.clear();
    std::filesystem::path real = target;
    std::error_code linkError;
    if (std::filesystem::is_symlink(target, linkError)) {
        const std::filesystem::path resolved = std::filesystem::weakly_canonical(target, linkError);
        if (!linkError)
            real = resolved;
    }
    struct stat old {};
    const bool replacing = ::stat(real.c_str(), &old) == 0;
    if (replacing && S_ISDIR(old.st_mode)) {
        ec = std::make_error_code(std::errc::is_a_directory);
        return nullptr;
    }
    if ((ec = InjectedFault(FaultPoint::Create)))
        return nullptr;
    const std::filesystem::path folder = FolderOf(real);
    RemoveStaleTemporaries(folder);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path temporary = folder / (std::string(kTemporaryPrefix) + RandomSuffix());
        UniqueFd fd(RetryInterrupted([&] {
            return ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        }));
        if (!fd) {
            if (errno == EEXIST)
                continue;
            ec = LastErrno();
            return nullptr;
        }
        // Marks the file as in use: no other run takes it for a stale one.
        (void)FileLock::TryLock(fd.Get());
        if (replacing) {
            // Only root may give a file away; the new file is then simply ours.
            if ((old.st_uid != ::geteuid() || old.st_gid != ::getegid()) &&
                ::fchown(fd.Get(), old.st_uid, old.st_gid) != 0) {
                // Not ours to give away: the new file stays ours, as any new file would be.
            }
            (void)::fchmod(fd.Get(), old.st_mode & 07777);
        }
        auto file =
            std::unique_ptr<ReplacingFile>(new ReplacingFile(real, std::move(temporary), std::move(fd)));
        file->buffer_.reserve(kBufferSize);
        return file;
    }
    ec = std::make_error_code(std::errc::file_exists);
    return nullptr;
}

ReplacingFile::~ReplacingFile()
{
    Abandon();
}

void ReplacingFile::Abandon()
{
    if (committed_)
        return;
    // Removed while still open and locked: no other run can have taken the name meanwhile.
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
    (void)fd_.Close();
    if (!error_)
        error_ = std::make_error_code(std::errc::operation_canceled);
}

bool ReplacingFile::Flush()
{
    if (!error_) {
        std::size_t allowed = buffer_.size();
        const std::error_code injected = InjectedFault(FaultPoint::Write, &allowed);
        error_ = WriteFully(fd_.Get(), buffer_.data(), std::min(allowed, buffer_.size()));
        if (!error_)
            error_ = injected;
    }
    buffer_.clear();
    return !error_;
}

bool ReplacingFile::Write(std::string_view bytes)
{
    if (error_ || committed_ || !fd_)
        return false;
    if (buffer_.size() + bytes.size() > kBufferSize && !Flush())
        return false;
    if (bytes.size() >= kBufferSize) {
        buffer_.assign(bytes);
        return Flush();
    }
    buffer_.append(bytes);
    return true;
}

std::error_code ReplacingFile::Commit()
{
    return Commit({});
}

std::error_code ReplacingFile::Commit(const std::function<std::error_code(int fd)>& beforeRename)
{
    if (committed_)
        return {};
    if (!fd_ && !error_)
        error_ = std::make_error_code(std::errc::bad_file_descriptor);
    if (!error_)
        Flush();
    if (!error_) {
        failedStep_ = Step::Flush;
        error_ = InjectedFault(FaultPoint::Flush);
        if (!error_ && ::fsync(fd_.Get()) != 0)
            error_ = LastErrno();
    }
    if (!error_ && beforeRename)
        error_ = beforeRename(fd_.Get());
    if (!error_) {
        failedStep_ = Step::Rename;
        error_ = InjectedFault(FaultPoint::Rename);
        // Renamed while the file is still open and locked, so that it cannot pass for a stale one.
        if (!error_ && ::rename(temporary_.c_str(), target_.c_str()) != 0)
            error_ = LastErrno();
    }
    if (error_) {
        const std::error_code failure = error_;
        Abandon();
        return failure;
    }
    temporary_.clear();
    committed_ = true;
    // The bytes are on the disk already (fsync); a close cannot take them back.
    (void)fd_.Close();
    SyncFolder(FolderOf(target_));
    return {};
}

} // namespace korvan
