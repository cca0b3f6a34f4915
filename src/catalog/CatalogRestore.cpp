#include "catalog/CatalogRestore.h"

#include "catalog/CatalogFormat.h"
#include "catalog/CatalogLock.h"
#include "shell/Posix.h"
#include "shell/ReplaceFile.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace korvan {

namespace fs = std::filesystem;

namespace {

// The catalog as it stands, and what a restore would make of it.
struct Decision {
    CatalogRestoreStatus status = CatalogRestoreStatus::ChangedSince;
    std::string text;                            // the new catalog (Restore, AppendAtEnd)
    std::vector<JournalCatalogLine> nowInserted; // the lines put in, at their new numbers
};

Decision Decide(const std::string& data, const JournalCatalogChange& change)
{
    Decision decision;
    const std::string hash = JournalContentHash(data);
    const bool asLeft = data.size() == change.sizeAfter && hash == change.hashAfter;
    if (!asLeft && data.size() == change.sizeBefore && hash == change.hashBefore) {
        decision.status = CatalogRestoreStatus::Unchanged;
        return decision;
    }
    const std::size_t end = std::min(data.find('\x1A'), data.size());
    const std::string_view trailer = std::string_view(data).substr(end);
    // Appenders add their lines before the 0x1A, so a catalog with only records added since
    // holds the rewritten catalog's lines first, whole, with the same trailer.
    bool appendedSince = false;
    std::size_t keptEnd = end;
    if (!asLeft && change.inserted.empty() && change.sizeAfter >= trailer.size()) {
        keptEnd = change.sizeAfter - trailer.size();
        appendedSince =
            keptEnd < end && keptEnd >= 2 && data.compare(keptEnd - 2, 2, "\r\n") == 0 &&
            JournalContentHash(data.substr(0, keptEnd) + std::string(trailer)) == change.hashAfter;
    }
    if (!asLeft && !appendedSince)
        return decision;

    std::vector<std::string> lines;
    CatalogLineReader reader(std::string_view(data).substr(0, end));
    for (std::string_view line; reader.Next(line);)
        lines.emplace_back(line);

    if (asLeft) {
        // Lines an undo put in go out (from the last), then removed lines go back (from the first),
        // each at its number in the catalog it was counted in.
        std::vector<JournalCatalogLine> out = change.inserted;
        std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.number > b.number; });
        for (const JournalCatalogLine& line : out) {
            if (line.number >= lines.size() || lines[line.number] != line.bytes)
                return decision;
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(line.number));
        }
        std::vector<JournalCatalogLine> in = change.removed;
        std::sort(in.begin(), in.end(), [](const auto& a, const auto& b) { return a.number < b.number; });
        for (const JournalCatalogLine& line : in) {
            if (line.number > lines.size())
                return decision;
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(line.number), line.bytes);
        }
        decision.nowInserted = std::move(in);
        decision.status = CatalogRestoreStatus::Restore;
    } else {
        std::vector<JournalCatalogLine> in = change.removed;
        std::sort(in.begin(), in.end(), [](const auto& a, const auto& b) { return a.number < b.number; });
        for (JournalCatalogLine& line : in) {
            line.number = lines.size();
            lines.push_back(line.bytes);
        }
        decision.nowInserted = std::move(in);
        decision.status = CatalogRestoreStatus::AppendAtEnd;
    }
    for (const std::string& line : lines) {
        decision.text += line;
        decision.text += kCatalogLineEnd;
    }
    decision.text += trailer;
    return decision;
}

} // namespace

CatalogRestoreStatus CheckCatalogRestore(const JournalCatalogChange& change, std::error_code& error)
{
    error.clear();
    const fs::path path(change.catalog);
    std::error_code exists;
    if (!fs::exists(path, exists))
        return CatalogRestoreStatus::Missing;
    CatalogLock lock(path, false, error);
    std::string data;
    if (!lock.Locked() || (error = ReadToEnd(lock.Descriptor(), data)))
        return CatalogRestoreStatus::Failed;
    return Decide(data, change).status;
}

CatalogRestoreResult
RestoreCatalogChange(const JournalCatalogChange& change,
                     const std::function<std::error_code(const JournalCatalogChange&)>& record)
{
    CatalogRestoreResult result;
    const fs::path path(change.catalog);
    std::error_code exists;
    if (!fs::exists(path, exists)) {
        result.status = CatalogRestoreStatus::Missing;
        return result;
    }
    if ((result.error = MayWriteCatalog(path, CatalogWrite::Rewrite)))
        return result;
    // Held from the read to the rename, as a delete holds it: no append can slip in between.
    CatalogLock lock(path, false, result.error);
    std::string data;
    if (!lock.Locked() || (result.error = ReadToEnd(lock.Descriptor(), data)))
        return result;
    Decision decision = Decide(data, change);
    result.status = decision.status;
    if (decision.status != CatalogRestoreStatus::Restore &&
        decision.status != CatalogRestoreStatus::AppendAtEnd)
        return result;

    result.reverse.catalog = change.catalog;
    result.reverse.removed = change.inserted;
    result.reverse.inserted = decision.nowInserted;
    result.reverse.sizeBefore = data.size();
    result.reverse.hashBefore = JournalContentHash(data);
    if (record && (result.error = record(result.reverse))) {
        result.status = CatalogRestoreStatus::Failed;
        return result;
    }
    std::unique_ptr<ReplacingFile> file = ReplacingFile::Create(path, result.error);
    if (file) {
        file->Write(decision.text);
        result.error = file->Commit();
    }
    if (result.error) {
        result.status = CatalogRestoreStatus::Failed;
        return result;
    }
    result.reverse.sizeAfter = decision.text.size();
    result.reverse.hashAfter = JournalContentHash(decision.text);
    if (record)
        (void)record(result.reverse); // the catalog is restored; a lost second line only costs the undo of it
    return result;
}

} // namespace korvan
