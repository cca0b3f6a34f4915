/*
 * Registers the "tag" command with its set, remove and number subcommands and runs each one when
 * CLI11 calls its callback. Each subcommand keeps its options in a shared struct that CLI11 fills
 * while parsing and the callback reads afterwards, storing the exit code in the context. Every run
 * follows the same path: GatherFiles collects the arguments, ListOf keeps the regular files and
 * counts the rest as refused, and a batch routine writes under terminal progress. The progress
 * line is cleared before output, optional JSON Lines go to stdout, and Report lists written and
 * skipped files and picks the exit code. "tag set" also measures, before writing, how each given
 * text fits its field, and with --strict any loss stops the whole run.
 */
#include "cli/CliTexts.h"
#include "cli/Commands.h"
#include "cli/FieldFit.h"
#include "cli/FileArguments.h"
#include "cli/JsonText.h"
#include "cli/TerminalProgress.h"
#include "cli/TextEscape.h"

#include "formats/AudioInfo.h"
#include "formats/ID3Tags.h"
#include "shell/Cp1250.h"
#include "shell/TextHelpers.h"
#include "tagedit/BatchTags.h"
#include "tagedit/NumberPlan.h"
#include "tagedit/TagInput.h"
#include "tagedit/WriteAccess.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace korvan::cli {

