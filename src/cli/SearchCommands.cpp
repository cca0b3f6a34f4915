/*
 * Provides the search and list commands over a folder tree. The parsers for fields, ages, sizes
 * and days serve twice: as CLI11 checks that reject bad text at parse time, and in RunSearch,
 * which then dereferences their results and builds FileSearchCriteria. RunListing is the shared
 * run. It walks the folder with FindFiles, examines each found file against the criteria (none for
 * list) and prints each listed file at once, as a tab-separated text row, a JSON Lines object or a
 * NUL-ended path. Unreadable files and folders are named on stderr, skipped, and make the exit
 * status 1.
 */
#include "cli/CliTexts.h"
#include "cli/Commands.h"
#include "cli/FileArguments.h"
#include "cli/Id3v2Format.h"
#include "cli/JsonText.h"
#include "cli/TerminalProgress.h"
#include "cli/TextEscape.h"

#include "compare/FileListing.h"
#include "formats/AudioInfo.h"
#include "shell/Cp1250.h"
#include "shell/FileSearch.h"
#include "shell/TextHelpers.h"

#include <CLI/CLI.hpp>

#include <cctype>
#include <charconv>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace korvan::cli {

namespace {

// ---- option texts ----

struct FieldName {
    const char* name;
    SearchField field;
};
// Each name maps to one bit of a TagFieldSet, and ParseFields ORs the bits together.
constexpr FieldName kFieldNames[] = {
    {"title", SearchField::Title}, {"artist", SearchField::Artist},   {"album", SearchField::Album},
    {"genre", SearchField::Genre}, {"comment", SearchField::Comment}, {"year", SearchField::Year},
    {"track", SearchField::Track},
};

// "title,artist" -> the set ("" -> none); nullopt for an unknown name.
std::optional<TagFieldSet> ParseFields(const std::string& text)
{
    TagFieldSet set = kNoFields;
    if (text.empty())
        return set;
    for (const std::string& name : SplitCommaList(text)) {
        bool known = false;
        for (const FieldName& f : kFieldNames) {
            if (name == f.name) {
                // A repeated name sets the same bit again, so "title,title" equals "title".
                set = set | f.field;
                known = true;
            }
        }
        // One unknown name rejects the whole list, as in "title,band".
        if (!known)
            return std::nullopt;
    }
    return set;
}

std::optional<int64_t> ParseCount(std::string_view digits, int64_t max)
{
    int64_t value = 0;
    // from_chars takes no leading '+' or space, and a '-' parses but is then refused as negative.
    // "12x" stops at the x, so end falls short and the result is nullopt. A value beyond int64_t
    // gives result_out_of_range.
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec != std::errc() || end != digits.data() + digits.size() || digits.empty() || value < 0 ||
        value > max)
        return std::nullopt;
    return value;
}

struct Age {
    int count;
    AgeUnit unit;
};

// "3d": N{h,d,w,m,y}.
std::optional<Age> ParseAge(const std::string& text)
{
    // At least one digit plus the unit letter.
    if (text.size() < 2)
        return std::nullopt;
    static constexpr std::pair<char, AgeUnit> kUnits[] = {{'h', AgeUnit::Hour},
                                                          {'d', AgeUnit::Day},
                                                          {'w', AgeUnit::Week},
                                                          {'m', AgeUnit::Month},
                                                          {'y', AgeUnit::Year}};
    for (const auto& [letter, unit] : kUnits) {
        // Only the last character picks the unit, and "m" means months. "3x" matches no unit and
        // ends in nullopt.
        if (text.back() != letter)
            continue;
        // The window offers 1..2000 of each unit; 2000 years back is as far as anyone looks.
        const auto count = ParseCount(std::string_view(text).substr(0, text.size() - 1), 2000);
        // Zero is refused, so "0d" fails, while "2000y" is the largest value accepted.
        if (!count || *count < 1)
            return std::nullopt;
        return Age{static_cast<int>(*count), unit};
    }
    return std::nullopt;
}

struct Size {
    SizeRelation relation;
    int64_t value;
    SizeUnit unit;
};

