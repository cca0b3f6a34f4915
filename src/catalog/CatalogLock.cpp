#include "catalog/CatalogLock.h"

#include "shell/FileAttributes.h"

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

std::error_code MayWriteCatalog(const std::filesystem::path& path, CatalogWrite how)
{
    const std::error_code file = CheckWritableFile(path);
    if (how == CatalogWrite::Append && file == std::errc::no_such_file_or_directory)
        return CheckWritableFolder(path.parent_path());
    if (file || how == CatalogWrite::Append)
        return file;
    return CheckWritableFolder(path.parent_path());
}

} // namespace korvan
