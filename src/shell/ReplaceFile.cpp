#include "shell/ReplaceFile.h"

#include "shell/Posix.h"

#include <cerrno>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace korvan {

namespace {

constexpr std::size_t kBufferSize = 1 << 16;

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

} // namespace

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
    // O_EXCL: a name that exists (another writer's temporary, a planted link) is never opened.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path temporary = real;
        temporary += "~" + RandomSuffix();
        const int fd = RetryInterrupted(
            [&] { return ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666); });
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            ec = LastErrno();
            return nullptr;
        }
        if (replacing)
            (void)::fchmod(fd, old.st_mode & 07777);
        auto file = std::unique_ptr<ReplacingFile>(new ReplacingFile(real, std::move(temporary), fd));
        file->buffer_.reserve(kBufferSize);
        return file;
    }
    ec = std::make_error_code(std::errc::file_exists);
    return nullptr;
}

ReplacingFile::~ReplacingFile()
{
    if (!committed_)
        Discard();
}

void ReplacingFile::Discard()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
}

bool ReplacingFile::Flush()
{
    if (!error_)
        error_ = WriteFully(fd_, buffer_.data(), buffer_.size());
    buffer_.clear();
    return !error_;
}

bool ReplacingFile::Write(std::string_view bytes)
{
    if (error_ || committed_ || fd_ < 0)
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
    if (committed_)
        return error_;
    if (fd_ < 0 && !error_)
        error_ = std::make_error_code(std::errc::bad_file_descriptor);
    if (!error_)
        Flush();
    if (!error_ && ::fsync(fd_) != 0)
        error_ = LastErrno();
    if (fd_ >= 0) {
        if (::close(fd_) != 0 && !error_)
            error_ = LastErrno();
        fd_ = -1;
    }
    if (!error_ && ::rename(temporary_.c_str(), target_.c_str()) != 0)
        error_ = LastErrno();
    if (error_) {
        Discard();
        return error_;
    }
    temporary_.clear();
    committed_ = true;
    return {};
}

} // namespace korvan
