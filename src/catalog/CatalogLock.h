#pragma once
// The one writer of a catalog at a time. Every append and every rewrite holds an exclusive advisory
// lock (flock) on the catalog file while it decides what the file holds (empty or not, where its
// data ends, the size to cut back to after a failed write) and while it writes. Without it two
// programs adding to one catalog each took the size before the other wrote (a rollback then cut
// off the other's records or left NUL bytes), and two runs creating one catalog both wrote a header.
//
// A rewrite replaces the file by renaming a new one over it while holding the lock on the old one;
// a writer that waited meanwhile holds a lock on a file nobody reads any more, so after waiting the
// lock checks that the path still names the locked file and otherwise starts again on the new one.

#include <filesystem>
#include <functional>
#include <system_error>

namespace korvan {

class CatalogLock {
public:
    // Told once, just before the lock waits for another holder (so a terminal can say why nothing
    // moves). May be empty.
    using WaitHook = std::function<void()>;

    // Opens the catalog for reading and writing (creating it empty when create is set and it does
    // not exist) and takes the lock, waiting as long as another holder keeps it. Regular files only
    // (OpenRegularFile). On failure Locked() is false and ec says why.
    CatalogLock(const std::filesystem::path& path, bool create, std::error_code& ec,
                const WaitHook& waiting = {});
    ~CatalogLock();
    CatalogLock(const CatalogLock&) = delete;
    CatalogLock& operator=(const CatalogLock&) = delete;

    bool Locked() const { return fd_ >= 0; }
    // The open catalog, to read and write while the lock is held.
    int Descriptor() const { return fd_; }
    // Gives the lock back and closes; a close error (a deferred write error) is returned.
    std::error_code Release();

private:
    int fd_ = -1;
};

} // namespace korvan
