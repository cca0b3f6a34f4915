/*
 * Compares one disk's records in the catalog with the .mp3 files now found in a folder, classifies
 * each record and each file, and turns the result into an edit of the catalog file.
 * ScanForCatalogUpdate maps the catalog, collects the label's records, walks the folder and builds
 * a catalog line per file. Classify then pairs records with files by path through MatchPaths,
 * decides their kind from size, date, checksum and AudioMatchesRecord, and pairs the leftovers by
 * checksum and size as moved. CatalogUpdateEdit rewrites the catalog text from a report, and
 * ApplyCatalogUpdate runs that rewrite through a CatalogDeleter, passing the stamp taken before
 * reading.
 */
#include "catalog/CatalogUpdate.h"

#include "catalog/CatalogAppend.h"
#include "catalog/CatalogFormat.h"
#include "catalog/CatalogLoader.h"
#include "catalog/CatalogScan.h"
#include "catalog/CatalogSelection.h"
#include "compare/Checksum.h"
#include "formats/ID3Tags.h"
#include "shell/Cp1250.h"
#include "shell/Stream.h"
#include "shell/TextHelpers.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace korvan {

namespace {

namespace fs = std::filesystem;

// Backslashes become forward slashes, so catalog paths written either way compare with the walked
// files' paths.
std::string Normalized(std::string_view path)
{
    std::string out(path);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

// Nothing comes back for a text that is not a decimal integer; Classify then stores -1 as the
// size.
std::optional<int64_t> SizeOf(std::string_view text)
{
    return ParseDecimalInt64(text);
}

// The path below folder, or nothing when the path is not under it.
std::optional<std::string_view> KeyUnder(std::string_view path, std::string_view folder)
{
    // At least one character must follow the separator. For folder "a", the path "a/b" gives "b",
    // while "a/" and "ab/c" give nothing.
    if (path.size() <= folder.size() + 1 || path.substr(0, folder.size()) != folder ||
        path[folder.size()] != '/')
        return std::nullopt;
    return path.substr(folder.size() + 1);
}

// Looked up by views of the records' paths, so that no record's path is copied to be looked up.
struct KeyHash {
    using is_transparent = void;
    // Hashes a view with the same function used for the stored std::string keys, which
    // heterogeneous lookup with std::equal_to<> requires.
    std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
};
using KeyMap = std::unordered_map<std::string, std::size_t, KeyHash, std::equal_to<>>;

// The folder the label's records were taken under: the folder walked now when records lie under it;
// otherwise (a disk mounted elsewhere than when it was added) the prefix that more than half of the
// records share with the relative path of a found file. A prefix only some records explain (a
// file name that happens to recur on another disk) is no evidence of a moved disk.
std::string RecordedFolder(const std::vector<std::string_view>& recordPaths, const KeyMap& foundKeys,
                           std::string_view folderText)
{
    // Keys are prefixes of recordPaths, so they view the caller's strings and must not outlive
    // them.
    std::unordered_map<std::string_view, std::size_t> votes;
    // With no file found there is nothing to vote with, so the current folder stands.
    if (foundKeys.empty())
        return std::string(folderText);
    for (const std::string_view path : recordPaths) {
        // One record lying under the current folder settles it, and voting is skipped.
        if (KeyUnder(path, folderText))
            return std::string(folderText);
        // Each slash splits the path into a prefix and a remainder. "/m/cd/a/x.mp3" votes for
        // "/m/cd/a" when "x.mp3" was found and for "/m/cd" when "a/x.mp3" was, so one record can
        // vote for several prefixes.
        for (std::size_t slash = path.find('/'); slash != std::string::npos;
             slash = path.find('/', slash + 1)) {
            if (foundKeys.find(path.substr(slash + 1)) != foundKeys.end())
                ++votes[path.substr(0, slash)];
        }
    }
    // Needs a strict majority: with 5 records a prefix needs 3 votes. If several prefixes qualify,
    // the unordered map's iteration order decides.
    for (const auto& [prefix, count] : votes)
        if (count * 2 > recordPaths.size())
            return std::string(prefix);
    return std::string(folderText);
}

// The record's tag fields as they stand in a 128-byte tag, space- or NUL-padded.
struct TagRebuild {
    // The texts run parallel to kTagLayout, so TagBytes can take texts[i] with layout i.
    std::array<std::string_view, 5> texts; // title, artist, album, year, comment, in kTagLayout order
    int track = 0;                         // 0: no track number
    // These are the candidate genre numbers; AudioMatchesRecord tries each one.
    std::vector<int> genres;
};

// Starts from zeroed bytes, writes "TAG", then each text at its layout offset, padded with pad to
// its width. Callers must keep every text within its width; AudioMatchesRecord checks this before
// calling.
std::array<uint8_t, TID3v1Tag::RecordSize> TagBytes(const TagRebuild& tag, int genre, char pad)
{
    std::array<uint8_t, TID3v1Tag::RecordSize> bytes{};
    std::memcpy(bytes.data(), "TAG", 3);
    for (std::size_t i = 0; i < std::size(kTagLayout); ++i) {
        const TagFieldLayout& layout = kTagLayout[i];
        const std::string_view text = tag.texts[i];
        std::memcpy(bytes.data() + layout.offset, text.data(), text.size());
        std::memset(bytes.data() + layout.offset + text.size(), pad,
                    static_cast<std::size_t>(layout.width) - text.size());
    }
    // The track bytes are written after the texts, so they overwrite the comment's padding when a
    // track is present.
    if (tag.track != 0) {
        bytes[kTrackMarkerByte] = 0;
        bytes[kTrackByte] = static_cast<uint8_t>(tag.track);
    }
    // The genre byte is written even when the record has no genre; the caller passes each
    // candidate number in turn.
    bytes[kGenreByte] = static_cast<uint8_t>(genre);
    return bytes;
}

} // namespace

// English names, used where the report is written for the command line; a value outside the enum
// gives an empty view.
std::string_view CatalogUpdateClassName(CatalogUpdateClass kind)
{
    switch (kind) {
    case CatalogUpdateClass::Kept:
        return "kept";
    case CatalogUpdateClass::Removed:
        return "removed";
    case CatalogUpdateClass::Added:
        return "added";
    case CatalogUpdateClass::Moved:
        return "moved";
    case CatalogUpdateClass::TagEdited:
        return "tag edited";
    case CatalogUpdateClass::ContentChanged:
        return "content changed";
    case CatalogUpdateClass::CannotTell:
        return "cannot tell";
    }
    return {};
}

// Czech texts for the windows; they come in the same cases as CatalogUpdateClassName.
std::string_view CatalogUpdateClassText(CatalogUpdateClass kind)
{
    switch (kind) {
    case CatalogUpdateClass::Kept:
        return "beze změny";
    case CatalogUpdateClass::Removed:
        return "odstraněn";
    case CatalogUpdateClass::Added:
        return "přidán";
    case CatalogUpdateClass::Moved:
        return "přesunut";
    case CatalogUpdateClass::TagEdited:
        return "upraven tag";
    case CatalogUpdateClass::ContentChanged:
        return "změněn obsah";
    case CatalogUpdateClass::CannotTell:
        return "nelze určit";
    }
    return {};
}

namespace {

// MatchRecordsToFiles on the records' paths as they stand in the catalog.
std::vector<std::optional<std::size_t>> MatchPaths(std::span<const std::string_view> records,
                                                   std::string_view folderText,
                                                   std::span<const std::string_view> filePaths)
{
    // The folder is normalised the same way as the files, so KeyUnder compares like with like.
    const std::string folder = Normalized(folderText);
    KeyMap byKey;
    for (std::size_t i = 0; i < filePaths.size(); ++i) {
        const std::string path = Normalized(filePaths[i]);
        // Files outside the folder are dropped. When two files give the same key, emplace keeps
        // the first index.
        if (const std::optional<std::string_view> key = KeyUnder(path, folder))
            byKey.emplace(std::string(*key), i);
    }
    // No file lies under the folder, so every record stays unmatched.
    if (byKey.empty())
        return std::vector<std::optional<std::size_t>>(records.size()); // no record can pair (an empty disk)
    // The paths as views: into the table, or into one pool for the few written with backslashes.
    std::string pool;
    // The pool concatenates the backslash paths in record order. The next loop slices it in the
    // same order with pooled, so both loops must visit the records identically. The views stay
    // valid because pool is not changed afterwards.
    for (const std::string_view path : records)
        if (path.find('\\') != std::string_view::npos)
            pool += path;
    std::replace(pool.begin(), pool.end(), '\\', '/');
    std::vector<std::string_view> recordPaths;
    recordPaths.reserve(records.size());
    std::size_t pooled = 0;
    for (const std::string_view path : records) {
        if (path.find('\\') == std::string_view::npos) {
            recordPaths.push_back(path);
        } else {
            recordPaths.push_back(std::string_view(pool).substr(pooled, path.size()));
            pooled += path.size();
        }
    }
    // This may differ from folder when the disk is now mounted elsewhere; records are keyed under
    // it.
    const std::string recordedFolder = RecordedFolder(recordPaths, byKey, folder);

    std::vector<std::optional<std::size_t>> matches(records.size());
    std::vector<char> taken(filePaths.size(), 0);
    // Records claim files in record order, so the first record with a key wins its file.
    for (std::size_t r = 0; r < records.size(); ++r) {
        const std::optional<std::string_view> key = KeyUnder(recordPaths[r], recordedFolder);
        const auto at = key ? byKey.find(*key) : byKey.end();
        // A record twice (a disk added twice) pairs once; the second has no file.
        if (at != byKey.end() && !std::exchange(taken[at->second], 1))
            matches[r] = at->second;
    }
    return matches;
}

} // namespace

// Gathers the Path fields of the given record numbers; the result is indexed like records, and
// each entry is an index into filePaths or nothing.
std::vector<std::optional<std::size_t>> MatchRecordsToFiles(const CatalogTable& table,
                                                            const std::vector<std::size_t>& records,
                                                            std::string_view folderText,
                                                            std::span<const std::string_view> filePaths)
{
    std::vector<std::string_view> paths;
    paths.reserve(records.size());
    for (const std::size_t number : records)
        paths.push_back(table.Field(number, CatalogField::Path));
    return MatchPaths(paths, folderText, filePaths);
}

// Returns the first label that CompareCatalogText counts equal, or an empty string.
// ScanForCatalogUpdate calls this only after no record carried the exact label.
std::string LabelDifferingInCase(const CatalogTable& table, std::string_view label)
{
    for (std::size_t number = 1; number <= table.Count(); ++number) {
        const std::string_view other = table.Field(number, CatalogField::DiskLabel);
        if (CompareCatalogText(other, label) == 0)
            return std::string(other);
    }
    return {};
}

std::string_view CatalogUpdateReasonName(CatalogUpdateReason reason)
{
    switch (reason) {
    // None yields an empty view, so CatalogUpdateDetail appends no reason.
    case CatalogUpdateReason::None:
        break;
    case CatalogUpdateReason::NoChecksum:
        return "no checksum recorded";
    case CatalogUpdateReason::CommaInTag:
        return "a \",\" in the recorded tag may have been \";\"";
    case CatalogUpdateReason::TagNotRebuilt:
        return "the recorded tag cannot be rebuilt exactly";
    case CatalogUpdateReason::AudioUnreadable:
        return "the file's audio could not be read";
    case CatalogUpdateReason::DateOnly:
        return "only the date differs";
    }
    return {};
}

std::string_view CatalogUpdateReasonText(CatalogUpdateReason reason)
{
    switch (reason) {
    case CatalogUpdateReason::None:
        break;
    case CatalogUpdateReason::NoChecksum:
        return "záznam nemá kontrolní součet";
    case CatalogUpdateReason::CommaInTag:
        return "„,“ v zaznamenaném tagu mohla být „;“";
    case CatalogUpdateReason::TagNotRebuilt:
        return "zaznamenaný tag nelze přesně sestavit";
    case CatalogUpdateReason::AudioUnreadable:
        return "zvuk souboru nelze přečíst";
    case CatalogUpdateReason::DateOnly:
        return "liší se jen datum";
    }
    return {};
}

// A size part appears only for kinds whose file changed, and only when both sizes are known
// (Classify stores -1 for unknown). ContentChanged with sizes 100 and 120 and NoChecksum gives
// "size 100 → 120, no checksum recorded".
std::string CatalogUpdateDetail(CatalogUpdateClass kind, CatalogUpdateReason why, int64_t oldSize,
                                int64_t newSize, bool czech)
{
    std::string detail;
    const bool changed = kind == CatalogUpdateClass::TagEdited ||
                         kind == CatalogUpdateClass::ContentChanged || kind == CatalogUpdateClass::CannotTell;
    if (changed && oldSize >= 0 && newSize >= 0 && oldSize != newSize)
        detail = (czech ? "velikost " : "size ") + std::to_string(oldSize) + " → " + std::to_string(newSize);
    const std::string_view reason = czech ? CatalogUpdateReasonText(why) : CatalogUpdateReasonName(why);
    if (!reason.empty()) {
        if (!detail.empty())
            detail += ", ";
        detail += reason;
    }
    return detail;
}

// Copies every view into owned strings, so the report outlives the mapped catalog and the found
// lines.
CatalogUpdateReport OwnedCatalogUpdateReport(const CatalogUpdateReportView& view)
{
    CatalogUpdateReport report;
    report.label = view.label;
    report.catalog = view.catalog;
    report.loadedFrom = view.loadedFrom;
    report.labelRecords = view.labelRecords;
    report.found = view.found;
    report.counts = view.counts;
    report.rows.reserve(view.rows.size());
    for (const CatalogUpdateRowView& row : view.rows)
        report.rows.push_back({row.kind, row.reason, row.record, std::string(row.oldPath),
                               std::string(row.newPath), std::string(row.newLine), row.oldSize, row.newSize});
    return report;
}

std::string CatalogUpdateScanMessage(const CatalogUpdateScan& scan, bool czech)
{
    // Labels are stored in catalog text (Windows-1250) and converted to UTF-8 for messages.
    const std::string label = Cp1250ToUtf8(scan.report.label);
    switch (scan.status) {
    case CatalogUpdateStatus::Ready:
        return {};
    case CatalogUpdateStatus::UnknownLabel: {
        std::string text = czech ? "Disk „" + label + "“ v katalogu není"
                                 : "no disk labelled \"" + label + "\" in the catalog";
        // sameButCase is filled only for UnknownLabel; the hint names the variant the catalog
        // holds.
        if (!scan.sameButCase.empty()) {
            const std::string other = Cp1250ToUtf8(scan.sameButCase);
            text +=
                czech ? "; katalog má disk „" + other + "“ (velikost písmen se rozlišuje)"
                      : "; the catalog has \"" + other + "\" (labels differing in case are different labels)";
        }
        return text;
    }
    case CatalogUpdateStatus::CatalogMissing:
        return czech ? "Katalog neexistuje" : "the catalog does not exist";
    case CatalogUpdateStatus::CatalogUnreadable:
        return (czech ? "Katalog nelze přečíst: " : "cannot read the catalog: ") + scan.error.message();
    case CatalogUpdateStatus::NotCatalog:
        return czech ? std::string(kNotCatalogMessage) : "not a catalog file";
    case CatalogUpdateStatus::FolderUnreadable:
        return (czech ? "Složku nelze přečíst: " : "cannot read the folder: ") + scan.file + ": " +
               scan.error.message();
    case CatalogUpdateStatus::FileUnreadable:
        return (czech ? "Soubor nelze přečíst: " : "cannot read a file of the disk: ") + scan.file + ": " +
               scan.error.message();
    case CatalogUpdateStatus::Stopped:
        return czech ? "Zastaveno" : "stopped";
    }
    return {};
}

std::string CatalogUpdateMostRemovedText(std::string_view cp1250Label, std::size_t removedCount,
                                         std::size_t records, bool czech)
{
    const std::string removed = std::to_string(removedCount);
    const std::string of = std::to_string(records);
    const std::string label = Cp1250ToUtf8(cp1250Label);
    if (czech)
        return "Většina záznamů disku „" + label + "“ by byla odstraněna (" + removed + " z " + of +
               "). Je to opravdu ten disk? Přesto aktualizovat?";
    return "most records would be removed: " + removed + " of " + of + " records of \"" + label +
           "\" have no file in the folder; is it really that disk?";
}

// Checks whether the recorded checksum is this audio followed by the tag the record describes.
// audioRegister is the running CRC-32 register over the audio alone, so each candidate tag is
// appended without rereading the file. Returns true on a match and false when the tag can be
// rebuilt but nothing matches. When no answer is possible it returns nothing and sets reason.
std::optional<bool> AudioMatchesRecord(const CatalogRecord& record, uint32_t audioRegister,
                                       CatalogUpdateReason& reason)
{
    reason = CatalogUpdateReason::None;
    const std::optional<int32_t> recorded = ParseDecimalInt32(record.Crc());
    if (!recorded) {
        reason = CatalogUpdateReason::NoChecksum;
        return std::nullopt;
    }
    // The checksum is stored as a signed 32-bit decimal; the cast recovers the same 32 bits.
    const uint32_t want = static_cast<uint32_t>(*recorded);

    // A record that shows no tag text at all may stand for a file without a tag.
    const std::array<std::string_view, 7> all = {record.Title(),    record.Artist(),  record.Album(),
                                                 record.Year(),     record.Comment(), record.Track(),
                                                 record.GenreName()};
    const bool noText = std::all_of(all.begin(), all.end(), [](std::string_view t) { return t.empty(); });
    // The register is finalised by the XOR; for a file without a tag, the recorded checksum covers
    // the audio alone.
    if (noText && (audioRegister ^ 0xFFFFFFFFu) == want)
        return true;

    TagRebuild tag;
    tag.texts = {record.Title(), record.Artist(), record.Album(), record.Year(), record.Comment()};
    bool rebuildable = true;
    // Only a track from 1 to 255 fits the single track byte. Any other text means the tag cannot
    // be rebuilt, because 0 marks "no track".
    if (!record.Track().empty()) {
        const std::optional<int32_t> track = ParseDecimalInt32(record.Track());
        if (track && *track >= 1 && *track <= 255)
            tag.track = *track;
        else
            rebuildable = false;
    }
    for (std::size_t i = 0; i < std::size(kTagLayout); ++i) {
        // With a track number the comment is limited to kTrackCommentWidth, since the track bytes
        // take the end of the comment field.
        const int width =
            kTagLayout[i].field == tfComment && tag.track != 0 ? kTrackCommentWidth : kTagLayout[i].width;
        if (tag.texts[i].size() > static_cast<std::size_t>(width))
            rebuildable = false;
    }
    if (record.GenreName().empty()) {
        // Every number without a name reads back as no name.
        for (int genre = static_cast<int>(GenreList().size()); genre <= NoGenre; ++genre)
            tag.genres.push_back(genre);
    } else if (const int genre = GenreNumberOf(record.GenreName()); genre >= 0) {
        tag.genres.push_back(genre);
    } else {
        rebuildable = false;
    }
    if (!rebuildable) {
        reason = CatalogUpdateReason::TagNotRebuilt;
        return std::nullopt;
    }
    // The tag's writer padded with spaces or with zero bytes; reading dropped either.
    for (const char pad : {' ', '\0'}) {
        for (const int genre : tag.genres) {
            const auto bytes = TagBytes(tag, genre, pad);
            if ((Crc32Update(audioRegister, bytes.data(), bytes.size()) ^ 0xFFFFFFFFu) == want)
                return true;
        }
    }
    // When nothing matched and a text holds ',', the record may not show the tag as it was, so the
    // answer is left open.
    const bool comma =
        std::any_of(tag.texts.begin(), tag.texts.end(),
                    [](std::string_view t) { return t.find(',') != std::string_view::npos; }) ||
        record.GenreName().find(',') != std::string_view::npos;
    if (comma) {
        reason = CatalogUpdateReason::CommaInTag;
        return std::nullopt;
    }
    return false;
}

// Computes the CRC-32 register over the file minus a trailing tag block, without the final XOR, so
// that AudioMatchesRecord can append candidate tags. reg is meaningful only when no error is
// returned.
std::error_code AudioCrcRegister(const fs::path& file, uint32_t& reg)
{
    std::error_code ec;
    auto stream = FileStream::Open(file, OpenMode::Read, ec);
    if (!stream)
        return ec;
    int64_t size = stream->Size();
    // A file shorter than a tag block is hashed whole.
    if (size >= TID3v1Tag::RecordSize) {
        char marker[3] = {};
        if (!stream->Seek(size - TID3v1Tag::RecordSize) || stream->Read(marker, 3) != 3)
            return stream->Error() ? stream->Error() : std::make_error_code(std::errc::io_error);
        // Only a block starting with "TAG" is cut off; any other tail counts as audio.
        if (std::memcmp(marker, "TAG", 3) == 0)
            size -= TID3v1Tag::RecordSize;
        // The marker read moved the position, so reading restarts from the beginning.
        stream->Seek(0);
    }
    std::vector<uint8_t> buffer(std::size_t{1} << 20);
    reg = 0xFFFFFFFF;
    // Reads in chunks of at most 1 MiB; a short read ends the loop with an error, not a partial
    // checksum.
    for (int64_t done = 0; done < size;) {
        const int64_t want = std::min<int64_t>(size - done, static_cast<int64_t>(buffer.size()));
        const int64_t got = stream->Read(buffer.data(), want);
        if (got != want)
            return stream->Error() ? stream->Error() : std::make_error_code(std::errc::io_error);
        reg = Crc32Update(reg, buffer.data(), static_cast<std::size_t>(got));
        done += got;
    }
    return {};
}

namespace {

// One record of the disk: its number in the catalog, its line and path. Small, since a disk may
// be the whole catalog; the other fields are split from the line when they are read.
struct LabelRecord {
    // The record's number in the table or file, which later selects the line CatalogUpdateEdit
    // replaces.
    std::size_t number = 0;
    std::string_view line;
    std::string_view path;

