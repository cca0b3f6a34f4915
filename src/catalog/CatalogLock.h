#pragma once
// The one writer of a catalog at a time. Every append and every rewrite holds an exclusive lock
// (FileLock) on the catalog file while it decides what the file holds (empty or not, where its
// data ends, the size to cut back to after a failed write) and while it writes. Without it two
// programs adding to one catalog each took the size before the other wrote (a rollback then cut
// off the other's records or left NUL bytes), and two runs creating one catalog both wrote a header.
//
// The catalog's policy: opened for reading and writing, waiting as long as another holder keeps
// it, and used unlocked on a file system that cannot lock (some network mounts): writing unlocked
// there is what every program did before, and better than refusing every record.

#include "shell/FileLock.h"

#include <filesystem>
#include <system_error>

namespace korvan {

class CatalogLock {
public:
    using WaitHook = FileLock::WaitHook;

    // Opens the catalog (creating it empty when create is set and it does not exist) and takes the
    // lock. Regular files only. On failure Locked() is false and ec says why.
    CatalogLock(const std::filesystem::path& path, bool create, std::error_code& ec,
                const WaitHook& waiting = {});

    bool Locked() const { return lock_.Locked(); }
    // The open catalog, to read and write while the lock is held.
    int Descriptor() const { return lock_.Descriptor(); }
    // Gives the lock back and closes; a close error (a deferred write error) is returned.
    std::error_code Release() { return lock_.Release(); }

private:
    FileLock lock_;
};

} // namespace korvan
