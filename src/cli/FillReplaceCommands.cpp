/*
 * Runs the fill and replace subcommands. Each one gathers its files, builds a plan that reads
 * them, says on stderr which texts do not fit, and prints a preview. It then stops for --strict or
 * --dry-run, or carries the plan out. After the run the plan's entries, through their done and
 * problem fields, drive the JSON rows, the "written" lines and the WriteRunEnd lines. The exit
 * code is kExitUsage for bad arguments, and kExitFailed when a file was refused, skipped or not
 * written, or the run stopped.
 */
#include "cli/CliTexts.h"
#include "cli/Commands.h"
#include "cli/FieldFit.h"
#include "cli/FileArguments.h"
#include "cli/JsonText.h"
#include "cli/PlaylistUpdates.h"
#include "cli/TerminalProgress.h"
#include "cli/TextEscape.h"

#include "formats/AudioInfo.h"
#include "formats/ID3Tags.h"
#include "shell/Cp1250.h"
#include "shell/SafeRename.h"
#include "shell/TextHelpers.h"
#include "tagedit/FieldOrder.h"
#include "tagedit/FillPlan.h"
#include "tagedit/PreviewRow.h"
#include "tagedit/ReplacePlan.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace korvan::cli {

namespace {

namespace fs = std::filesystem;

// Filled by the parser for fill; keepExisting is turned around into FillOptions::overwrite, and
// separator starts as one space.
struct FillCommandOptions {
    std::string fields;
    std::string separator = " ";
    bool keepExisting = false;
    bool dryRun = false;
    bool json = false;
    bool makeWritable = false;
    bool noJournal = false;
    bool alsoV2 = false;
    bool strict = false;
    FileListOptions fileList;
};

// withOpt and tagsOpt let RunReplace ask whether --with and --tags were given at all: an absent
// --with and "--with=" both leave with empty, and a bare --tags leaves tags empty.
struct ReplaceCommandOptions {
    std::string find;
    std::string with;
    CLI::Option* withOpt = nullptr;
    bool names = false;
    CLI::Option* tagsOpt = nullptr;
    std::string tags;
    bool ignoreCase = false;
    bool squeeze = false;
    bool stripTrack = false;
    std::string letterCase;
    bool dryRun = false;
    bool json = false;
    bool makeWritable = false;
    bool updatePlaylists = false;
    bool noJournal = false;
    bool alsoV2 = false;
    bool strict = false;
    FileListOptions fileList;
};

// The regular files among the arguments as the batch's list; the others are refused and counted.
std::vector<BatchFile> RegularFiles(const std::vector<std::string>& files, const char* command, int& failed,
                                    CliContext& ctx)
{
    // failed grows by one for each argument that is not a regular file.
    std::vector<BatchFile> list;
    for (const std::string& file : RegularFileArguments(ctx, command, files, failed))
        list.push_back({file, true});
    return list;
}

void PrintRows(const std::vector<PreviewRow>& rows, CliContext& ctx)
{
    for (const PreviewRow& row : rows)
        ctx.out << PreviewRowText(row) << '\n';
}

std::string ProblemOf(bool done, NameProblem problem)
{
    // A name problem wins over done; with none, a done entry gives an empty string, which
    // PutProblem writes as null.
    if (problem != NameProblem::None)
        return ProblemCode(problem);
    // Not done and no reason: the run stopped at or before this file.
    return done ? std::string() : std::string(kNotWrittenCode);
}

void PutProblem(nlohmann::ordered_json& row, const std::string& problem)
{
    // An empty problem becomes JSON null rather than "", so every row has the key.
    if (problem.empty())
        row["problem"] = nullptr;
    else
        row["problem"] = problem;
}

// Tag texts are held in Windows-1250 and are turned into UTF-8 for JSON.
std::string Text(const std::string& cp1250)
{
    return Cp1250ToUtf8(cp1250);
}

// The overloads let SayWhatDoesNotFit name the file of either entry type; a replace entry is named
// by its path before any rename.
fs::path PathOf(const FillEntry& entry)
{
    return entry.path;
}

fs::path PathOf(const ReplaceEntry& entry)
{
    return entry.OldPath();
}

nlohmann::ordered_json FillTagJson(const FillValues& v)
{
    return {
        {"title", Text(v.title)}, {"artist", Text(v.artist)}, {"album", Text(v.album)}, {"track", v.track}};
}

// report is the run's outcome, or nullptr for a dry run.
// notes: what each entry's texts lose (FitNotes), for the "cut" and "replaced" lists.
void PrintFillJson(const FillPlan& plan, const BatchReport* report,
                   const std::vector<std::vector<FitNote>>& notes, CliContext& ctx)
{
    for (std::size_t i = 0; i < plan.entries.size(); ++i) {
        const FillEntry& entry = plan.entries[i];
        nlohmann::ordered_json row;
        // Fill never renames, so the same name goes in old_name and new_name and the action is
        // always "keep".
        const std::string name = entry.path.filename().string();
        PutPath(row, "file", entry.path.string());
        PutPath(row, "old_name", name);
        PutPath(row, "new_name", name);
        row["action"] = "keep";
        // Only a file the report lists in failed and that was not done counts as skipped; any
        // other undone file after a run gets "not_written" with no reason, and a dry run (report
        // null) gets a null problem.
        const bool skipped =
            report != nullptr && !entry.done &&
            std::find(report->failed.begin(), report->failed.end(), entry.path) != report->failed.end();
        if (skipped)
            PutSkipProblem(row, entry.path);
        else // not skipped and not done: the run stopped at or before this file
            PutProblem(row, report != nullptr && !entry.done ? kNotWrittenCode : "");
        // tag_before is null for a file with no tag; tag_after holds the planned values even when
        // the file was not written.
        row["tag_before"] = entry.hasTag ? FillTagJson(entry.old) : nlohmann::ordered_json(nullptr);
        row["tag_after"] = FillTagJson(entry.values);
        PutFitLists(row, notes[i]);
        ctx.out << JsonLine(row) << '\n';
    }
}

nlohmann::ordered_json ReplaceTagJson(const ReplaceEntry& entry, bool after)
{
    static const char* const kKeys[rfCount] = {"title", "artist", "album", "comment"};
    nlohmann::ordered_json tag = nlohmann::ordered_json::object();
    for (int field = 0; field < rfCount; ++field)
        tag[kKeys[field]] = Text(after ? entry.Result(field) : entry.oldText[field]);
    return tag;
}

void PrintReplaceJson(const ReplacePlan& plan, bool carriedOut,
                      const std::vector<std::vector<FitNote>>& notes, CliContext& ctx)
{
    for (std::size_t i = 0; i < plan.entries.size(); ++i) {
        const ReplaceEntry& entry = plan.entries[i];
        nlohmann::ordered_json row;
        PutPath(row, "file", entry.OldPath().string());
        PutPath(row, "old_name", entry.oldName);
        PutPath(row, "new_name", entry.newName);
        // Only the names are compared, so a file whose tag changes but whose name stays is "keep".
        row["action"] = entry.newName == entry.oldName ? "keep" : "rename";
        // After a run, an undone write-protected entry is asked its current reason; any other
        // entry after a run gets ProblemOf, which calls an undone entry without a problem
        // "not_written". A dry run shows the planned problem's code.
        if (carriedOut && !entry.done && entry.problem == NameProblem::WriteProtected)
            PutSkipProblem(row, entry.OldPath());
        else
            PutProblem(row, carriedOut ? ProblemOf(entry.done, entry.problem) : ProblemCode(entry.problem));
        // Both tag objects are null unless the run edits tags and the file had one.
        const bool tags = plan.options.inTags && entry.hasTag;
        row["tag_before"] = tags ? ReplaceTagJson(entry, false) : nlohmann::ordered_json(nullptr);
        row["tag_after"] = tags ? ReplaceTagJson(entry, true) : nlohmann::ordered_json(nullptr);
        PutFitLists(row, notes[i]);
        ctx.out << JsonLine(row) << '\n';
    }
}

// What each file's tag loses, said on stderr in a line per file that loses something.
template <typename Entries, typename NotesOf>
std::vector<std::vector<FitNote>> SayWhatDoesNotFit(const char* command, const Entries& entries,
                                                    NotesOf notesOf, CliContext& ctx)
{
    // One list per entry in entry order, so notes[i] belongs to plan.entries[i] in the JSON
    // printers.
    std::vector<std::vector<FitNote>> all;
    for (const auto& entry : entries) {
        all.push_back(notesOf(entry));
        SayFitNotes(ctx, command, PathOf(entry), all.back());
    }
    return all;
}

// True, after saying so, when --strict forbids the run: some text does not fit.
bool RefusedAsStrict(const char* command, const std::vector<std::vector<FitNote>>& notes, bool strict,
                     CliContext& ctx)
{
    // all_of over no entries is true, so with no files --strict never refuses.
    if (!strict || std::all_of(notes.begin(), notes.end(), [](const auto& n) { return n.empty(); }))
        return false;
    Complain(ctx) << command << ": --strict: a text does not fit; nothing was written\n";
    return true;
}

// The end of a run: the stop error, then the files not written (WriteRunEnd).
int Finish(WriteRunEnd& end, const char* command, const BatchReport& report, int failedBefore,
           CliContext& ctx)
{
    // The stop error comes before the per-file lines' count.
    if (report.Stopped())
        Complain(ctx) << command << ": " << BatchErrorText(report) << '\n';
    // end.Finish prints its count line; its count adds to the failures from before the run, such
    // as refused arguments, unreadable folders and playlists.
    const int failed = failedBefore + end.Finish();
    // For example 1 earlier failure plus 0 unwritten gives kExitFailed, and so does a stopped run
    // whose counts are all 0.
    return failed == 0 && !report.Stopped() ? kExitOk : kExitFailed;
}

int RunFill(const FillCommandOptions& o, CliContext& ctx)
{
    // The field names are checked before any file is read, so a bad --fields exits with the usage
    // code.
    const std::optional<std::string> order = FieldOrderFromNames(o.fields);
    if (!order) {
        Complain(ctx) << FieldOrderNamesError("fill", o.fields) << '\n';
        return kExitUsage;
    }
    FillOptions options;
    options.fieldOrder = *order;
    options.separator = o.separator;
    options.overwrite = !o.keepExisting;

    const std::optional<GatheredFiles> gathered = GatherFiles(ctx, "fill", o.fileList);
    if (!gathered)
        return kExitUsage;
    int failed = gathered->failed;
    const std::vector<BatchFile> files = RegularFiles(gathered->files, "fill", failed, ctx);
    // The progress line is cleared after planning and again after the run, so it does not mix with
    // the lines printed next.
    TerminalProgress progress{ctx};
    BatchRunOptions run = progress.Options(o.makeWritable, !o.noJournal);
    run.alsoV2 = o.alsoV2;
    TAudioInfo working;
    // The same working and run objects go to PlanFill and later to CarryOutFill.
    FillPlan plan = PlanFill(files, options, working, run);
    progress.Clear();
    const std::vector<std::vector<FitNote>> notes = SayWhatDoesNotFit(
        "fill", plan.entries, [](const FillEntry& entry) { return entry.notes; }, ctx);
    // --strict is checked only after every note has been said, so all files that lose text are
    // listed before the refusal.
    if (RefusedAsStrict("fill", notes, o.strict, ctx))
        return kExitFailed;
    // The text preview comes before the dry-run check, so it prints in both modes; JSON rows come
    // later, with or without a report.
    if (!o.json)
        PrintRows(FillPreviewRows(plan), ctx);
    if (o.dryRun) {
        if (o.json)
            PrintFillJson(plan, nullptr, notes, ctx);
        // A dry run still fails when any argument was refused or a folder could not be read.
        return failed == 0 ? kExitOk : kExitFailed;
    }

    const BatchReport report = CarryOutFill(plan, working, run);
    progress.Clear();
    if (o.json)
        PrintFillJson(plan, &report, notes, ctx);
    // The "written" lines follow the JSON rows, one per entry the run completed.
    for (const FillEntry& entry : plan.entries)
        if (entry.done)
            SayWritten(ctx, "fill", entry.path);
    WriteRunEnd end(ctx, "fill");
    // Only the files in report.failed get a line here; files the run never reached are covered by
    // the stop line that Finish prints.
    for (const fs::path& path : report.failed)
        end.Skipped(path);
    return Finish(end, "fill", report, failed, ctx);
}

int RunReplace(const ReplaceCommandOptions& o, CliContext& ctx)
{
    ReplaceOptions options;
    options.steps.find = o.find;
    options.steps.with = o.with;
    options.steps.caseSensitive = !o.ignoreCase;
    options.steps.squeeze = o.squeeze;
    options.steps.stripTrack = o.stripTrack;
    if (!o.letterCase.empty()) // upper, lower or title: the option's check let nothing else in
        options.steps.letterCase = o.letterCase == "upper"   ? LetterCase::Upper
                                   : o.letterCase == "lower" ? LetterCase::Lower
                                                             : LetterCase::Title;
    // Any --tags, bare or with a list, edits tags, and names are changed only with --names or when
    // --tags is absent: "--tags=title" changes the title only, and "--names --tags" changes both.
    options.inTags = o.tagsOpt->count() > 0;
    options.inNames = o.names || !options.inTags;
    if (options.inTags && !o.tags.empty()) {
        // A list first turns every field off and then on by name: "title,album" leaves artist and
        // comment alone; a bare --tags keeps the fields ReplaceOptions starts with.
        options.title = options.artist = options.album = options.comment = false;
        for (const std::string& name : SplitCommaList(o.tags)) {
            bool* field = name == "title"     ? &options.title
                          : name == "artist"  ? &options.artist
                          : name == "album"   ? &options.album
                          : name == "comment" ? &options.comment
                                              : nullptr;
            // An unknown name makes the whole command a usage error before any file is read.
            if (field == nullptr) {
                Complain(ctx) << "replace: --tags takes a comma list of title, artist, album, comment: "
                              << o.tags << '\n';
                return kExitUsage;
            }
            *field = true;
        }
    }
    // At least one step must be asked for; --with and --ignore-case alone change nothing.
    if (o.find.empty() && !o.squeeze && !o.stripTrack && o.letterCase.empty()) {
        Complain(ctx) << "replace: give --find, --squeeze-spaces, --strip-track or --case\n";
        return kExitUsage;
    }
    // --with is used only through --find, so "--with x --squeeze-spaces" without --find is refused
    // rather than ignored.
    if (o.find.empty() && o.withOpt->count() > 0) {
        Complain(ctx) << "replace: --with needs --find\n";
        return kExitUsage;
    }

    const std::optional<GatheredFiles> gathered = GatherFiles(ctx, "replace", o.fileList);
    if (!gathered)
        return kExitUsage;
    int failed = gathered->failed;
    const std::vector<BatchFile> files = RegularFiles(gathered->files, "replace", failed, ctx);
    TerminalProgress progress{ctx};
    BatchRunOptions run = progress.Options(o.makeWritable, !o.noJournal);
    run.alsoV2 = o.alsoV2;
    TAudioInfo working;
    ReplacePlan plan = PlanReplace(files, options, working, run);
    progress.Clear();
    const std::vector<std::vector<FitNote>> notes = SayWhatDoesNotFit(
        "replace", plan.entries, [](const ReplaceEntry& entry) { return entry.notes; }, ctx);
    if (RefusedAsStrict("replace", notes, o.strict, ctx))
        return kExitFailed;
    if (!o.json)
        PrintRows(ReplacePreviewRows(plan), ctx);
    // In text mode the playlist preview prints before a real run; with --dry-run it is printed
    // below, in either mode, and its failures are counted.
    if (!o.json && !o.dryRun && o.updatePlaylists)
        PrintPlaylistPreview("replace", PlaylistRenamesOf(plan, false), false, ctx, false);
    if (o.dryRun) {
        if (o.json)
            PrintReplaceJson(plan, false, notes, ctx);
        if (o.updatePlaylists)
            failed += PrintPlaylistPreview("replace", PlaylistRenamesOf(plan, false), o.json, ctx);
        // A dry run says and counts every planned name problem, so it exits failed when the real
        // run would leave a file.
        for (const ReplaceEntry& entry : plan.entries)
            if (entry.problem != NameProblem::None) {
                Complain(ctx) << "replace: " << EscapeControls(entry.OldPath().string()) << ": "
                              << ProblemWords(entry.problem) << '\n';
                ++failed;
            }
        return failed == 0 ? kExitOk : kExitFailed;
    }

    const BatchReport report = CarryOutReplace(plan, working, run);
    progress.Clear();
    if (o.json)
        PrintReplaceJson(plan, true, notes, ctx);
    // Playlists are updated after the files, and their failures add to failed before Finish.
    if (o.updatePlaylists)
        failed += UpdatePlaylistsAfterRun("replace", PlaylistRenamesOf(plan, true), ctx, run);
    for (const ReplaceEntry& entry : plan.entries)
        if (entry.done && (entry.newName != entry.oldName || (plan.options.inTags && entry.hasTag)))
            SayWritten(ctx, "replace", entry.NewPath());
    WriteRunEnd end(ctx, "replace");
    // Only undone entries with a named problem get a line; an entry left undone by a stop, without
    // a problem, is covered by the stop line.
    for (const ReplaceEntry& entry : plan.entries)
        if (!entry.done && entry.problem != NameProblem::None)
            end.NotWritten(entry.OldPath(), entry.problem);
    return Finish(end, "replace", report, failed, ctx);
}

// Help texts shared by both commands, so fill and replace describe these flags alike.
constexpr const char* kMakeWritableHelp =
    "Make write-protected files writable for the write and protected again afterwards";
constexpr const char* kNoJournalHelp = "Do not record the changes in the journal (they cannot be undone)";
constexpr const char* kStrictHelp =
    "Write nothing when a tag text would be longer than its field or hold letters outside Windows-1250 "
    "(without it they are cut or written as \"?\", and said on stderr)";

} // namespace