// "=3MB", ">1kB", "<100B".
std::optional<Size> ParseSize(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    Size size{};
    switch (text[0]) {
    case '=':
        size.relation = SizeRelation::Equal;
        break;
    case '>':
        size.relation = SizeRelation::AtLeast;
        break;
    case '<':
        size.relation = SizeRelation::AtMost;
        break;
    default:
        return std::nullopt;
    }
    std::string_view rest = std::string_view(text).substr(1);
    // The units as people write them, any case; 1024-based like the window's kB and MB.
    static constexpr struct {
        std::string_view suffix;
        SizeUnit unit;
        int64_t times;
    } kUnits[] = {{"GiB", SizeUnit::Megabyte, 1024}, {"GB", SizeUnit::Megabyte, 1024},
                  {"MiB", SizeUnit::Megabyte, 1},    {"MB", SizeUnit::Megabyte, 1},
                  {"KiB", SizeUnit::Kilobyte, 1},    {"kB", SizeUnit::Kilobyte, 1},
                  {"B", SizeUnit::Byte, 1}};
    const auto endsWith = [&rest](std::string_view suffix) {
        if (rest.size() < suffix.size())
            return false;
        const std::string_view tail = rest.substr(rest.size() - suffix.size());
        for (std::size_t i = 0; i < suffix.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(tail[i])) !=
                std::tolower(static_cast<unsigned char>(suffix[i])))
                return false;
        return true;
    };
    int64_t times = 0;
    // Suffixes are tried in table order and the first match wins, so "MiB" and "MB" come before
    // the bare "B" they also end with. Case is ignored, so "mb" counts as MB.
    for (const auto& unit : kUnits) {
        if (endsWith(unit.suffix)) {
            size.unit = unit.unit;
            // Gigabytes become megabytes times 1024, so ">2GB" gives AtLeast, Megabyte and value
            // 2048.
            times = unit.times;
            rest.remove_suffix(unit.suffix.size());
            break;
        }
    }
    // Text without a known suffix, such as ">100", is refused.
    if (times == 0)
        return std::nullopt;
    // Far beyond any file, and the product in bytes stays inside 64 bits.
    const auto value = ParseCount(rest, int64_t{1} << 40);
    // The count is capped at 2^40 of the unit, and for gigabytes at 2^40/1024 = 2^30. The stored
    // value is thus at most 2^40 megabytes, which is 2^60 bytes.
    if (!value || *value > (int64_t{1} << 40) / times)
        return std::nullopt;
    size.value = *value * times;
    return size;
}

std::optional<std::chrono::year_month_day> ParseDay(const std::string& text)
{
    int y = 0;
    unsigned m = 0, d = 0;
    // Only the exact YYYY-MM-DD shape passes, so a single-digit month must be written with a
    // leading zero.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return std::nullopt;
    const auto y4 = ParseCount(std::string_view(text).substr(0, 4), 9999);
    const auto m2 = ParseCount(std::string_view(text).substr(5, 2), 12);
    const auto d2 = ParseCount(std::string_view(text).substr(8, 2), 31);
    if (!y4 || !m2 || !d2)
        return std::nullopt;
    y = static_cast<int>(*y4);
    m = static_cast<unsigned>(*m2);
    d = static_cast<unsigned>(*d2);
    const std::chrono::year_month_day day{std::chrono::year(y), std::chrono::month(m), std::chrono::day(d)};
    // Fields within range can still name no day, such as day 31 in a 30-day month, and ok()
    // refuses those.
    if (!day.ok())
        return std::nullopt;
    return day;
}

std::chrono::year_month_day LocalToday()
{
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    ::localtime_r(&now, &t);
    return std::chrono::year_month_day{std::chrono::year(t.tm_year + 1900),
                                       std::chrono::month(static_cast<unsigned>(t.tm_mon + 1)),
                                       std::chrono::day(static_cast<unsigned>(t.tm_mday))};
}

// ---- output ----

// {"name", "tag", the tag fields, "quality"}, texts as the window shows them; the name's raw bytes
// in "path_bytes" when it is not UTF-8, so a script can still open the file.
void AppendRowJson(std::string& out, const FileInfoRow& row, const std::optional<Id3v2Fields>& v2,
                   const TID3v1Tag& tag)
{
    JsonObjectWriter j(out);
    // The raw-bytes key is "path_bytes" instead of the default "name_bytes".
    j.Path("name", row.NameBytes, "path_bytes");
    j.Bool("tag", row.HasTag);
    j.String("title", row.Columns[ficTitle]);
    j.String("artist", row.Columns[ficArtist]);
    j.String("album", row.Columns[ficAlbum]);
    j.String("genre", row.Columns[ficGenre]);
    j.String("year", row.Columns[ficYear]);
    j.String("track", row.Columns[ficTrack]);
    j.String("comment", row.Columns[ficComment]);
    j.String("quality", row.Columns[ficQuality]);
    // AppendId3v2Json adds its keys to the same object before End closes it.
    AppendId3v2Json(j, v2, tag);
    j.End();
}

