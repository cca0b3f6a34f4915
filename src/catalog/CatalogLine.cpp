/*
 * Turns one found file into a catalog record line. BuildCatalogLine resets the caller's reused
 * audio object, reads the file into it and optionally checksums it. ComposeCatalogLine then joins
 * every field with ";". Free text goes through CatalogFieldText so it cannot split the line, and
 * numbers use fixed text forms: a signed checksum, a packed date and a clock length.
 */
#include "catalog/CatalogLine.h"

#include "catalog/CatalogFormat.h"
#include "compare/Checksum.h"
#include "formats/AudioInfoText.h"
#include "shell/Cp1250.h"
#include "shell/DosDate.h"
#include "shell/FileAttributes.h"
#include "shell/TextHelpers.h"

#include <algorithm>

namespace korvan {

std::string CatalogFieldText(std::string_view text)
{
    std::string out = SemicolonsToCommas(text);
    for (char& c : out) {
        if (c == '\r' || c == '\n' || c == '\x1A')
            c = ' ';
    }
    return out;
}

std::string CatalogLengthText(int64_t durationMs)
{
    // Negative durations count as 0, and only whole seconds are kept: 125400 ms gives 125 seconds.
    return ClockText(std::max<int64_t>(durationMs, 0) / 1000);
}

std::string CatalogDateText(std::time_t modified)
{
    return std::to_string(static_cast<int32_t>(DosDateTime::FromTime(modified).Pack()));
}

std::string CatalogCrcText(uint32_t crc)
{
    // The cast keeps the bits, so 0xFFFFFFFF is written as -1.
    return std::to_string(static_cast<int32_t>(crc));
}

std::string CatalogPathText(const FoundFile& file)
{
    std::string path = LomitkoPryc(file.folder);
    path += '/';
    path += file.name;
    return Utf8ToCp1250(path);
}

void ResetCatalogInfo(TAudioInfo& info)
{
    // The object is reused for every file: nothing of the previous file's tag may survive.
    ResetWorkingTag(info.Tag);
    info.Reset();
}

void ComposeCatalogLine(const FoundFile& file, std::string_view diskLabel, const TAudioInfo& info,
                        std::optional<uint32_t> crc, CatalogLine& line)
{
    // Clearing first leaves crc at 0, hasCrc false and the checksum field empty when no checksum
    // is given.
    line = {};
    std::string crcField;
    if (crc) {
        line.crc = *crc;
        line.hasCrc = true;
        crcField = CatalogCrcText(*crc);
    }

    const bool valid = info.Header.Valid;
    std::string& t = line.text;
    t = CatalogFieldText(CatalogPathText(file));
    t += ';' + CatalogFieldText(diskLabel);
    t += ';' + std::to_string(file.size);
    // Quality and length come only from a valid header. Otherwise their fields stay empty but keep
    // their separators.
    t += ';' + (valid ? QualityText(info, QualityForm::Catalog) : std::string());
    t += ';' + crcField;
    t += ';' + (valid ? CatalogLengthText(info.DurationMs) : std::string());
    t += ';' + CatalogDateText(file.modified);
    const TID3v1Tag& tag = info.Tag;
    if (tag.HasTag) {
        for (const std::string* text : {&tag.Title, &tag.Album, &tag.Artist, &tag.GenreName})
            t += ';' + CatalogFieldText(*text);
        t += ';' + (tag.NoTrack ? std::string() : std::to_string(tag.Track));
        t += ';' + CatalogFieldText(tag.Year);
        t += ';' + CatalogFieldText(tag.Comment);
    } else {
        // Seven empty tag fields keep the line at 14 fields when the file has no tag.
        t += ";;;;;;;";
    }
}

std::error_code BuildCatalogLine(const FoundFile& file, std::string_view diskLabel, bool withCrc,
                                 TAudioInfo& info, CatalogLine& line)
{
    // Cleared before the read, so a failed read leaves an empty line and not the previous file's.
    line = {};
    ResetCatalogInfo(info);
    const std::string onDisk = file.Path();
    if (std::error_code ec = info.LoadFromFile(onDisk))
        return ec;

    std::optional<uint32_t> crc;
    if (withCrc) {
        uint32_t value = 0;
        if (MojeCRC(onDisk, value))
            crc = value;
    }
    ComposeCatalogLine(file, diskLabel, info, crc, line);
    return {};
}

} // namespace korvan
