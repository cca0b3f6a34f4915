#pragma once
// Building the catalog line of one found file: every field of a record as adding a disk writes it.

#include "formats/AudioInfo.h"
#include "shell/FileSearch.h"

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace korvan {

// A text as it may stand in a field: ";" becomes ",", and CR, LF and 0x1A become spaces, so that no
// path, label or tag text can break the line structure.
std::string CatalogFieldText(std::string_view text);

// "h:nn:ss", hours without a leading zero and counting modulo 24.
std::string CatalogLengthText(int64_t durationMs);

// The packed MS-DOS date-time of a modification time, in local time, as signed decimal text.
std::string CatalogDateText(std::time_t modified);

// The 32-bit checksum written as a signed decimal: values from 0x80000000 upward are negative.
std::string CatalogCrcText(uint32_t crc);

// The path written into a record: the reported folder (a drive root losing its trailing
// separator), the separator, the name; converted from the file system's UTF-8 to Windows-1250,
// characters it lacks becoming "?".
std::string CatalogPathText(const FoundFile& file);

struct CatalogLine {
    std::string text; // the 14 fields joined with ";", without a line end
    uint32_t crc = 0; // the checksum the duplicate test uses: 0 when off or when it failed
    bool hasCrc = false;
};

// Empties the audio information and its tag (no tag text, genre 255, no track) before a file is
// read into it.
void ResetCatalogInfo(TAudioInfo& info);

// The line of a file whose audio information has been read into info; crc is the checksum when
// one was computed (empty when checksums are off or it failed).
void ComposeCatalogLine(const FoundFile& file, std::string_view diskLabel, const TAudioInfo& info,
                        std::optional<uint32_t> crc, CatalogLine& line);

// Reads the file's audio information and tag into info (the caller's one object, reused for every
// file) and, when withCrc is set, its checksum. diskLabel is Windows-1250 text. An error means the
// file could not be read: no line is built.
std::error_code BuildCatalogLine(const FoundFile& file, std::string_view diskLabel, bool withCrc,
                                 TAudioInfo& info, CatalogLine& line);

} // namespace korvan