namespace {

// CLI11 fills the strings with the raw command-line text; FieldsFromOptions converts them only
// after checking which options were given, so an unset string is never read.
struct TagSetOptions {
    std::string title, artist, album, year, comment, genre, track;
    // The options given on the command line are the ticked fields.
    CLI::Option* titleOpt = nullptr;
    CLI::Option* artistOpt = nullptr;
    CLI::Option* albumOpt = nullptr;
    CLI::Option* yearOpt = nullptr;
    CLI::Option* commentOpt = nullptr;
    CLI::Option* genreOpt = nullptr;
    CLI::Option* trackOpt = nullptr;
    // These flags go to TerminalProgress::Options or to the batch run options; none of them
    // changes which fields are written.
    bool makeWritable = false;
    bool noJournal = false;
    bool strict = false;
    bool json = false;
    bool alsoV2 = false;
    FileListOptions fileList;
};

struct TagRemoveOptions {
    bool makeWritable = false;
    bool noJournal = false;
    FileListOptions fileList;
};

// start keeps its default of 1 when --start is absent; CLI::Range rejects values outside
// 1..kLastTrack during parsing, before RunTagNumber runs.
struct TagNumberOptions {
    int start = 1;
    bool dryRun = false;
    bool json = false;
    bool makeWritable = false;
    bool noJournal = false;
    FileListOptions fileList;
};

// The option must be non-null, so it only works after AddTagCommands has stored the pointers. A
// count above zero means the option appeared, so `--title ""` still ticks the title and writes it
// empty.
bool Given(const CLI::Option* option)
{
    return option->count() > 0;
}

// The ticked fields in Windows-1250, or the usage error that forbids the run.
std::optional<BatchTagFields> FieldsFromOptions(const TagSetOptions& o, std::string& error)
{
    // Only given options fill a field, and each check returns at the first bad value, so only one
    // usage error is reported per run.
    BatchTagFields fields;
    if (Given(o.titleOpt))
        fields.title = Utf8ToCp1250(o.title);
    if (Given(o.artistOpt))
        fields.artist = Utf8ToCp1250(o.artist);
    if (Given(o.albumOpt))
        fields.album = Utf8ToCp1250(o.album);
    if (Given(o.yearOpt)) {
        // The year is accepted only when YearDigits returns the text unchanged, so any character
        // YearDigits would drop or change rejects the whole run.
        if (YearDigits(o.year) != o.year) {
            error = "--year takes digits only: " + o.year;
            return std::nullopt;
        }
        fields.year = o.year;
    }
    if (Given(o.commentOpt))
        fields.comment = Utf8ToCp1250(o.comment);
    if (Given(o.genreOpt)) {
        fields.genre = ParseGenreText(o.genre);
        if (!fields.genre) {
            error = "--genre: no such genre: " + o.genre;
            return std::nullopt;
        }
    }
    if (Given(o.trackOpt)) {
        // ParseTrackText returns an empty optional for bad input; a parsed 0 is read by
        // TrackAfterRun as "no track after the run".
        fields.track = ParseTrackText(o.track);
        if (!fields.track) {
            error = "--track takes a number 1..255 or \"-\": " + o.track;
            return std::nullopt;
        }
    }
    // This is checked last, so an invalid value is reported with its own message rather than this
    // one.
    if (!fields.AnyTicked()) {
        error = "give at least one of --title, --artist, --album, --year, --comment, --genre, --track";
        return std::nullopt;
    }
    return fields;
}

// The regular files among the arguments as the batch's list; the others are refused and counted.
std::vector<BatchFile> ListOf(const std::vector<std::string>& files, const char* command, int& refused,
                              CliContext& ctx)
{
    std::vector<BatchFile> list;
    // RegularFileArguments increases refused for each argument it drops, and those files never
    // reach the batch.
    for (const std::string& file : RegularFileArguments(ctx, command, files, refused))
        list.push_back({file, true});
    return list;
}

// Which files the run wrote, in list order: the first report.done files it did not skip.
std::vector<bool> WrittenFiles(const std::vector<BatchFile>& files, const BatchReport& report)
{
    // This assumes the batch goes through the list in order and stops early only at the end. For
    // example, with files A, B, C, D, failed = {B} and done = 2, the loop marks A and C as
    // written, and D is left unwritten because the run stopped before it.
    std::vector<bool> written(files.size(), false);
    int left = report.done;
    for (std::size_t i = 0; i < files.size() && left > 0; ++i)
        if (std::find(report.failed.begin(), report.failed.end(), files[i].path) == report.failed.end()) {
            written[i] = true;
            --left;
        }
    return written;
}

int Report(const char* command, const std::vector<BatchFile>& files, int refused, const BatchReport& report,
           CliContext& ctx)
{
    // Written files are printed first, then skipped ones through WriteRunEnd, then the reason the
    // run stopped, if it did.
    const std::vector<bool> written = WrittenFiles(files, report);
    for (std::size_t i = 0; i < files.size(); ++i)
        if (written[i])
            SayWritten(ctx, command, files[i].path);
    WriteRunEnd end(ctx, command);
    for (const std::filesystem::path& path : report.failed)
        end.Skipped(path);
    if (report.Stopped())
        Complain(ctx) << command << ": " << BatchErrorText(report) << '\n';
    // Finish's count is added to the refused arguments. Any refusal, any skip or a stopped run
    // gives kExitFailed.
    const int failed = refused + end.Finish();
    return failed == 0 && !report.Stopped() ? kExitOk : kExitFailed;
}

// Whether the file's tag has a track number after the run, which leaves its comment 28 wide.
bool TrackAfterRun(const BatchTagFields& fields, const std::filesystem::path& path)
{
    if (fields.track)
        return *fields.track != 0;
    return FileHasTrack(path);
}

// What the given texts lose in one file's tag.
std::vector<FitNote> FitNotes(const TagSetOptions& o, const BatchTagFields& fields,
                              const std::filesystem::path& path)
{
    std::vector<FitNote> notes;
    // Options that were not given are skipped. FitIntoField gets the original UTF-8 text, so its
    // notes describe what the user typed.
    const auto fit = [&](const CLI::Option* option, const char* field, const std::string& text, int width) {
        if (!Given(option))
            return;
        for (FitNote& note : FitIntoField(field, text, static_cast<std::size_t>(width)))
            notes.push_back(std::move(note));
    };
    fit(o.titleOpt, "title", o.title, TagFieldWidth(tfTitle));
    fit(o.artistOpt, "artist", o.artist, TagFieldWidth(tfArtist));
    fit(o.albumOpt, "album", o.album, TagFieldWidth(tfAlbum));
    fit(o.yearOpt, "year", o.year, TagFieldWidth(tfYear));
    if (Given(o.commentOpt))
        fit(o.commentOpt, "comment", o.comment, static_cast<int>(CommentWidth(TrackAfterRun(fields, path))));
    return notes;
}

// What the given texts lose in each file's tag, with a line on stderr for every file that loses
// something.
std::vector<std::vector<FitNote>> SayWhatDoesNotFit(const TagSetOptions& o, const BatchTagFields& fields,
                                                    const std::vector<BatchFile>& files, CliContext& ctx)
{
    // Notes are kept per file, in list order, because the comment width can vary between files.
    // The JSON output indexes them by the same position.
    std::vector<std::vector<FitNote>> all;
    for (const BatchFile& file : files) {
        all.push_back(FitNotes(o, fields, file.path));
        SayFitNotes(ctx, "tag set", file.path, all.back());
    }
    return all;
}

// One JSON object per file: "path", "result" ("written" or "not_written", with "problem" and
// "reason" for a skipped file), and the fields whose text was "cut" or had letters "replaced".
void PrintTagSetJson(const std::vector<BatchFile>& files, const std::vector<std::vector<FitNote>>& notes,
                     const std::vector<bool>& written, const BatchReport* report, CliContext& ctx)
{
    for (std::size_t i = 0; i < files.size(); ++i) {
        nlohmann::ordered_json row;
        PutPath(row, "path", files[i].path.string());
        // A file that is not written gets kNotWrittenCode; only the files the report lists as
        // failed also get a problem and a reason.
        row["result"] = written[i] ? "written" : kNotWrittenCode;
        if (report != nullptr &&
            std::find(report->failed.begin(), report->failed.end(), files[i].path) != report->failed.end())
            PutSkipProblem(row, files[i].path);
        PutFitLists(row, notes[i]);
        ctx.out << JsonLine(row) << '\n';
    }
}

int RunTagSet(const TagSetOptions& options, CliContext& ctx)
{
    std::string error;
    const std::optional<BatchTagFields> fields = FieldsFromOptions(options, error);
    if (!fields) {
        Complain(ctx) << "tag set: " << error << '\n';
        return kExitUsage;
    }
    const std::optional<GatheredFiles> gathered = GatherFiles(ctx, "tag set", options.fileList);
    if (!gathered)
        return kExitUsage;
    int refused = gathered->failed;
    const std::vector<BatchFile> files = ListOf(gathered->files, "tag set", refused, ctx);
    const std::vector<std::vector<FitNote>> notes = SayWhatDoesNotFit(options, *fields, files, ctx);
    // A single note in any file stops the whole batch before any write. With --json, every file is
    // still printed as not written so that callers can see which fields caused the stop.
    if (options.strict && std::any_of(notes.begin(), notes.end(), [](const auto& n) { return !n.empty(); })) {
        if (options.json)
            PrintTagSetJson(files, notes, std::vector<bool>(files.size(), false), nullptr, ctx);
        Complain(ctx) << "tag set: --strict: a text does not fit; nothing was written\n";
        return kExitFailed;
    }
    // One TAudioInfo is handed to the batch routine for the whole run.
    TAudioInfo working;
    TerminalProgress progress{ctx};
    // alsoV2 is set after Options returns, because Options takes only the writable and journal
    // flags.
    BatchRunOptions run = progress.Options(options.makeWritable, !options.noJournal);
    run.alsoV2 = options.alsoV2;
    const BatchReport report = SaveBatchTags(files, *fields, working, run);
    // The progress line is cleared before any JSON or report line, so the two never share a
    // terminal line.
    progress.Clear();
    if (options.json)
        PrintTagSetJson(files, notes, WrittenFiles(files, report), &report, ctx);
    return Report("tag set", files, refused, report, ctx);
}

int RunTagRemove(const TagRemoveOptions& options, CliContext& ctx)
{
    const std::optional<GatheredFiles> gathered = GatherFiles(ctx, "tag remove", options.fileList);
    if (!gathered)
        return kExitUsage;
    int refused = gathered->failed;
    const std::vector<BatchFile> files = ListOf(gathered->files, "tag remove", refused, ctx);
    TerminalProgress progress{ctx};
    const BatchReport report =
        RemoveBatchTags(files, progress.Options(options.makeWritable, !options.noJournal));
    progress.Clear();
    return Report("tag remove", files, refused, report, ctx);
}

// A file without a tag, or with track 0, gives JSON null. For example, hasTag = true with track =
// 7 gives 7, while hasTag = false gives null whatever the track is.
nlohmann::ordered_json TrackJson(bool hasTag, int track)
{
    return hasTag && track != 0 ? nlohmann::ordered_json(track) : nlohmann::ordered_json(nullptr);
}

// One JSON object per file, in the order they are numbered; report is nullptr for a dry run.
void PrintNumberJson(const NumberPlan& plan, const BatchReport* report, CliContext& ctx)
{
    for (const NumberEntry& entry : plan.entries) {
        nlohmann::ordered_json row;
        PutPath(row, "path", entry.path.string());
        row["track_before"] = TrackJson(entry.hasTag, entry.oldTrack);
        row["track_after"] = entry.newTrack;
        // A file the report names as failed gets its skip problem and reason. Any other unfinished
        // file in a real run gets kNotWrittenCode. A done file, or every file in a dry run, gets a
        // null problem.
        if (report != nullptr && !entry.done &&
            std::find(report->failed.begin(), report->failed.end(), entry.path) != report->failed.end())
            PutSkipProblem(row, entry.path);
        else if (report != nullptr && !entry.done)
            row["problem"] = kNotWrittenCode; // the run stopped at or before this file
        else
            row["problem"] = nullptr;
        PutFitLists(row, entry.notes);
        ctx.out << JsonLine(row) << '\n';
    }
}

int RunTagNumber(const TagNumberOptions& options, CliContext& ctx)
{
    const std::optional<GatheredFiles> gathered = GatherFiles(ctx, "tag number", options.fileList);
    if (!gathered)
        return kExitUsage;
    int refused = gathered->failed;
    const std::vector<BatchFile> files = ListOf(gathered->files, "tag number", refused, ctx);
    TerminalProgress progress{ctx};
    const BatchRunOptions run = progress.Options(options.makeWritable, !options.noJournal);
    TAudioInfo working;
    // The plan reads every file and assigns numbers before any write, so Refused can reject the
    // whole run when there are more files than numbers left up to 255.
    NumberPlan plan = PlanNumbering(files, {.start = options.start}, working, run);
    // Planning may show progress while it reads the files, so the line is cleared here and again
    // after the write at the second Clear.
    progress.Clear();
    if (plan.Refused()) {
        Complain(ctx) << "tag number: " << plan.entries.size() << " files, but from track " << options.start
                      << " only " << NumbersLeft(options.start)
                      << " numbers are left up to 255 (one byte of the tag); nothing was written\n";
        return kExitFailed;
    }
    // Fit notes are printed for every planned file, also in a dry run, because numbering can
    // shorten a long comment.
    for (const NumberEntry& entry : plan.entries)
        SayFitNotes(ctx, "tag number", entry.path, entry.notes);
    // The text preview is printed only without --json, so that --json output on stdout stays pure
    // JSON Lines.
    if (!options.json)
        for (const PreviewRow& row : NumberPreviewRows(plan))
            ctx.out << PreviewRowText(row) << '\n';
    if (options.dryRun) {
        if (options.json)
            PrintNumberJson(plan, nullptr, ctx);
        // A dry run writes nothing, so only the refused arguments can make it fail.
        return refused == 0 ? kExitOk : kExitFailed;
    }
    const BatchReport report = CarryOutNumbering(plan, working, run);
    progress.Clear();
    if (options.json)
        PrintNumberJson(plan, &report, ctx);
    // The list is rebuilt from the plan's entries because the plan orders files by name.
    // WrittenFiles matches report.done against that order, not against the argument order.
    std::vector<BatchFile> numbered;
    for (const NumberEntry& entry : plan.entries)
        numbered.push_back({entry.path, true});
    return Report("tag number", numbered, refused, report, ctx);
}

// Both help texts are shared by set, remove and number so that the three subcommands describe the
// flags the same way.
constexpr const char* kMakeWritableHelp =
    "Make write-protected files writable for the write and protected again afterwards";
constexpr const char* kNoJournalHelp = "Do not record the changes in the journal (they cannot be undone)";

} // namespace

