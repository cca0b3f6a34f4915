// tag from-v2: the ID3v1 fields filled from each file's ID3v2 tag.
#include "cli/CliTexts.h"
#include "cli/Commands.h"
#include "cli/FieldFit.h"
#include "cli/FileArguments.h"
#include "cli/JsonText.h"
#include "cli/TerminalProgress.h"
#include "cli/TextEscape.h"

#include "formats/AudioInfo.h"
#include "shell/Cp1250.h"
#include "tagedit/FromV2.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace korvan::cli {

namespace {

// Prefix of every message this command writes, matching the subcommand path under which
// AddTagFromV2Command registers it.
constexpr const char* kCommand = "tag from-v2";

// Filled by the CLI11 options in AddTagFromV2Command and read once by RunFromV2 when the
// subcommand runs.
struct FromV2Options {
    // The default names all seven fields, so leaving out --fields fills every one.
    std::string fields = "title,artist,album,year,comment,track,genre";
    bool dryRun = false;
    bool json = false;
    bool makeWritable = false;
    bool noJournal = false;
    FileListOptions fileList;
};

// Display text of one field: a field TextOf returns text for is converted from Windows-1250 to
// UTF-8; the track is "-" when NoTrack is set, else its number; the genre is "Name (n)", or the
// bare number when GenreNameOf has no name for it; any other field gives an empty string.
std::string FieldValue(const TID3v1Tag& tag, int field)
{
    if (const std::string* text = tag.TextOf(field))
        return Cp1250ToUtf8(*text);
    if (field == kShadowTrack)
        return tag.NoTrack ? std::string("-") : std::to_string(tag.Track);
    if (field != kShadowGenre)
        return {};
    const std::string_view name = GenreNameOf(tag.Genre);
    return name.empty() ? std::to_string(tag.Genre)
                        : std::string(name) + " (" + std::to_string(tag.Genre) + ")";
}

// "write", "keep" (the ID3v1 tag already holds the values), "no_id3v2", "unreadable".
const char* ActionOf(const FromV2Entry& entry)
{
    // A read error is checked first, so an unreadable file is never reported as no_id3v2.
    if (entry.readError)
        return "unreadable";
    if (!entry.hasV2)
        return "no_id3v2";
    return entry.Writes() ? "write" : "keep";
}

void PrintText(const FromV2Plan& plan, CliContext& ctx)
{
    for (const FromV2Entry& entry : plan.entries) {
        ctx.out << EscapeControls(entry.path.string()) << '\n';
        // A file with nothing to write gets one parenthesised reason line, chosen in the same
        // order as ActionOf.
        if (!entry.Writes()) {
            ctx.out << "  ("
                    << (entry.readError ? "cannot be read"
                        : !entry.hasV2  ? "no ID3v2 tag, left as it is"
                                        : "the ID3v1 tag already holds these values")
                    << ")\n";
            continue;
        }
        for (const int field : plan.fields) {
            // Without an old ID3v1 tag every chosen field is listed with an empty before value;
            // with one, fields whose display text stays the same are left out.
            const std::string before = entry.old.HasTag ? FieldValue(entry.old, field) : std::string();
            const std::string after = FieldValue(entry.values, field);
            if (entry.old.HasTag && before == after)
                continue;
            ctx.out << "  " << Id3v2FieldName(field) << ": " << EscapeControls(before) << " => "
                    << EscapeControls(after) << '\n';
        }
    }
}

// One JSON object per file: path, action, the new values of the chosen fields, the fields cut or
// with letters replaced; after a run also result (written or not_written, with problem and reason
// for a skipped file).
void PrintJson(const FromV2Plan& plan, const BatchReport* report, CliContext& ctx)
{
    for (const FromV2Entry& entry : plan.entries) {
        nlohmann::ordered_json row;
        PutPath(row, "path", entry.path.string());
        row["action"] = ActionOf(entry);
        // Built as an explicit object so that an empty field list still gives {} rather than null.
        nlohmann::ordered_json values = nlohmann::ordered_json::object();
        for (const int field : plan.fields) {
            const std::string name(Id3v2FieldName(field));
            // JSON carries track and genre as numbers (track null when NoTrack is set), not the
            // display text FieldValue makes for the text listing.
            if (field == kShadowTrack)
                values[name] = entry.values.NoTrack ? nlohmann::ordered_json()
                                                    : nlohmann::ordered_json(entry.values.Track);
            else if (field == kShadowGenre)
                values[name] = entry.values.Genre;
            else
                values[name] = FieldValue(entry.values, field);
        }
        // "tag" is null for an unreadable file or one without ID3v2; a "keep" file still shows the
        // values its ID3v1 tag already holds.
        row["tag"] = entry.Writes() || (entry.hasV2 && !entry.readError) ? values : nlohmann::ordered_json();
        PutFitLists(row, entry.notes);
        // "result" appears only after a real run (report is null on a dry run) and only for files
        // that were to be written.
        if (report && entry.Writes()) {
            row["result"] = entry.done ? "written" : kNotWrittenCode;
            // A file in the report's failed list also gets its skip problem and reason.
            if (std::find(report->failed.begin(), report->failed.end(), entry.path) != report->failed.end())
                PutSkipProblem(row, entry.path);
        }
        ctx.out << JsonLine(row) << '\n';
    }
}

int RunFromV2(const FromV2Options& o, CliContext& ctx)
{
    std::vector<int> fields;
    std::string unknown;
    // On failure unknown holds the rejected name, or is empty when the list named no field, which
    // picks the message; either way it is a usage error.
    if (!ParseFromV2Fields(o.fields, fields, unknown)) {
        Complain(ctx) << kCommand
                      << ": --fields: " << (unknown.empty() ? "no field given" : "no such field: " + unknown)
                      << " (title,artist,album,year,comment,track,genre)\n";
        return kExitUsage;
    }
    const std::optional<GatheredFiles> gathered = GatherFiles(ctx, kCommand, o.fileList);
    if (!gathered)
        return kExitUsage;
    // Counts every problem that makes the exit status 1; it starts with the files GatherFiles
    // could not gather.
    int failed = gathered->failed;
    std::vector<BatchFile> files;
    for (const std::string& file : RegularFileArguments(ctx, kCommand, gathered->files, failed))
        files.push_back({file, true});

    // The same progress display and run options serve both the planning pass and the writing pass,
    // and the same working object is handed to both.
    TerminalProgress progress{ctx};
    const BatchRunOptions run = progress.Options(o.makeWritable, !o.noJournal);
    TAudioInfo working;
    FromV2Plan plan = PlanFromV2(files, fields, working, run);
    // The progress line is cleared before any message, so messages do not mix with it.
    progress.Clear();
    // Read errors and fit notes are reported before any listing, on dry and real runs alike; each
    // unreadable file counts as a failure.
    for (const FromV2Entry& entry : plan.entries) {
        if (entry.readError) {
            RefuseFile(ctx, kCommand, entry.path.string(), entry.readError);
            ++failed;
        } else if (entry.Writes()) {
            SayFitNotes(ctx, kCommand, entry.path, entry.notes);
        }
    }
    // A dry run prints the plan and stops; an unreadable file still makes the exit status 1.
    if (o.dryRun) {
        if (o.json)
            PrintJson(plan, nullptr, ctx);
        else
            PrintText(plan, ctx);
        return failed == 0 ? kExitOk : kExitFailed;
    }
    // The text listing goes out before writing, while JSON waits for the report so it can carry
    // each file's result.
    if (!o.json)
        PrintText(plan, ctx);
    const BatchReport report = CarryOutFromV2(plan, working, run);
    progress.Clear();
    if (o.json)
        PrintJson(plan, &report, ctx);
    for (const FromV2Entry& entry : plan.entries)
        if (entry.done)
            SayWritten(ctx, kCommand, entry.path);
    // Collects the skipped paths; the count returned by Finish is added to the failures.
    WriteRunEnd end(ctx, kCommand);
    for (const std::filesystem::path& path : report.failed)
        end.Skipped(path);
    // A stopped batch adds its error text and one failure.
    if (report.Stopped()) {
        Complain(ctx) << kCommand << ": " << EscapeControls(BatchErrorText(report)) << '\n';
        ++failed;
    }
    failed += end.Finish();
    return failed == 0 ? kExitOk : kExitFailed;
}

} // namespace

