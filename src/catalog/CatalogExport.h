#pragma once
// Exporting catalog records as a web page (an HTML table) or as comma-separated text, in
// Windows-1250 with CR LF line ends, beside the catalog and under its name. The writers replace
// the output file only once it is complete.

#include "catalog/CatalogTable.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace korvan {

enum class ExportFormat { Html, Csv };

// The catalog path without the extension of its file name, then ".html" or ".csv": cd.kvk gives
// cd.html, catalog.txt gives catalog.html. Only a "." in the file name itself counts, so a name
// without one gets the extension appended (a.b/cd gives a.b/cd.html).
std::filesystem::path ExportFileName(const std::filesystem::path& catalogPath, ExportFormat format);

std::string CommasToSpaces(std::string_view text);
// &, <, > and " as character references, so that a tag text never becomes markup.
std::string HtmlEscape(std::string_view text);

// The lines of each format, CR LF included, for a writer or a test to put together.
std::string HtmlHead();
std::string HtmlRecord(const CatalogRecord& record);
std::string HtmlTail();
std::string CsvHead();
std::string CsvRecord(const CatalogRecord& record);

// The output names the catalog itself (the same file, by its name, another name or a link): an
// export never replaces the catalog it comes from, whatever the caller allows.
const std::error_category& ExportErrorCategory();
inline std::error_code OutputIsCatalogError()
{
    return {1, ExportErrorCategory()};
}
// OutputIsCatalogError when path is the file the table was loaded from; no error otherwise.
std::error_code CheckExportTarget(const std::filesystem::path& path, const CatalogTable& table);

// Called after each record with the count written so far.
using ExportProgress = std::function<void(std::size_t written)>;

// Write the records of the given numbers (1..Count(), in the given order) to path. The bytes go to
// a temporary file beside path, renamed over it only when all is written: an error leaves any
// old file as it was. The error names what failed (creating, writing or replacing); an output that
// is the catalog is refused first (CheckExportTarget).
std::error_code WriteCatalogHtml(const std::filesystem::path& path, const CatalogTable& table,
                                 const std::vector<std::size_t>& numbers,
                                 const ExportProgress& progress = {});
std::error_code WriteCatalogCsv(const std::filesystem::path& path, const CatalogTable& table,
                                const std::vector<std::size_t>& numbers, const ExportProgress& progress = {});
std::error_code WriteCatalogExport(ExportFormat format, const std::filesystem::path& path,
                                   const CatalogTable& table, const std::vector<std::size_t>& numbers,
                                   const ExportProgress& progress = {});

} // namespace korvan
