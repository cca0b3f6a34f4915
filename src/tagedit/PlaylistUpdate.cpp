/*
 * Rewrites playlists so that their entries follow files a rename or replace plan renamed. The
 * plan's old and new paths are normalized, and every playlist in the folder of an old file is read
 * and its entries resolved with IntendedPath. Each entry that names a renamed file has just its
 * own bytes replaced by the new name, in the entry's form, while all other bytes stay. These
 * planned updates feed both the preview rows and the run. The run writes each writable playlist
 * through a replacing file under a run journal and records every failure.
 */
#include "tagedit/PlaylistUpdate.h"

#include "shell/FileAttributes.h"
#include "shell/ReplaceFile.h"
#include "shell/TextHelpers.h"
#include "shell/Utf8.h"
#include "tagedit/PlaylistCheck.h"
#include "tagedit/PlaylistRead.h"
#include "tagedit/RenameFromTags.h"
#include "tagedit/ReplacePlan.h"
#include "tagedit/RunJournal.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>

namespace korvan {

namespace {

namespace fs = std::filesystem;

// Absolute, with "." and ".." collapsed by text, so rename paths compare in the same form as the
// paths IntendedPath gives.
fs::path Normal(const fs::path& path)
{
    std::error_code ec;
    return fs::absolute(path, ec).lexically_normal();
}

bool IsPlaylistName(const std::string& name)
{
    std::string lower;
    for (const char c : name)
        lower += LowerAscii(c);
    for (const std::string_view extension : {".m3u", ".m3u8", ".pls"})
        if (lower.size() > extension.size() && lower.ends_with(extension))
            return true;
    return false;
}

std::vector<fs::path> PlaylistsOf(const fs::path& folder)
{
    std::vector<fs::path> found;
    std::error_code ec;
    // Lists only this folder, not its subfolders; the first listing error ends the loop with what
    // was found so far.
    for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code typeError;
        // is_regular_file follows symbolic links, so a link to a playlist counts; an error reading
        // the type just leaves the entry out.
        if (IsPlaylistName(it->path().filename().string()) && it->is_regular_file(typeError))
            found.push_back(it->path());
    }
    // Sorted, so plans and previews come out in the same order on every run.
    std::sort(found.begin(), found.end());
    return found;
}

// The entry with its last path segment (the file's name) replaced by newName, in the entry's form.
std::string RenamedEntry(const PlaylistEntry& entry, PlaylistKind kind, const std::string& newName)
{
    const std::string& text = entry.text;
    if (HasUriScheme(text) || text.starts_with("file:") || text.starts_with("FILE:")) {
        // The name is the last segment before any query or fragment; find gives npos for an absent
        // character, so min picks the first one present.
        const size_t end = std::min(text.find('?'), text.find('#'));
        const size_t slash = text.rfind('/', end == std::string::npos ? std::string::npos : end);
        const std::string tail = end == std::string::npos ? std::string() : text.substr(end);
        return text.substr(0, slash + 1) + FileUri(newName).substr(7) + tail;
    }
    const size_t slash = text.rfind('/');
    // The folder part stays as written: "../Music/old.mp3" becomes "../Music/new.mp3", with the
    // name unencoded, since plain paths are not decoded.
    if (slash != std::string::npos)
        return text.substr(0, slash + 1) + newName;
    // A bare name: "./" keeps a name starting with "#" from becoming a comment.
    return kind == PlaylistKind::M3u && newName.starts_with('#') ? "./" + newName : newName;
}

// The line around offset: [start, end) without its line end.
void LineAround(std::string_view bytes, size_t offset, size_t& start, size_t& end)
{
    // Walks both ways to the nearest CR or LF, the same line ends SplitLines uses.
    start = offset;
    while (start > 0 && bytes[start - 1] != '\n' && bytes[start - 1] != '\r')
        --start;
    end = offset;
    while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r')
        ++end;
}

// The update of one playlist, or nothing when it names no renamed file.
bool PlanOne(const fs::path& playlist, const std::map<fs::path, fs::path>& renamed,
             PlaylistFileUpdate& update)
{
    std::string bytes;
    if (const std::error_code ec = ReadPlaylistFile(playlist, bytes)) {
        // It may name a renamed file: said, so nobody trusts it blindly afterwards.
        update.path = playlist;
        update.cannotUpdate = ec;
        // Returning true puts the unreadable playlist in the plan, so both the preview and the run
        // report it.
        return true;
    }
    const PlaylistKind kind = PlaylistKindOf(playlist, bytes);
    const PlaylistContents contents = ReadPlaylistText(bytes, kind);
    // Folders come from Normal, so this folder is absolute and entry paths match the absolute keys
    // of renamed.
    const fs::path folder = playlist.parent_path();

    struct Splice {
        size_t line;
        size_t offset;
        size_t length;
        std::string text;
    };
    std::vector<Splice> splices;
    for (const PlaylistEntry& entry : contents.entries) {
        std::string path;
        // Comment lines, remote URLs and bad URIs name no path and are never rewritten.
        if (!IntendedPath(entry, folder, path))
            continue;
        const auto found = renamed.find(fs::path(path).lexically_normal());
        if (found == renamed.end())
            continue;
        PlaylistEntry changed = entry;
        changed.text = RenamedEntry(entry, kind, found->second.filename().string());
        std::string newPath;
        // An entry whose rewritten form would not name the new file is left as it was.
        if (!IntendedPath(changed, folder, newPath) || fs::path(newPath).lexically_normal() != found->second)
            continue;
        // length is the old text's size, so the splice replaces exactly the entry's bytes and
        // nothing around them.
        splices.push_back({entry.line, entry.offset, entry.text.size(), changed.text});
    }
    if (splices.empty())
        return false;

    update.path = playlist;
    // The update starts from the whole file, so line ends, BOM and untouched lines are kept byte
    // for byte.
    update.newBytes = bytes;
    // Back to front, so the offsets still ahead stay valid.
    for (auto it = splices.rbegin(); it != splices.rend(); ++it) {
        size_t start = 0;
        size_t end = 0;
        LineAround(bytes, it->offset, start, end);
        // With entries at offsets 10 and 40, replacing at 40 first leaves offset 10 still pointing
        // at its entry.
        update.newBytes.replace(it->offset, it->length, it->text);
        PlaylistLineChange change;
        // The preview line comes from the original bytes, and the same splice is applied at the
        // offset measured from the line's start.
        change.before = bytes.substr(start, end - start);
        change.after = change.before;
        change.after.replace(it->offset - start, it->length, it->text);
        change.line = it->line;
        // Inserting at the front while walking backwards leaves the changes in file order.
        update.changes.insert(update.changes.begin(), std::move(change));
    }
    // Writability is checked last: a playlist that cannot be written stays in the plan with
    // cannotUpdate set and its changes still listed.
    update.cannotUpdate = CheckWritableFile(playlist);
    return true;
}

template <typename Plan> std::vector<PlaylistRename> RenamesOf(const Plan& plan, bool done)
{
    std::vector<PlaylistRename> renames;
    for (const auto& entry : plan.entries) {
        // With done, only entries actually renamed count; otherwise the planned ones without a
        // naming problem. An unchanged name is no rename.
        const bool made = done ? entry.done : entry.problem == NameProblem::None;
        if (made && entry.newName != entry.oldName)
            renames.push_back({entry.OldPath(), entry.NewPath()});
    }
    return renames;
}

} // namespace