// The columns between tabs, each escaped: a line feed in a name or a tag must not split the row,
// nor a tab in a tag add a column.
std::string RowText(const FileInfoRow& row)
{
    // Works on a copy so the caller's row keeps its raw columns.
    FileInfoRow shown = row;
    for (std::string& column : shown.Columns)
        column = EscapeControls(column);
    return FileInfoRowText(shown);
}

// ---- the shared run ----

// Walks, examines each delivered file and prints the rows as they come, in walk order.
// With nul (-0/--null) only each file's path is printed, ended by a NUL, for xargs -0.
int RunListing(const char* command, const std::string& folder, const FileSearchCriteria* criteria,
               FileSearchOptions walk, bool withPath, bool json, bool nul, bool v2Fallback, CliContext& ctx)
{
    std::error_code notFolder;
    // With the error_code overload, a missing or unreadable DIR is reported as not a folder
    // instead of throwing.
    if (!std::filesystem::is_directory(folder, notFolder)) {
        RefuseFolder(ctx, command, folder);
        return kExitFailed;
    }
    bool skipped = false;
    // Both callbacks only report the file or folder and mark the run failed; the walk goes on past
    // it.
    walk.onUnreadable = [&](const std::string& path, std::error_code ec) {
        skipped = true;
        RefuseFile(ctx, command, path, ec);
    };
    walk.onUnreadableFolder = [&](const std::string& path, std::error_code ec) {
        skipped = true;
        ReportUnreadableFolder(ctx, command, path, ec);
    };
    TAudioInfo info;
    // One TAudioInfo is reused for every file, so the flag is set once before the walk.
    info.WithId3v2 = true; // read with the header, from the same bytes
    std::string line;
    FindFiles(walk, [&](const FoundFile& file) {
        ExaminedFile examined = ExamineFoundFile(file, criteria, withPath, info, v2Fallback);
        examined.row.Columns[ficQuality] = QualityWords(info);
        switch (examined.outcome) {
        case ExamineOutcome::Listed: {
            if (nul) {
                // With --null only the path prints; the tag column and the row or JSON text are
                // not built.
                WritePathLine(ctx.out, file.Path(), true);
                break;
            }
            // The marks and "tag" speak of the ID3v1 tag the file really has, also where the
            // fallback filled the columns from ID3v2.
            if (examined.tagFromV2) {
                // When the columns came from ID3v2, the working ID3v1 tag is emptied. The tag
                // column and the shadowed fields then compare the ID3v2 tag against no ID3v1 tag.
                examined.row.HasTag = false;
                ResetWorkingTag(info.Tag);
                info.Tag.HasTag = false;
            }
            const std::optional<Id3v2Fields>& v2 = info.Id3v2;
            // Without an ID3v2 tag the list of shadowed fields is empty.
            examined.row.Columns[ficTag] = TagColumnText(
                examined.row.HasTag, v2, v2 ? ShadowedFields(info.Tag, *v2) : std::vector<int>());
            // line is one buffer reused across files, and each row goes out in a single stream
            // insertion.
            line.clear();
            if (json)
                AppendRowJson(line, examined.row, v2, info.Tag);
            else
                line = RowText(examined.row);
            line += '\n';
            ctx.out << line;
            break;
        }
        case ExamineOutcome::Rejected:
            break;
        case ExamineOutcome::Unreadable:
            skipped = true;
            RefuseFile(ctx, command, file.Path(), examined.error);
            break;
        }
        // Returning true keeps the walk going; no file stops it.
        return true;
    });
    // Flushed so that every row is out before the exit status is set.
    ctx.out.flush();
    return skipped ? kExitFailed : kExitOk;
}

// ---- search ----

constexpr const char* kV2FallbackListingHelp =
    "A file without an ID3v1 tag is searched and shown through its ID3v2 values, converted as "
    "tag from-v2 converts them (its tag column still says no)";

constexpr const char* kNullListingHelp =
    "Print only each file's path (DIR and the name, even where rows show bare names), ended by a "
    "NUL character instead of a line feed and not escaped (for xargs -0)";