void AddTagCommands(CLI::App& app, CliContext& ctx)
{
    CLI::App* tag = app.add_subcommand(
        "tag", "Set or remove the ID3v1 tag of many MP3 files at once, or number their tracks");
    // Running bare "tag", or two of its subcommands at once, is a CLI11 parse error.
    tag->require_subcommand(1);

    // The struct is held through a shared_ptr because the callback runs after AddTagCommands has
    // returned and must still reach the parsed values.
    auto set = std::make_shared<TagSetOptions>();
    CLI::App* setCmd = tag->add_subcommand(
        "set", "Set the given fields in every file (a file without a tag gets one); other fields keep "
               "each file's values");
    // The returned Option pointers are what Given checks later to tell an absent field from one
    // set to an empty text.
    set->titleOpt = setCmd->add_option("--title", set->title, "Title (30 characters)");
    set->artistOpt = setCmd->add_option("--artist", set->artist, "Artist (30 characters)");
    set->albumOpt = setCmd->add_option("--album", set->album, "Album (30 characters)");
    set->yearOpt = setCmd->add_option("--year", set->year, "Year (digits; the field holds 4)");
    set->commentOpt = setCmd->add_option("--comment", set->comment,
                                         "Comment (30 characters, 28 while the file has a track number)");
    set->genreOpt = setCmd->add_option("--genre", set->genre, "Genre name or number 0..255 (255: none)");
    set->trackOpt = setCmd->add_option("--track", set->track, "Track number 1..255, or - for none");
    setCmd->add_flag("--make-writable", set->makeWritable, kMakeWritableHelp);
    setCmd->add_flag("--no-journal", set->noJournal, kNoJournalHelp);
    setCmd->add_flag("--also-v2", set->alsoV2, kAlsoV2Help);
    setCmd->add_flag("--strict", set->strict,
                     "Write nothing when a text is longer than its field or has letters outside "
                     "Windows-1250 (without it they are cut or written as \"?\", and said on stderr)");
    setCmd->add_flag("--json", set->json,
                     "One JSON object per file (JSON Lines): path, result (written or not_written), and the "
                     "fields whose text was cut or had letters replaced by \"?\"");
    AddFileListOptions(*setCmd, set->fileList, "MP3 files (with -r also folders)", true);
    // CLI11 calls the callback only when "tag set" was chosen and parsing succeeded; the exit code
    // goes to ctx rather than being returned.
    setCmd->callback([set, &ctx] { ctx.exitCode = RunTagSet(*set, ctx); });

    auto remove = std::make_shared<TagRemoveOptions>();
    CLI::App* removeCmd = tag->add_subcommand("remove", "Remove the ID3v1 tag from every file");
    removeCmd->add_flag("--make-writable", remove->makeWritable, kMakeWritableHelp);
    removeCmd->add_flag("--no-journal", remove->noJournal, kNoJournalHelp);
    AddFileListOptions(*removeCmd, remove->fileList, "MP3 files (with -r also folders)", true);
    removeCmd->callback([remove, &ctx] { ctx.exitCode = RunTagRemove(*remove, ctx); });

    // CLI11 lists subcommands in the order they are added, so these two appear between remove and
    // number in the help.
    AddTagFromV2Command(*tag, ctx);
    AddTagToV2Command(*tag, ctx);
    auto number = std::make_shared<TagNumberOptions>();
    CLI::App* numberCmd = tag->add_subcommand(
        "number", "Number the tracks of the files in the order of their names (as rename and playlist sort "
                  "them), from --start up to 255; more files than numbers left are refused before any write");
    // The check makes an out-of-range --start a parse error, so RunTagNumber never sees a start
    // below 1 or above kLastTrack.
    numberCmd->add_option("--start", number->start, "The first track number, 1..255 (default 1)")
        ->check(CLI::Range(1, kLastTrack));
    numberCmd->add_flag("--dry-run", number->dryRun, "Show the old and new track numbers, write nothing");
    numberCmd->add_flag(
        "--json", number->json,
        "One JSON object per file (JSON Lines): path, track_before, track_after, problem, and "
        "the fields cut (a comment longer than 28 characters loses its end to the track)");
    numberCmd->add_flag("--make-writable", number->makeWritable, kMakeWritableHelp);
    numberCmd->add_flag("--no-journal", number->noJournal, kNoJournalHelp);
    AddFileListOptions(*numberCmd, number->fileList, "MP3 files (with -r also folders)", true);
    // Like set and remove, number stores its exit code in ctx from the callback after parsing.
    numberCmd->callback([number, &ctx] { ctx.exitCode = RunTagNumber(*number, ctx); });
}

} // namespace korvan::cli
