#pragma once
// One pass over a catalog file's records without building a table, for work that looks at every
// record once (finding from the command line, statistics). The file is mapped, not copied, and
// checked exactly as a load checks it before any record is handed out.

#include "catalog/CatalogFormat.h"
#include "catalog/CatalogLoader.h"
#include "shell/MappedFile.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string_view>

namespace korvan {

// Hands each record line (without its line end), numbered from 1 in file order, to visit, once
// every line of the file has passed the check. The statuses are those of LoadCatalog; nothing is
// visited unless the result is Loaded.
CatalogLoadResult ScanCatalog(const std::filesystem::path& path,
                              const std::function<void(std::size_t number, std::string_view line)>& visit);

// As ScanCatalog, with the record's fields (views into the line) beside its line: the separators
// are found once, by the check, for work that prints fields.
CatalogLoadResult ScanCatalogRecords(
    const std::filesystem::path& path,
    const std::function<void(std::size_t number, std::string_view line, const CatalogFields& fields)>& visit);
// The same, the mapping left open in file: the views handed out stay valid while file lives, for
// work that keeps some of them (a report of one disk's records).
CatalogLoadResult ScanCatalogRecords(
    const std::filesystem::path& path, MappedFile& file,
    const std::function<void(std::size_t number, std::string_view line, const CatalogFields& fields)>& visit);

// Checks and splits in the same pass, for work whose result is only kept when the whole file
// passes (sums): each record's fields, numbered from 1 in file order, are handed to visit as soon
// as its line passed, before the lines after it are checked. Whatever visit gathered is to be
// dropped unless the result is Loaded. The statuses are those of LoadCatalog.
// With fieldsWanted below 14 only that many fields from the first are filled (the others stay
// empty; every line is still checked whole): work that needs the first fields saves the rest.
CatalogLoadResult
ScanCatalogFields(const std::filesystem::path& path,
                  const std::function<void(std::size_t number, const CatalogFields& fields)>& visit,
                  std::size_t fieldsWanted = kCatalogFieldCount);

} // namespace korvan