struct SearchOptions {
    std::string folder = ".";
    bool noSubdirs = false;
    std::string mask = "*.mp3";
    std::vector<std::string> between;
    std::string newerThan;
    std::string size;
    std::string contains;
    std::vector<std::string> has;
    std::vector<std::string> lacks;
    bool json = false;
    bool null = false;
    bool v2Fallback = false;
    // Lets RunSearch tell a bare --has from no --has, since both leave has empty.
    CLI::Option* hasOption = nullptr;
    CLI::Option* lacksOption = nullptr;
};

TagFieldSet FieldsOf(const std::vector<std::string>& values)
{
    // A bare --has or --lacks yields kNoFields. For --has, that asks only that a tag exists.
    return values.empty() ? kNoFields : ParseFields(values.front()).value_or(kNoFields);
}

int RunSearch(const SearchOptions& o, CliContext& ctx)
{
    // A bad mask exits with status 2 before any folder is read.
    if (!IsValidFileMask(o.mask)) {
        // The window shows this text in a message box; one line suits a terminal.
        Complain(ctx) << o.mask << ": Invalid filename specified\n";
        return kExitUsage;
    }
    SearchSettings s;
    s.location = o.folder;
    s.subfolders = !o.noSubdirs;
    s.mask = o.mask;
    // expected(2) makes --between take exactly two days, and its check has already accepted each
    // one, so the dereferences below hold.
    if (o.between.size() == 2) {
        s.between = true;
        s.firstDay = *ParseDay(o.between[0]);
        s.lastDay = *ParseDay(o.between[1]);
        // Equal days are allowed and select that one day.
        if (s.firstDay > s.lastDay) {
            Complain(ctx) << "--between: the first day follows the last\n";
            return kExitUsage;
        }
    }
    if (!o.newerThan.empty()) {
        // The option's check already accepted this text, so the dereference holds.
        const Age age = *ParseAge(o.newerThan);
        s.notOlder = true;
        s.ageCount = age.count;
        s.ageUnit = age.unit;
    }
    if (!o.size.empty()) {
        const Size size = *ParseSize(o.size);
        s.bySize = true;
        s.sizeRelation = size.relation;
        s.sizeValue = size.value;
        s.sizeUnit = size.unit;
    }
    // The bytes looked for are the program's 8-bit text, as tags hold it.
    s.byContent = !o.contains.empty();
    // Converted even when empty; byContent alone decides whether content is searched.
    s.content = Utf8ToCp1250(o.contains);
    s.mustHave = o.hasOption->count() > 0;
    s.haveFields = FieldsOf(o.has);
    s.mustLack = o.lacksOption->count() > 0;
    s.lackFields = FieldsOf(o.lacks);
    // Only an overlap conflicts. "--has title --lacks year" passes, "--has title --lacks title"
    // does not, and a bare --has never conflicts.
    if (s.mustHave && s.mustLack && (s.haveFields & s.lackFields) != 0) {
        Complain(ctx) << "a field cannot be asked for both filled (--has) and empty (--lacks)\n";
        return kExitUsage;
    }
    // The criteria are built against the local calendar day, read once per run.
    const FileSearchCriteria criteria = BuildSearchCriteria(s, LocalToday());
    // Rows show paths when subfolders are searched and bare names otherwise.
    return RunListing("search", o.folder, &criteria, criteria.walk, s.subfolders, o.json, o.null,
                      o.v2Fallback, ctx);
}

std::string CheckFields(const std::string& text)
{
    // A CLI11 check returns an empty string to accept and a message to refuse.
    return ParseFields(text) ? std::string() : "a comma list of title,artist,album,genre,comment,year,track";
}

