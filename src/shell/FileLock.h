#pragma once
// An exclusive advisory lock (flock) on a regular file, held while the object lives. A writer that
// replaces the file by renaming a new one over it does so holding the lock on the old one; whoever
// waited meanwhile would hold a lock on a file nobody reads any more, so after waiting the lock
// checks that the path still names the locked file and otherwise starts again on the new one.

#include "shell/UniqueFd.h"

#include <filesystem>
#include <functional>
#include <system_error>

namespace korvan {

class FileLock {
public:
    // Told once, just before the lock waits for another holder (so a terminal can say why nothing
    // moves). May be empty.
    using WaitHook = std::function<void()>;

    struct Options {
        bool create = false;  // create the file empty when it does not exist
        bool writable = true; // open for reading and writing, else for reading
        bool wait = true;     // wait for another holder, else fail at once with EWOULDBLOCK
        // A file system without flock support (some network mounts) cannot be locked at all; with
        // this set the file is then used unlocked instead of refused.
        bool unlockedWhereUnsupported = false;
    };

    FileLock() = default;
    // Opens path (regular files only: OpenRegularFile) and takes the lock. On failure Locked() is
    // false and ec says why.
    FileLock(const std::filesystem::path& path, const Options& options, std::error_code& ec,
             const WaitHook& waiting = {});
    ~FileLock();
    FileLock(FileLock&& other) noexcept = default;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool Locked() const { return fd_.Valid(); }
    // The open file, to read and write while the lock is held.
    int Descriptor() const { return fd_.Get(); }
    // Gives the lock back and closes; a close error (a deferred write error) is returned.
    std::error_code Release();

    // Takes the lock on an open descriptor without waiting: true when it is ours now; false when
    // another holder has it or the file system cannot lock.
    static bool TryLock(int fd);
    // Takes the lock on a descriptor its caller keeps open, by the rules of the constructor
    // (options.wait, options.unlockedWhereUnsupported; create and writable are the opener's):
    // no error when it is held now, or the file system cannot lock and that is allowed. Given back
    // by Unlock (or by closing the descriptor). The caller checks whether its path still names it.
    static std::error_code LockDescriptor(int fd, const Options& options, const WaitHook& waiting = {});
    static void Unlock(int fd);

private:
    UniqueFd fd_;
};

} // namespace korvan
