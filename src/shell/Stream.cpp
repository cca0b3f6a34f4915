/*
 * Holds two Stream implementations. FileStream reads and writes a descriptor at a position it
 * keeps itself, handing that position to each ReadFully or WriteFully call. MemoryStream works on
 * a byte vector that a test can cap so that it acts like a full disk. Both report failures through
 * Fail, which keeps only the first error, and both let Seek move past the end.
 */
#include "shell/Stream.h"

#include "shell/Posix.h"
#include "shell/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvan {

std::unique_ptr<FileStream> FileStream::Open(const std::filesystem::path& path, OpenMode mode,
                                             std::error_code& ec)
{
    // The status the open took serves the size, date and mode, without asking again.
    struct stat st {};
    const int fd = OpenRegularFile(path, mode == OpenMode::Read ? O_RDONLY : O_RDWR, ec, 0644, &st);
    if (fd < 0)
        return nullptr;
    const OpenedStatus opened{static_cast<int64_t>(st.st_size), static_cast<int64_t>(st.st_mtime),
                              static_cast<uint32_t>(st.st_mode), static_cast<uint32_t>(st.st_uid),
                              static_cast<uint32_t>(st.st_gid)};
    return std::unique_ptr<FileStream>(new FileStream(fd, mode, opened));
}

std::unique_ptr<FileStream> FileStream::Borrow(int fd)
{
    // An empty OpenedStatus makes Opened give zeros, and ReadWrite mode makes Size ask fstat each
    // time; owned false keeps the descriptor open when the stream ends.
    return std::unique_ptr<FileStream>(new FileStream(fd, OpenMode::ReadWrite, {}, false));
}

FileStream::~FileStream()
{
    if (fd_ >= 0 && owned_)
        ::close(fd_);
}

int64_t FileStream::Size() const
{
    if (mode_ == OpenMode::Read)
        return opened_.size;
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
        return 0;
    return st.st_size;
}

bool FileStream::Seek(int64_t position)
{
    if (position < 0)
        return false;
    position_ = position;
    return true;
}

int64_t FileStream::Read(void* buffer, int64_t count)
{
    std::size_t done = 0;
    if (count > 0) {
        if (const std::error_code ec =
                ReadFully(fd_, buffer, static_cast<std::size_t>(count), position_, done))
            Fail(ec);
    }
    // Advanced by what was read, even when an error cut the read short.
    position_ += static_cast<int64_t>(done);
    return static_cast<int64_t>(done);
}

bool FileStream::Write(const void* buffer, int64_t count)
{
    if (count <= 0)
        return true;
    std::size_t done = 0;
    const std::error_code ec = WriteFully(fd_, buffer, static_cast<std::size_t>(count), position_, &done);
    // Moved before the error check, so after a partial write the position stands just past the
    // bytes that did go in.
    position_ += static_cast<int64_t>(done);
    if (ec) {
        Fail(ec);
        return false;
    }
    return true;
}

bool FileStream::SetSize(int64_t size)
{
    if (::ftruncate(fd_, size) != 0) {
        Fail(LastErrno());
        return false;
    }
    return true;
}

std::error_code FileStream::Close()
{
    std::error_code ec = Error();
    if (fd_ >= 0) {
        if (owned_ && ::close(fd_) != 0 && !ec)
            ec = LastErrno();
        // Marked closed whether or not close succeeded, so the destructor and a second Close do
        // nothing; an earlier error takes precedence over the close error.
        fd_ = -1;
    }
    return ec;
}

bool MemoryStream::Seek(int64_t position)
{
    if (position < 0)
        return false;
    position_ = position;
    return true;
}

int64_t MemoryStream::Read(void* buffer, int64_t count)
{
    const int64_t size = Size();
    if (position_ >= size || count <= 0)
        return 0;
    const int64_t n = std::min(count, size - position_);
    std::memcpy(buffer, data_.data() + position_, static_cast<size_t>(n));
    position_ += n;
    return n;
}

bool MemoryStream::Write(const void* buffer, int64_t count)
{
    if (count <= 0)
        return true;
    int64_t fits = count;
    if (writeBudget_ >= 0) {
        // Only bytes past the larger of the position and the current end count. With size 10,
        // position 8 and count 5, added is 3; with a budget of 2, fits becomes 4 and the budget
        // drops to 0.
        const int64_t added = std::max<int64_t>(0, position_ + count - std::max(position_, Size()));
        if (added > writeBudget_)
            fits = count - (added - writeBudget_);
        writeBudget_ -= std::min(added, writeBudget_);
    }
    // A position past the end leaves a gap, which resize fills with zero bytes.
    if (position_ + fits > Size())
        data_.resize(static_cast<size_t>(position_ + fits));
    std::memcpy(data_.data() + position_, buffer, static_cast<size_t>(fits));
    position_ += fits;
    if (fits < count) {
        Fail(std::make_error_code(std::errc::no_space_on_device));
        return false;
    }
    return true;
}

bool MemoryStream::SetSize(int64_t size)
{
    data_.resize(static_cast<size_t>(size));
    return true;
}

} // namespace korvan