void AddFillReplaceCommands(CLI::App& app, CliContext& ctx)
{
    // The options live in a shared_ptr that the callback captures, so the object the parser fills
    // outlives this function.
    auto fill = std::make_shared<FillCommandOptions>();
    CLI::App* fillCmd = app.add_subcommand(
        "fill",
        "Fill Title, Artist, Album and the track number of the ID3v1 tag from each file's name, cut at "
        "the separator in the order of --fields; Year, Comment and genre stay");
    // --fields is required, but its names are checked only in RunFill, giving kExitUsage there.
    fillCmd->add_option("--fields", fill->fields, kFieldOrderOptionHelp)->required();
    fillCmd->add_option("--separator", fill->separator,
                        "Text between the fields (default one space; may be empty)");
    fillCmd->add_flag("--keep-existing", fill->keepExisting,
                      "Keep a tag's own non-empty texts and track number (default: overwrite them)");
    fillCmd->add_flag("--dry-run", fill->dryRun, "Show the old and new values, write nothing");
    fillCmd->add_flag("--json", fill->json, "One JSON object per file instead of the OLD => NEW lines");
    fillCmd->add_flag("--make-writable", fill->makeWritable, kMakeWritableHelp);
    fillCmd->add_flag("--no-journal", fill->noJournal, kNoJournalHelp);
    fillCmd->add_flag("--also-v2", fill->alsoV2, kAlsoV2Help);
    fillCmd->add_flag("--strict", fill->strict, kStrictHelp);
    AddFileListOptions(*fillCmd, fill->fileList, "MP3 files (with -r also folders)", true);
    fillCmd->callback([fill, &ctx] { ctx.exitCode = RunFill(*fill, ctx); });

    auto replace = std::make_shared<ReplaceCommandOptions>();
    CLI::App* replaceCmd = app.add_subcommand(
        "replace",
        "Replace or remove text in file names (the extension stays) and tag texts; no file is ever "
        "replaced by a rename");
    replaceCmd->add_option("--find", replace->find, "Text to replace (case-sensitive unless --ignore-case)");
    replace->withOpt =
        replaceCmd->add_option("--with", replace->with, "Replacement (default empty: the text is removed)");
    replaceCmd->add_flag("--names", replace->names,
                         "Change file names (the default when --tags is not given)");
    // A flag that takes its list only after "=": "--tags A.mp3 B.mp3" must not read A.mp3 as the list.
    replace->tagsOpt = replaceCmd->add_flag("--tags{}", replace->tags,
                                            "Change tag texts; --tags=LIST only these: a comma list of "
                                            "title,artist,album,comment (default all four)");
    replaceCmd->add_flag("--ignore-case", replace->ignoreCase,
                         "Compare letters without regard to case (Czech letters included)");
    replaceCmd->add_flag("--squeeze-spaces", replace->squeeze,
                         "Make runs of spaces one space and cut blanks at both ends");
    replaceCmd->add_flag("--strip-track", replace->stripTrack,
                         "Remove leading track numbers from names and the title");
    replaceCmd
        ->add_option("--case", replace->letterCase,
                     "Change letter case after the other steps: upper, lower, or title (each word's "
                     "first letter upper case); Czech letters included")
        ->check(CLI::IsMember({"upper", "lower", "title"}));
    replaceCmd->add_flag("--dry-run", replace->dryRun, "Show the old and new values, change nothing");
    replaceCmd->add_flag("--json", replace->json, "One JSON object per file instead of the OLD => NEW lines");
    replaceCmd->add_flag("--make-writable", replace->makeWritable, kMakeWritableHelp);
    replaceCmd->add_flag("--update-playlists", replace->updatePlaylists, kUpdatePlaylistsHelp);
    replaceCmd->add_flag("--no-journal", replace->noJournal, kNoJournalHelp);
    replaceCmd->add_flag("--also-v2", replace->alsoV2, kAlsoV2Help);
    replaceCmd->add_flag("--strict", replace->strict, kStrictHelp);
    AddFileListOptions(*replaceCmd, replace->fileList, "MP3 files (with -r also folders)", true);
    // Same wiring as fill: the parser fills the shared options, then the callback runs the command
    // and stores its exit code.
    replaceCmd->callback([replace, &ctx] { ctx.exitCode = RunReplace(*replace, ctx); });
}

} // namespace korvan::cli
