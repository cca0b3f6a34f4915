/*
 * Merges two catalog texts and writes the result. MergeCatalogs reads and checks both files and
 * refuses an output that is either input. It then calls MergeCatalogTexts, which splits both texts
 * into lines and applies the renames to B. It compares each shared label's distinct record set
 * and, when none differs, emits A's header, then A's and B's data lines with repeats dropped. The
 * string_view records and the seen set point into the line vectors, so those vectors must not
 * change while the views are in use.
 */
#include "catalog/CatalogMerge.h"

#include "catalog/CatalogFormat.h"
#include "catalog/CatalogLine.h"
#include "catalog/CatalogLoader.h"
#include "shell/Cp1250.h"
#include "shell/FileAttributes.h"
#include "shell/ReplaceFile.h"

#include <algorithm>
#include <map>
#include <unordered_set>

namespace korvan {

namespace fs = std::filesystem;

namespace {

// The lines of a catalog text, header first; false when some line is no catalog line or there is none.
bool LinesOf(std::string_view data, std::vector<std::string>& lines)
{
    CatalogLineReader reader(data);
    for (std::string_view line; reader.Next(line);) {
        if (!IsCatalogLine(line))
            return false;
        lines.emplace_back(line);
    }
    // A text with no lines at all fails too, so an empty file is never a catalog.
    return !lines.empty();
}

std::string_view LabelOf(std::string_view line)
{
    return SplitCatalogLine(line)[static_cast<std::size_t>(CatalogField::DiskLabel)];
}

// The line with its label field replaced; every other byte stays.
std::string WithLabel(std::string_view line, std::string_view label)
{
    // Example: "a;L;5" with label "X" gives start 2 and end 3, which builds "a;" + "X" + ";5".
    const std::size_t start = line.find(';') + 1;
    const std::size_t end = line.find(';', start);
    std::string out(line.substr(0, start));
    out += label;
    out += line.substr(end);
    return out;
}

// Every label's distinct lines, sorted, for telling whether both catalogs hold the same records.
std::map<std::string, std::vector<std::string_view>, std::less<>>
RecordsByLabel(const std::vector<std::string>& lines)
{
    std::map<std::string, std::vector<std::string_view>, std::less<>> byLabel;
    // Index 0 is the header, so it never joins a label group.
    for (std::size_t i = 1; i < lines.size(); ++i)
        byLabel[std::string(LabelOf(lines[i]))].push_back(lines[i]);
    for (auto& [label, records] : byLabel) {
        std::sort(records.begin(), records.end());
        // Repeats within one catalog are removed, so they alone cannot make two label groups
        // differ.
        records.erase(std::unique(records.begin(), records.end()), records.end());
    }
    return byLabel;
}

std::optional<FileStatus> StatusOf(const fs::path& path)
{
    FileStatus status;
    if (GetFileStatus(path, status))
        return std::nullopt;
    return status;
}

} // namespace

bool ParseLabelRename(std::string_view text, CatalogLabelRename& rename)
{
    const std::size_t equals = text.find('=');
    // Only the first "=" splits, so "A=B=C" renames "A" to "B=C". Both "=X" and "X=" are refused.
    if (equals == std::string_view::npos || equals == 0 || equals + 1 == text.size())
        return false;
    // Both sides are converted and cleaned the way stored label text is, so they compare byte for
    // byte with record labels.
    rename.from = CatalogFieldText(Utf8ToCp1250(text.substr(0, equals)));
    rename.to = CatalogFieldText(Utf8ToCp1250(text.substr(equals + 1)));
    return true;
}

CatalogMergeStatus MergeCatalogTexts(std::string_view a, std::string_view b,
                                     const std::vector<CatalogLabelRename>& renames, std::string& out,
                                     CatalogMergeResult& result)
{
    std::vector<std::string> linesA;
    std::vector<std::string> linesB;
    if (!LinesOf(a, linesA) || !LinesOf(b, linesB))
        return result.status = CatalogMergeStatus::NotCatalog;

    // Renames run in order over lines already renamed. A later rename can therefore match a label
    // that an earlier one produced, and it fails if an earlier rename moved its label away.
    for (const CatalogLabelRename& rename : renames) {
        bool used = false;
        for (std::size_t i = 1; i < linesB.size(); ++i) {
            if (LabelOf(linesB[i]) == rename.from) {
                linesB[i] = WithLabel(linesB[i], rename.to);
                used = true;
            }
        }
        if (!used) {
            result.label = rename.from;
            return result.status = CatalogMergeStatus::UnknownRename;
        }
    }

    const auto byLabelA = RecordsByLabel(linesA);
    const auto byLabelB = RecordsByLabel(linesB);
    // Named in the order the first catalog holds its lines, so the message is the same every run.
    for (std::size_t i = 1; i < linesA.size(); ++i) {
        const std::string_view label = LabelOf(linesA[i]);
        const auto inB = byLabelB.find(label);
        // The lookup in A always succeeds, because the label came from A's own lines. Whole sorted
        // record lists are compared, so a single extra or different record is a conflict.
        if (inB != byLabelB.end() && inB->second != byLabelA.find(label)->second) {
            result.label = std::string(label);
            return result.status = CatalogMergeStatus::LabelConflict;
        }
    }

    out.clear();
    out.reserve(a.size() + b.size());
    // B's header is not written; only A's heads the result.
    out += linesA.front();
    out += kCatalogLineEnd;
    std::unordered_set<std::string_view> seen;
    seen.reserve(linesA.size() + linesB.size());
    const auto take = [&](const std::vector<std::string>& lines, std::size_t& taken) {
        for (std::size_t i = 1; i < lines.size(); ++i) {
            // Example: a line that stands twice in A and once in B is written once, giving fromA 1
            // and dropped 2.
            if (!seen.insert(lines[i]).second) {
                ++result.dropped;
                continue;
            }
            out += lines[i];
            out += kCatalogLineEnd;
            ++taken;
        }
    };
    take(linesA, result.fromA);
    take(linesB, result.fromB);
    return result.status = CatalogMergeStatus::Merged;
}

CatalogMergeResult MergeCatalogs(const fs::path& a, const fs::path& b, const fs::path& output,
                                 const std::vector<CatalogLabelRename>& renames)
{
    CatalogMergeResult result;
    const auto fail = [&result](CatalogMergeStatus status, const fs::path& which,
                                std::error_code error = {}) {
        result.status = status;
        result.which = which;
        result.error = error;
        return result;
    };
    std::string dataA;
    std::string dataB;
    // The inputs are checked in turn, so a failure of A is reported before B is read.
    for (const auto& [path, data] : {std::pair{&a, &dataA}, std::pair{&b, &dataB}}) {
        std::error_code ec;
        if (!fs::exists(*path, ec))
            return fail(CatalogMergeStatus::Missing, *path);
        if ((ec = ReadWholeFile(*path, *data)))
            return fail(CatalogMergeStatus::Unreadable, *path, ec);
        if (!IsCatalogText(*data))
            return fail(CatalogMergeStatus::NotCatalog, *path);
    }
    // The same file under any name or link: writing it would lose an input.
    if (const std::optional<FileStatus> out = StatusOf(output)) {
        for (const fs::path* input : {&a, &b}) {
            const std::optional<FileStatus> in = StatusOf(*input);
            // An input whose status cannot be read is skipped in this test.
            if (in && SameFile(*in, *out))
                return fail(CatalogMergeStatus::SameFile, output);
        }
    }
    std::string text;
    // MergeCatalogTexts sets status and label in result itself, so the result is returned as it
    // stands, with which left empty.
    if (MergeCatalogTexts(dataA, dataB, renames, text, result) != CatalogMergeStatus::Merged)
        return result;
    std::error_code ec;
    // ec ends up holding either Create's failure or Commit's result.
    std::unique_ptr<ReplacingFile> file = ReplacingFile::Create(output, ec);
    if (file) {
        file->Write(text);
        ec = file->Commit();
    }
    if (ec)
        return fail(CatalogMergeStatus::WriteFailed, output, ec);
    return result;
}

} // namespace korvan