void AddSearchCommand(CLI::App& app, CliContext& ctx)
{
    auto o = std::make_shared<SearchOptions>();
    CLI::App* search = app.add_subcommand(
        "search", "List the MP3 files of a folder tree that have the given name, date, size, content and "
                  "tag fields, with their tags and quality. Only files with MPEG audio and a name ending "
                  "in .mp3 are listed. Text: ten TAB-separated columns (name, tag, title, artist, album, "
                  "genre, year, track, comment, quality); the tag column says yes or no for the ID3v1 tag, "
                  "with +v2 when the file has an ID3v2 tag and +v2! when players show some field from "
                  "it other than the ID3v1 tag holds. JSON rows add id3v2 (or null) and shadowed.\n"
                  "Exit status: 0 done, 1 a file or folder could not be read (named on stderr and "
                  "skipped), 2 usage error");
    search->add_option("DIR", o->folder, "The folder to search (default: the current one)");
    search->add_flag("--no-subdirs", o->noSubdirs, "Only the folder itself; rows then show bare names");
    search->add_option("--name", o->mask, "Name mask with * and ?, any case (default *.mp3; no dot: MASK.*)");
    auto* between =
        search->add_option("--between", o->between, "Modified on these days or between them")
            ->expected(2)
            ->type_name("YYYY-MM-DD YYYY-MM-DD")
            ->check([](const std::string& d) { return ParseDay(d) ? std::string() : "a day as YYYY-MM-DD"; });
    search
        ->add_option("--newer-than", o->newerThan,
                     "Modified at most N hours, days, weeks, months (31 days) or years (365 days) "
                     "before the start of today")
        ->type_name("N{h,d,w,m,y}")
        ->check([](const std::string& a) {
            return ParseAge(a) ? std::string() : "N{h,d,w,m,y}, N from 1 to 2000";
        })
        ->excludes(between);
    search
        ->add_option("--size", o->size,
                     "Exactly (=), at least (>) or at most (<) N bytes, kilobytes, megabytes or gigabytes "
                     "(B, kB, MB, GB in any case, or KiB, MiB, GiB; all 1024-based)")
        ->type_name("{=,>,<}N{B,kB,MB,GB}")
        ->check([](const std::string& s) { return ParseSize(s) ? std::string() : "{=,>,<}N{B,kB,MB,GB}"; });
    search->add_option("--contains", o->contains,
                       "Bytes the file holds anywhere (ASCII letters in any case)");
    o->hasOption = search->add_option("--has", o->has, "The file has a tag, with these fields filled")
                       ->expected(0, 1)
                       ->type_name("[FIELDS]")
                       ->check(CheckFields);
    o->lacksOption =
        search->add_option("--lacks", o->lacks, "These fields are empty, in the files that have a tag")
            ->expected(0, 1)
            ->type_name("[FIELDS]")
            ->check(CheckFields);
    CLI::Option* searchJson = search->add_flag("--json", o->json, "One JSON object per file (JSON Lines)");
    // --null and --json exclude each other, because each decides the whole output.
    search->add_flag("-0,--null", o->null, kNullListingHelp)->excludes(searchJson);
    search->add_flag("--v2-fallback", o->v2Fallback, kV2FallbackListingHelp);
    search->callback([o, &ctx] { ctx.exitCode = RunSearch(*o, ctx); });
}

// ---- list ----

struct ListOptions {
    std::string folder = ".";
    bool recursive = false;
    bool json = false;
    bool null = false;
    bool v2Fallback = false;
};

void AddListCommand(CLI::App& app, CliContext& ctx)
{
    auto o = std::make_shared<ListOptions>();
    CLI::App* list = app.add_subcommand(
        "list", "List every *.mp3 file of a folder with its tag and quality (\"unknown\" without MPEG "
                "audio). Text: ten TAB-separated columns as in search.\n"
                "Exit status: 0 done, 1 a file or folder could not be read (named on stderr and skipped)");
    list->add_option("DIR", o->folder, "The folder (default: the current one)");
    list->add_flag("--recursive", o->recursive, "With all subfolders; rows then show full paths");
    CLI::Option* listJson = list->add_flag("--json", o->json, "One JSON object per file (JSON Lines)");
    list->add_flag("-0,--null", o->null, kNullListingHelp)->excludes(listJson);
    list->add_flag("--v2-fallback", o->v2Fallback, kV2FallbackListingHelp);
    list->callback([o, &ctx] {
        // list passes no criteria. ListingOptions sets up the walk, and rows show full paths only
        // with --recursive.
        ctx.exitCode = RunListing("list", o->folder, nullptr, ListingOptions(o->folder, o->recursive),
                                  o->recursive, o->json, o->null, o->v2Fallback, ctx);
    });
}

} // namespace

void AddSearchCommands(CLI::App& app, CliContext& ctx)
{
    // Both commands are registered on the same app with the same context.
    AddSearchCommand(app, ctx);
    AddListCommand(app, ctx);
}

} // namespace korvan::cli
