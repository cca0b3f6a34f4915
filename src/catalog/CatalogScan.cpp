#include "catalog/CatalogScan.h"

#include "catalog/CatalogFormat.h"
#include "shell/MappedFile.h"

namespace korvan {

CatalogLoadResult ScanCatalog(const std::filesystem::path& path,
                              const std::function<void(std::size_t number, std::string_view line)>& visit)
{
    MappedFile file;
    if (std::error_code openError = file.Open(path)) {
        // A folder is no catalog file at all, as a missing one; the reason tells which.
        if (openError == std::errc::is_a_directory)
            return {CatalogLoadStatus::Missing, openError};
        const bool missing =
            openError == std::errc::no_such_file_or_directory || openError == std::errc::not_a_directory;
        return {missing ? CatalogLoadStatus::Missing : CatalogLoadStatus::Unreadable, openError};
    }
    const std::string_view data = file.Bytes();
    if (!IsCatalogText(data))
        return {CatalogLoadStatus::NotCatalog, {}};
    CatalogLineReader reader(data);
    std::string_view line;
    reader.Next(line); // the header
    std::size_t number = 0;
    while (reader.Next(line))
        visit(++number, line);
    return {CatalogLoadStatus::Loaded, {}};
}

} // namespace korvan
