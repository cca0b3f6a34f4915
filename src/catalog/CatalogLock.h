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

enum class CatalogWrite {
    Append,  // lines added in place; a missing catalog is created in its folder
    Rewrite, // a new file renamed over the catalog (deletion): the catalog must exist
};

// The one "may we write this catalog" check of appends and rewrites, before anything is written:
// the catalog is a regular file we may write (a file marked read-only stays so, for root too); a
// rewrite also needs to create the new file in the catalog's folder, an append to a missing
// catalog to create the catalog there. The error is the system's reason (CheckWritableFile).
std::error_code MayWriteCatalog(const std::filesystem::path& path, CatalogWrite how);

} // namespace korvan