std::vector<PlaylistRename> PlaylistRenamesOf(const RenamePlan& plan, bool done)
{
    return RenamesOf(plan, done);
}

std::vector<PlaylistRename> PlaylistRenamesOf(const ReplacePlan& plan, bool done)
{
    // A replace plan moves files only when it works on names; otherwise there is nothing to
    // follow.
    if (!plan.options.inNames)
        return {};
    return RenamesOf(plan, done);
}

std::vector<PlaylistFileUpdate> PlanPlaylistUpdates(const std::vector<PlaylistRename>& renames)
{
    std::map<fs::path, fs::path> renamed;
    std::set<fs::path> folders;
    for (const PlaylistRename& rename : renames) {
        const fs::path from = Normal(rename.from);
        const fs::path to = Normal(rename.to);
        // A rename to the same normalized path changes nothing and is dropped.
        if (from == to)
            continue;
        // emplace keeps the first target when the same file appears twice.
        renamed.emplace(from, to);
        // Only folders that held a renamed file are searched, so a playlist elsewhere naming the
        // file is left as it is.
        folders.insert(from.parent_path());
    }
    std::vector<PlaylistFileUpdate> updates;
    for (const fs::path& folder : folders)
        for (const fs::path& playlist : PlaylistsOf(folder)) {
            PlaylistFileUpdate update;
            if (PlanOne(playlist, renamed, update))
                updates.push_back(std::move(update));
        }
    return updates;
}

