#pragma once
// How the catalog commands print records and report a catalog that did not load; shared so that
// every command prints a record the same way.

#include "catalog/CatalogLoader.h"
#include "catalog/CatalogTable.h"
#include "cli/Commands.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace korvan::cli {

// Windows-1250 text appended as UTF-8 (runs of ASCII copied whole).
void AppendAsUtf8(std::string& out, std::string_view cp1250);

// Windows-1250 text appended as a JSON string in UTF-8, as AppendJsonString(Cp1250ToUtf8(text)).
void AppendCp1250JsonString(std::string& out, std::string_view cp1250);

// The number, a tab, then the record's line as the file holds it (its fields separated by ";").
void AppendRecordText(std::string& out, std::size_t number, std::string_view line);

// (Control characters in the line are written as EscapeControls writes them.)

// One JSON Lines row: number, path, disk, size, quality, crc, length, date, title, album, artist,
// genre, track, year, comment, as the file holds them, in UTF-8.
void AppendRecordJson(std::string& out, std::size_t number, const CatalogRecord& record);

// "PATH: reason" for a load that did not end in Loaded.
std::string LoadFailureText(const std::string& path, const CatalogLoadResult& result);

// The message line for a load that did not end in Loaded, in the form every command refuses a file
// (RefuseFile): "korvan2-cli: COMMAND: PATH: reason".
void ReportLoadFailure(CliContext& ctx, std::string_view command, const std::string& path,
                       const CatalogLoadResult& result);

// Loads the catalog at path into table (its CatalogPath set), or says why not (ReportLoadFailure).
bool LoadCatalogOrSay(CliContext& ctx, std::string_view command, const std::string& path,
                      CatalogTable& table);

} // namespace korvan::cli