// The options live in a shared_ptr held by the callback, so they outlive this function; the
// callback stores RunFromV2's result in ctx.exitCode.
void AddTagFromV2Command(CLI::App& tag, CliContext& ctx)
{
    auto o = std::make_shared<FromV2Options>();
    CLI::App* cmd = tag.add_subcommand(
        "from-v2",
        "Fill the ID3v1 tag from the file's ID3v2 tag (what players show): texts in Windows-1250 "
        "(\"?\" for letters it lacks) cut at the field widths, said on stderr; track \"3/12\" as 3, "
        "the genre by name or number (unknown: 255), the year's first four digits. Empty ID3v2 "
        "fields keep the ID3v1 value; a file without an ID3v2 tag is left as it is.\n"
        "Exit status: 0 done, 1 a file could not be read or written, 2 usage error");
    cmd->add_option("--fields", o->fields,
                    "The fields to fill, a comma list of title,artist,album,year,comment,track,genre "
                    "(default: all)");
    cmd->add_flag("--dry-run", o->dryRun, "Show what would be written, write nothing");
    cmd->add_flag("--json", o->json,
                  "One JSON object per file (JSON Lines): path, action (write, keep, no_id3v2, unreadable), "
                  "the new values, the fields cut or with letters replaced, and after a run result");
    cmd->add_flag("--make-writable", o->makeWritable,
                  "Make write-protected files writable for the write and protected again afterwards");
    cmd->add_flag("--no-journal", o->noJournal,
                  "Do not record the changes in the journal (they cannot be undone)");
    AddFileListOptions(*cmd, o->fileList, "MP3 files (with -r also folders)", true);
    cmd->callback([o, &ctx] { ctx.exitCode = RunFromV2(*o, ctx); });
}

} // namespace korvan::cli
