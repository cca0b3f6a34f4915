/*
 * Builds the catalog lock from fixed FileLock options, where only the create flag changes between
 * calls.
 */
#include "catalog/CatalogLock.h"

namespace korvan {

namespace {

FileLock::Options CatalogPolicy(bool create)
{
    FileLock::Options options;
    options.create = create;
    options.writable = true;
    options.wait = true;
    options.unlockedWhereUnsupported = true;
    return options;
}

} // namespace

CatalogLock::CatalogLock(const std::filesystem::path& path, bool create, std::error_code& ec,
                         const WaitHook& waiting)
    : lock_(path, CatalogPolicy(create), ec, waiting)
{
}

} // namespace korvan
