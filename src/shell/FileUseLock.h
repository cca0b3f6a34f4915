#pragma once
// An exclusive lock on one file while a run reads its tag, changes a field and writes it back, so
// that two runs on the same file take turns instead of the later write dropping the earlier
// run's field. Advisory (flock): our own runs honour it, other programs do not see it.

#include <filesystem>

namespace korvan {

class FileUseLock {
public:
    // Opens the file for reading (regular files only, never blocking on a FIFO) and waits until no
    // other run holds it. A file that cannot be opened, or a file system without flock, gives no
    // lock: the work goes on as before and meets the file's own error there.
    explicit FileUseLock(const std::filesystem::path& path);
    ~FileUseLock();
    FileUseLock(const FileUseLock&) = delete;
    FileUseLock& operator=(const FileUseLock&) = delete;

    bool Locked() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

} // namespace korvan