std::vector<PreviewRow> PlaylistPreviewRows(const std::vector<PlaylistFileUpdate>& updates)
{
    std::vector<PreviewRow> rows;
    for (const PlaylistFileUpdate& update : updates) {
        // Names pass through ToValidUtf8 because file names and playlist lines may hold any bytes.
        PreviewRow title = MakeTextRow("Playlist " + ToValidUtf8(update.path.filename().string()), "", "");
        if (update.cannotUpdate)
            title.reason = "Playlist nelze upravit (" + update.cannotUpdate.message() + "), zůstane, jak je.";
        rows.push_back(std::move(title));
        for (const PlaylistLineChange& change : update.changes)
            rows.push_back(MakeTextRow(ToValidUtf8(change.before), "=>", ToValidUtf8(change.after)));
        // An empty row separates one playlist from the next.
        rows.push_back(MakeTextRow("", "", ""));
    }
    return rows;
}

PlaylistUpdateReport UpdatePlaylistsAfterRenames(const std::vector<PlaylistRename>& renames,
                                                 const BatchRunOptions& run)
{
    PlaylistUpdateReport report;
    const std::vector<PlaylistFileUpdate> updates = PlanPlaylistUpdates(renames);
    std::vector<const PlaylistFileUpdate*> writable;
    for (const PlaylistFileUpdate& update : updates) {
        // Playlists already known not to be updatable fail up front and stay out of the journal.
        if (update.cannotUpdate)
            report.failed.push_back({update.path, update.cannotUpdate});
        else
            writable.push_back(&update);
    }
    // With nothing to write, no journal is started.
    if (writable.empty())
        return report;
    RunJournal journal(run, "update playlists");
    std::vector<JournalPlannedFile> planned;
    for (const PlaylistFileUpdate* update : writable)
        planned.push_back({update->path, JournalChange::Whole, {}});
    std::error_code journalError = journal.Begin(std::move(planned));
    // Separates this run's failures, passed to End, from those found while planning.
    const std::size_t failedBefore = report.failed.size();
    std::size_t untouched = 0; // the first playlist the run has not tried
    for (size_t i = 0; i < writable.size() && !journalError; ++i) {
        const fs::path& path = writable[i]->path;
        bool touch = true;
        // The journal may decline this file; that case is reported as a missing file.
        if ((journalError = journal.BeforeTouch(i, touch)))
            break;
        // Set once BeforeTouch succeeds, so a playlist whose AfterTouch fails counts as done, not
        // as untried.
        untouched = i + 1;
        std::error_code ec;
        if (!touch) {
            ec = std::make_error_code(std::errc::no_such_file_or_directory);
        } else {
            std::unique_ptr<ReplacingFile> file = ReplacingFile::Create(path, ec);
            if (file) {
                file->Write(writable[i]->newBytes);
                ec = file->Commit();
            }
        }
        // A failed create or commit is recorded and the loop moves on to the next playlist.
        if (ec) {
            report.failed.push_back({path, ec});
            continue;
        }
        ++report.done;
        // A journal failure after a write stops the run.
        if ((journalError = journal.AfterTouch(i, path)))
            break;
    }
    if (journalError) {
        // Nothing unrecorded is touched: the playlists not reached stay as they are.
        for (size_t j = untouched; j < writable.size(); ++j)
            report.failed.push_back({writable[j]->path, journalError});
    }
    // End learns whether the journal failed, how many playlists were written and how many failed
    // in this run.
    journal.End(static_cast<bool>(journalError), static_cast<std::size_t>(report.done),
                report.failed.size() - failedBefore);
    return report;
}

} // namespace korvan