    // Splits the line again on every call; Classify calls it once per record and once more per
    // unpaired record.
    CatalogRecord Record() const { return CatalogRecord{SplitCatalogLine(line)}; }
};
using AudioCrcOf = std::function<std::optional<uint32_t>(const FoundFile&)>;

// The classification on the disk's records however they were read (a loaded table or the mapped
// file): the rows view the records' fields and found's lines.
CatalogUpdateReportView Classify(std::span<const LabelRecord> records, std::string_view label,
                                 std::string_view folderText, std::span<const FoundLine> found,
                                 const AudioCrcOf& audioCrc)
{
    // Rows for records come first, in record order, one per record; Added rows follow.
    CatalogUpdateReportView report;
    report.label = std::string(label);
    report.found = found.size();
    report.rows.reserve(records.size() + found.size());
    report.labelRecords = records.size();

    // Each found line is split once. foundPaths are views into those fields and serve as
    // MatchPaths' file paths, so folderText must be in the same catalog form.
    std::vector<CatalogFields> foundFields(found.size());
    std::vector<std::string_view> foundPaths(found.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
        foundFields[i] = SplitCatalogLine(found[i].line.text);
        foundPaths[i] = foundFields[i][static_cast<std::size_t>(CatalogField::Path)];
    }
    std::vector<std::string_view> recordPaths;
    recordPaths.reserve(records.size());
    for (const LabelRecord& r : records)
        recordPaths.push_back(r.path);
    const std::vector<std::optional<std::size_t>> matches = MatchPaths(recordPaths, folderText, foundPaths);

    // Marks files claimed by a path match or, later, by a move.
    std::vector<char> paired(found.size(), 0);
    // Because each record pushes exactly one row in order before any other row, a row index here
    // equals the record's index, which the lookup of records[index] below relies on.
    std::vector<std::size_t> unpairedRecords; // indexes into rows
    for (std::size_t r = 0; r < records.size(); ++r) {
        const CatalogRecord record = records[r].Record();
        CatalogUpdateRowView row;
        row.record = records[r].number;
        row.oldPath = record.Path();
        // A size text that cannot be parsed becomes -1, which CatalogUpdateDetail treats as
        // unknown.
        row.oldSize = SizeOf(record.SizeBytes()).value_or(-1);
        if (!matches[r]) {
            row.kind = CatalogUpdateClass::Removed;
            unpairedRecords.push_back(report.rows.size());
            report.rows.push_back(std::move(row));
            continue;
        }
        const std::size_t f = *matches[r];
        paired[f] = 1;
        const CatalogFields& now = foundFields[f];
        const auto field = [&now](CatalogField which) { return now[static_cast<std::size_t>(which)]; };
        row.newPath = field(CatalogField::Path);
        row.newSize = found[f].file.size;
        const bool sameSize = record.SizeBytes() == field(CatalogField::SizeBytes);
        const bool sameDate = record.FileDate() == field(CatalogField::FileDate);
        const bool sameCrc = record.Crc() == field(CatalogField::Crc);
        // Example: size and checksum equal but date different gives Kept with DateOnly and the new
        // line, so the edit still writes the new date. When both checksums are empty, sameCrc
        // holds, so only the size must agree.
        if (sameSize && (sameCrc || (record.Crc().empty() && sameDate))) {
            // Nothing recorded differs; without a recorded checksum, size and date are all there is.
            row.kind = CatalogUpdateClass::Kept;
            if (!sameDate) {
                row.reason = CatalogUpdateReason::DateOnly;
                row.newLine = found[f].line.text;
            }
        } else {
            // From here the file counts as changed, and its new line replaces the record.
            row.newLine = found[f].line.text;
            CatalogUpdateReason reason = CatalogUpdateReason::NoChecksum;
            std::optional<bool> sameAudio;
            // Audio is read only when there is a recorded checksum to compare. Without one the row
            // is CannotTell with NoChecksum.
            if (!record.Crc().empty()) {
                if (const std::optional<uint32_t> reg = audioCrc(found[f].file))
                    sameAudio = AudioMatchesRecord(record, *reg, reason);
                else
                    reason = CatalogUpdateReason::AudioUnreadable;
            }
            // No answer gives CannotTell; a match means only the tag changed; a definite mismatch
            // means the content changed.
            row.kind = !sameAudio   ? CatalogUpdateClass::CannotTell
                       : *sameAudio ? CatalogUpdateClass::TagEdited
                                    : CatalogUpdateClass::ContentChanged;
            row.reason = sameAudio ? CatalogUpdateReason::None : reason;
        }
        report.rows.push_back(std::move(row));
    }

    // A record without a file and a file without a record with the same checksum and size: moved.
    std::unordered_map<std::string, std::vector<std::size_t>> unpairedFound; // "crc;size" -> files
    // The key is "checksum;size", with the size as the file's byte count in decimal. Only unpaired
    // files with a checksum are candidates.
    for (std::size_t f = 0; f < found.size(); ++f) {
        if (!paired[f] && found[f].line.hasCrc)
            unpairedFound[std::string(foundFields[f][static_cast<std::size_t>(CatalogField::Crc)]) + ';' +
                          std::to_string(found[f].file.size)]
                .push_back(f);
    }
    // Reversed so that pop_back hands out candidates in walk order.
    for (auto& candidates : unpairedFound)
        std::reverse(candidates.second.begin(),
                     candidates.second.end()); // taken from the back, in walk order
    for (const std::size_t index : unpairedRecords) {
        if (unpairedFound.empty())
            break; // a disk's worth of removed records need not be looked up one by one
        CatalogUpdateRowView& row = report.rows[index];
        const CatalogRecord record = records[index].Record(); // the records' rows stand in record order
        if (record.Crc().empty())
            continue;
        // The record's side uses its SizeBytes text as stored, so it matches only when that text
        // is the plain decimal that std::to_string produces.
        const auto at = unpairedFound.find(std::string(record.Crc()) + ';' + std::string(record.SizeBytes()));
        if (at == unpairedFound.end() || at->second.empty())
            continue;
        const std::size_t f = at->second.back();
        at->second.pop_back();
        paired[f] = 1;
        row.kind = CatalogUpdateClass::Moved;
        row.newPath = foundFields[f][static_cast<std::size_t>(CatalogField::Path)];
        row.newSize = found[f].file.size;
        row.newLine = found[f].line.text;
    }
    // Files left unpaired become Added rows, in walk order, after all record rows.
    for (std::size_t f = 0; f < found.size(); ++f) {
        if (paired[f])
            continue;
        CatalogUpdateRowView row;
        row.kind = CatalogUpdateClass::Added;
        row.newPath = foundFields[f][static_cast<std::size_t>(CatalogField::Path)];
        row.newSize = found[f].file.size;
        row.newLine = found[f].line.text;
        report.rows.push_back(std::move(row));
    }
    // counts is indexed by the enum value of each row's kind.
    for (const CatalogUpdateRowView& row : report.rows)
        ++report.counts[static_cast<std::size_t>(row.kind)];
    return report;
}

} // namespace

// Classifies from an already loaded table. The rows view the table's buffer and found's lines, so
// both must stay unchanged while the view is used.
CatalogUpdateReportView ClassifyCatalogUpdate(const CatalogTable& table, std::string_view label,
                                              std::string_view folderText, std::span<const FoundLine> found,
                                              const AudioCrcOf& audioCrc)
{
    std::vector<LabelRecord> records;
    for (const std::size_t number : RecordsOfDisk(table, label))
        records.push_back({number, table.Line(number), table.Field(number, CatalogField::Path)});
    return Classify(records, label, folderText, found, audioCrc);
}

// The owning form: it copies the view only on Ready, before the view and its source go away.
CatalogUpdateScan ScanForCatalogUpdate(const fs::path& catalog, const CatalogUpdateOptions& options)
{
    CatalogUpdateReportView view;
    CatalogUpdateScan scan = ScanForCatalogUpdate(catalog, options, view);
    if (scan.status == CatalogUpdateStatus::Ready)
        scan.report = OwnedCatalogUpdateReport(view);
    return scan;
}

CatalogUpdateScan ScanForCatalogUpdate(const fs::path& catalog, const CatalogUpdateOptions& options,
                                       CatalogUpdateReportView& report)
{
    CatalogUpdateScan scan;
    // The label is turned into catalog text, so it compares byte for byte with the DiskLabel
    // fields.
    const std::string label = CatalogFieldText(options.label);
    scan.report.label = label;
    report = {};
    report.label = label;
    // Sets the status and error on scan and returns a copy for an early return.
    const auto stop = [&scan](CatalogUpdateStatus status, std::error_code error = {}) {
        scan.status = status;
        scan.error = error;
        return scan;
    };
    // The catalog is mapped, not loaded: the disk's records are views into it, so a report of a
    // large disk costs little more than listing the catalog. Stamped before it is read, as a load
    // does: a change meanwhile then refuses the apply.
    auto source = std::make_shared<CatalogUpdateSource>();
    // Stamped before the scan, so a change during reading is caught when the update is applied.
    const std::optional<CatalogFileStamp> stamp = GetCatalogFileStamp(catalog);
    std::vector<LabelRecord> records;
    // line and path view source->file, which report.source later keeps alive.
    const CatalogLoadResult load = ScanCatalogRecords(
        catalog, source->file, [&](std::size_t number, std::string_view line, const CatalogFields& fields) {
            if (fields[static_cast<std::size_t>(CatalogField::DiskLabel)] == label)
                records.push_back({number, line, fields[static_cast<std::size_t>(CatalogField::Path)]});
        });
    switch (load.status) {
    case CatalogLoadStatus::Loaded:
        break;
    case CatalogLoadStatus::Missing:
        return stop(CatalogUpdateStatus::CatalogMissing, load.error);
    case CatalogLoadStatus::Unreadable:
        return stop(CatalogUpdateStatus::CatalogUnreadable, load.error);
    case CatalogLoadStatus::NotCatalog:
        return stop(CatalogUpdateStatus::NotCatalog);
    }
    // A full load is spent only on this failure path, to offer a label that differs in case.
    if (records.empty()) {
        CatalogTable table;
        if (LoadCatalog(catalog, table).status == CatalogLoadStatus::Loaded)
            scan.sameButCase = LabelDifferingInCase(table, label);
        return stop(CatalogUpdateStatus::UnknownLabel);
    }

    std::error_code ec;
    const fs::path folder = fs::absolute(options.folder, ec).lexically_normal();
    // scan.file is set before the checks, so folder errors name the folder.
    scan.file = folder.string();
    if (ec)
        return stop(CatalogUpdateStatus::FolderUnreadable, ec);
    const fs::file_status folderStatus = fs::status(folder, ec);
    if (ec)
        return stop(CatalogUpdateStatus::FolderUnreadable, ec);
    if (!fs::is_directory(folderStatus))
        return stop(CatalogUpdateStatus::FolderUnreadable, std::make_error_code(std::errc::not_a_directory));
    std::string folderText = folder.string();
    // The size check keeps a root "/" intact.
    if (folderText.size() > 1 && folderText.back() == '/')
        folderText.pop_back(); // "dir/." normalises to "dir/"

    FileSearchOptions walk;
    walk.location = folderText;
    walk.mask = "*.mp3";
    walk.subfolders = options.subfolders;
    // Unreadable subfolders are counted, not fatal; their files are simply not found.
    walk.onUnreadableFolder = [&scan](const std::string&, std::error_code) { ++scan.unreadableFolders; };
    std::vector<FoundFile> files;
    if (FindFiles(
            walk,
            [&files](const FoundFile& file) {
                files.push_back(file);
                return true;
            },
            options.stop) == FileSearchEnd::Stopped)
        return stop(CatalogUpdateStatus::Stopped);

    // found lives in the shared source, so rows viewing its lines stay valid as long as the report
    // holds it.
    std::vector<FoundLine>& found = source->found;
    found.resize(files.size());
    bool failed = false;
    BuildCatalogLines(files, label,
                      [&](std::size_t index, const CatalogLine& line, const std::error_code& error) {
                          // The first error ends the building, and the failing file is remembered
                          // for the message.
                          if (error) {
                              scan.file = files[index].Path();
                              scan.error = error;
                              failed = true;
                              return false;
                          }
                          found[index].file = files[index];
                          found[index].line = line;
                          if (options.progress)
                              options.progress(index + 1, files.size());
                          // Returning false when a stop is requested ends the building early; the
                          // check after the call reports it as Stopped.
                          return !options.stop.stop_requested();
                      });
    // A read failure is reported before a stop, since it sets failed and ends the build first.
    if (failed)
        return stop(CatalogUpdateStatus::FileUnreadable, scan.error);
    if (options.stop.stop_requested())
        return stop(CatalogUpdateStatus::Stopped);

    // The folder is put in the form the catalog's Path fields use, so MatchPaths can key records
    // and files under it.
    const std::string folderPathText = CatalogFieldText(Utf8ToCp1250(LomitkoPryc(folderText)));
    // Any read error makes the audio unreadable for that file, and its row then becomes
    // CannotTell.
    report = Classify(records, label, folderPathText, found, [](const FoundFile& file) {
        uint32_t reg = 0;
        return AudioCrcRegister(file.Path(), reg) ? std::nullopt : std::optional<uint32_t>(reg);
    });
    report.catalog = catalog;
    report.loadedFrom = stamp;
    report.source = std::move(source);
    // A Ready scan names no file.
    scan.file.clear();
    return scan;
}

// Only rows that change a line are indexed: every row with a record except Kept rows without a new
// line. Added rows carry record 0 and are left out.
CatalogEdit CatalogUpdateEdit(std::string_view data, const CatalogUpdateReport& report)
{
    std::unordered_map<std::size_t, const CatalogUpdateRow*> byRecord;
    for (const CatalogUpdateRow& row : report.rows)
        if (row.record != 0 && (row.kind != CatalogUpdateClass::Kept || !row.newLine.empty()))
            byRecord.emplace(row.record, &row);

    CatalogEdit edit;
    edit.text.reserve(data.size() + 4096);
    // Inserted positions are line indexes in the new text, counted by put.
    std::size_t written = 0; // lines in the new text, the header included
    const auto put = [&](std::string_view line) {
        edit.text.append(line);
        edit.text.append(kCatalogLineEnd);
        ++written;
    };
    CatalogLineReader reader(data);
    std::string_view line;
    // Index 0 is the header and is never replaced; index n is record n.
    for (std::size_t index = 0; reader.Next(line); ++index) {
        const auto at = index == 0 ? byRecord.end() : byRecord.find(index);
        if (at == byRecord.end()) {
            put(line);
            continue;
        }
        // Each touched line is recorded with its old index. Any kind except Removed puts the new
        // line in its place, keeping file order.
        edit.removed.push_back({index, std::string(line)});
        if (at->second->kind != CatalogUpdateClass::Removed) {
            edit.inserted.push_back({written, at->second->newLine});
            put(at->second->newLine);
        }
    }
    // Added lines go after all existing lines, in report order.
    for (const CatalogUpdateRow& row : report.rows) {
        if (row.kind == CatalogUpdateClass::Added) {
            edit.inserted.push_back({written, row.newLine});
            put(row.newLine);
        }
    }
    // Everything from the first '\x1A' byte on is carried over unchanged after the added lines.
    if (const std::size_t end = data.find('\x1A'); end != std::string_view::npos)
        edit.text.append(data.substr(end));
    return edit;
}

CatalogDeleteResult ApplyCatalogUpdate(const CatalogUpdateReport& report, const CatalogDeleteJournal& journal)
{
    // No change means no write; Deleted is returned with nothing removed.
    if (!report.HasChanges()) {
        CatalogDeleteResult nothing;
        nothing.status = CatalogDeleteStatus::Deleted;
        return nothing;
    }
    // The highest record number the report touches; the editor refuses when the file no longer has
    // it.
    std::size_t highest = 0;
    for (const CatalogUpdateRow& row : report.rows)
        highest = std::max(highest, row.record);
    const CatalogEditor editor = [&](std::string_view data, std::size_t lines, CatalogEdit& edit,
                                     CatalogDeleteResult& result) {
        // lines includes the header, so records run from 1 to lines - 1. With 11 lines, record 10
        // passes and record 11 is refused.
        if (highest >= lines) {
            result.unknownRecord = highest;
            return CatalogDeleteStatus::UnknownRecord;
        }
        edit = CatalogUpdateEdit(data, report);
        result.removed = report.Count(CatalogUpdateClass::Removed);
        // Moved and changed rows replace lines in place. With 10 records, 2 removed and 3 added,
        // 11 remain.
        result.remaining = lines - 1 - result.removed + report.Count(CatalogUpdateClass::Added);
        return CatalogDeleteStatus::Deleted;
    };
    CatalogDeleter deleter(report.catalog);
    // The deleter receives report.loadedFrom, the stamp taken before the scan, together with the
    // journal.
    return deleter.Edit(editor, report.loadedFrom, journal, "catalog update");
}

} // namespace korvan
