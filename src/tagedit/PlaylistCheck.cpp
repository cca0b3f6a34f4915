/*
 * Decides, for each entry of a playlist, whether mpv and VLC would open the file it names.
 * CheckPlaylistFile reads the bytes and passes them to CheckPlaylistText with the playlist's
 * absolute folder. There the text is parsed into entries: remote URLs are only marked, while other
 * entries, and comment lines that name a file of the folder, go through ResolveEntry once per
 * player. ResolveEntry applies that player's rules from kReadingRules and looks the resulting path
 * up. It compares the result with IntendedPath, the writer's meaning, to name the rule that led
 * the entry astray.
 */
#include "tagedit/PlaylistCheck.h"

#include "shell/Cp1250.h"
#include "shell/FileAttributes.h"
#include "shell/Utf8.h"

#include <algorithm>

namespace korvan {

namespace {

namespace fs = std::filesystem;

// One row of the fault table: the JSON code and the Czech and English reasons shown for one fault.
struct FaultText {
    EntryFault fault;
    std::string_view code;
    std::string_view czech;
    std::string_view english;
};

// One row per EntryFault value; None carries empty texts because a passing entry has no reason to
// show.
constexpr std::array<FaultText, 10> kFaultTexts = {{
    {EntryFault::None, "none", "", ""},
    {EntryFault::Missing, "missing", "soubor neexistuje", "no such file"},
    {EntryFault::Folder, "folder", "odkaz vede na složku, ne na soubor",
     "the entry leads to a folder, not a file"},
    {EntryFault::Comment, "comment", "řádek začínající # se čte jako komentář",
     "a line starting with # is read as a comment"},
    {EntryFault::Fragment, "fragment", "VLC čte # jako začátek kotvy a zbytek názvu vynechá",
     "VLC reads # as the start of a fragment and drops the rest of the name"},
    {EntryFault::Query, "query", "VLC čte ? jako začátek dotazu a zbytek názvu vynechá",
     "VLC reads ? as the start of a query and drops the rest of the name"},
    {EntryFault::Percent, "percent", "VLC čte %XX jako zakódovaný znak: jiný název",
     "VLC decodes %XX to another character: another name"},
    {EntryFault::Latin1, "latin1", "VLC čte bajty, které nejsou UTF-8, jako Latin-1",
     "VLC reads bytes that are not UTF-8 as Latin-1"},
    {EntryFault::Windows1250, "windows_1250", "playlist je v kódování Windows-1250, přehrávač čte UTF-8",
     "the playlist is in Windows-1250; the player reads UTF-8"},
    {EntryFault::BadUri, "bad_uri", "URI neukazuje na místní soubor", "the URI names no local file"},
}};

// Linear search by fault value. A value without a row gets the None row, so callers always receive
// a reference, with empty texts.
const FaultText& TextOf(EntryFault fault)
{
    for (const FaultText& text : kFaultTexts)
        if (text.fault == fault)
            return text;
    return kFaultTexts[0];
}

std::string Latin1ToUtf8(std::string_view bytes)
{
    std::string text;
    // Each byte becomes the code point of equal value, as Latin-1 maps bytes 0-255 to
    // U+0000-U+00FF: byte 0xE9 becomes the two UTF-8 bytes C3 A9.
    for (const char c : bytes)
        AppendUtf8(text, static_cast<unsigned char>(c));
    return text;
}

bool IsRegular(const std::string& path, FileStatus& status)
{
    // A path whose status cannot be read counts as no regular file; status is filled for a later
    // SameFile comparison.
    return !GetFileStatus(path, status) && status.isRegular;
}

bool IsFolder(const std::string& path)
{
    FileStatus status;
    return !GetFileStatus(path, status) && status.isDirectory;
}

std::string InFolder(const fs::path& folder, std::string_view relative)
{
    // Joins the paths and collapses "." and ".." by text only, without asking the filesystem:
    // folder /m with "./a/../b.mp3" gives "/m/b.mp3".
    return (folder / fs::path(std::string(relative))).lexically_normal().string();
}

bool IsFileUri(std::string_view text)
{
    // Matches "file:" in any letter case, since OR-ing 0x20 folds ASCII capitals to lowercase.
    // Unlike HasUriScheme it needs no "//", so "file:/p" counts.
    return text.size() >= 5 && (text[0] | 0x20) == 'f' && (text[1] | 0x20) == 'i' &&
           (text[2] | 0x20) == 'l' && (text[3] | 0x20) == 'e' && text[4] == ':';
}

// A relative entry read as a URI reference: fragment and query cut off, "%XX" decoded. fault is the
// first rule that changed the text.
std::string AsUriReference(std::string_view text, Player player, EntryFault& fault)
{
    // npos stands for a rule the player does not apply, so min picks the earlier of the applicable
    // characters: in VLC "a?b#c" is cut at the "?" with fault Query.
    const size_t hash =
        RuleApplies(ReadingRule::FragmentCut, player) ? text.find('#') : std::string_view::npos;
    const size_t query = RuleApplies(ReadingRule::QueryCut, player) ? text.find('?') : std::string_view::npos;
    const size_t cut = std::min(hash, query);
    if (cut != std::string_view::npos) {
        fault = cut == hash ? EntryFault::Fragment : EntryFault::Query;
        text = text.substr(0, cut);
    }
    std::string decoded(text);
    // Decoding sets Percent only when no cut did first: VLC reads "a%23b#c.mp3" as "a#b", and the
    // fault stays Fragment.
    if (RuleApplies(ReadingRule::PercentDecoded, player) && PercentDecode(text, decoded) &&
        fault == EntryFault::None)
        fault = EntryFault::Percent;
    return decoded;
}

} // namespace

std::string_view PlayerName(Player player)
{
    return player == Player::Mpv ? "mpv" : "VLC";
}

bool RuleApplies(ReadingRule rule, Player player)
{
    // Reads the player's column in the rule's row of kReadingRules; a rule without a row applies
    // in no player.
    for (const ReadingRuleInfo& info : kReadingRules)
        if (info.rule == rule)
            return player == Player::Mpv ? info.mpv : info.vlc;
    return false;
}

std::string_view EntryFaultCode(EntryFault fault)
{
    return TextOf(fault).code;
}

std::string_view EntryFaultCzech(EntryFault fault)
{
    return TextOf(fault).czech;
}

std::string_view EntryFaultEnglish(EntryFault fault)
{
    return TextOf(fault).english;
}

bool IntendedPath(const PlaylistEntry& entry, const fs::path& folder, std::string& path)
{
    // Comment lines name no path. Any scheme other than file gives false through FileUriPath,
    // which requires "file:".
    if (entry.comment)
        return false;
    if (HasUriScheme(entry.text) || IsFileUri(entry.text))
        return FileUriPath(entry.text, path);
    // Absolute paths are only normalized by text. Anything else is taken from the playlist's
    // folder with its bytes unchanged, with no URI-reference reading.
    path = entry.text.front() == '/' ? fs::path(entry.text).lexically_normal().string()
                                     : InFolder(folder, entry.text);
    return true;
}

PlayerVerdict ResolveEntry(const PlaylistEntry& entry, Player player, const fs::path& folder)
{
    PlayerVerdict verdict;
    // A comment line is checked only for whether the player skips it; both players in the table
    // do, so it fails with Comment in each.
    if (entry.comment) {
        verdict.fault =
            RuleApplies(ReadingRule::CommentLine, player) ? EntryFault::Comment : EntryFault::None;
        return verdict;
    }
    EntryFault changedBy = EntryFault::None;
    std::string text = entry.text;
    // Bytes that are not UTF-8 are recoded first, so the later steps see what VLC sees.
    if (RuleApplies(ReadingRule::Latin1Fallback, player) && !IsValidUtf8(text)) {
        text = Latin1ToUtf8(text);
        changedBy = EntryFault::Latin1;
    }
    // File URIs and absolute paths resolve alike in both players; only relative paths pass through
    // the URI-reference rules.
    if (HasUriScheme(text) || IsFileUri(text)) {
        if (!FileUriPath(text, verdict.path)) {
            verdict.fault = EntryFault::BadUri;
            return verdict;
        }
    } else if (text.front() == '/') {
        verdict.path = fs::path(text).lexically_normal().string();
    } else if (RuleApplies(ReadingRule::RelativeToFolder, player)) {
        verdict.path = InFolder(folder, AsUriReference(text, player, changedBy));
    } else {
        verdict.path = text;
    }

    FileStatus found;
    // A file was found. When no rule changed the text, it is the file named and the entry passes.
    if (IsRegular(verdict.path, found)) {
        if (changedBy == EntryFault::None)
            return verdict;
        // A rule led elsewhere than the entry names: wrong only when the named file exists.
        std::string intended;
        FileStatus meant;
        // The player opened some file, which is counted wrong only if the file the writer meant
        // also exists and is a different one. So VLC reading "a%20b.mp3" as "a b.mp3" passes when
        // only "a b.mp3" exists.
        if (IntendedPath(entry, folder, intended) && IsRegular(intended, meant) && !SameFile(meant, found))
            verdict.fault = changedBy;
        return verdict;
    }
    // A folder is reported only for text as written; when a rule changed the text, that rule is
    // the reason given.
    if (changedBy == EntryFault::None && IsFolder(verdict.path)) {
        verdict.fault = EntryFault::Folder;
        return verdict;
    }
    // Nothing there: a playlist saved in Windows-1250 names files whose names are UTF-8.
    if (!IsValidUtf8(entry.text)) {
        PlaylistEntry asCp1250 = entry;
        asCp1250.text = Cp1250ToUtf8(entry.text);
        std::string converted;
        FileStatus status;
        if (IntendedPath(asCp1250, folder, converted) && IsRegular(converted, status)) {
            verdict.fault = EntryFault::Windows1250;
            return verdict;
        }
    }
    // Otherwise the rule that changed the text explains the miss, or the file simply does not
    // exist.
    verdict.fault = changedBy != EntryFault::None ? changedBy : EntryFault::Missing;
    return verdict;
}

int PlaylistCheckResult::Failing() const
{
    // An entry counts once, even when it fails in both players.
    return static_cast<int>(
        std::count_if(entries.begin(), entries.end(), [](const EntryCheck& e) { return e.Fails(); }));
}

PlaylistCheckResult CheckPlaylistText(std::string_view bytes, PlaylistKind kind, const fs::path& folder)
{
    PlaylistCheckResult result;
    result.contents = ReadPlaylistText(bytes, kind);
    for (const PlaylistEntry& entry : result.contents.entries) {
        EntryCheck check;
        check.entry = entry;
        if (entry.comment) {
            // Only a comment that names a file of the folder is an entry lost.
            FileStatus status;
            // The whole line, "#" included, is looked up as a name in the folder: "#1 intro.mp3"
            // is kept only if that file exists, otherwise the line is dropped from entries.
            if (!IsRegular(InFolder(folder, entry.text), status))
                continue;
        } else if (HasUriScheme(entry.text) && !IsFileUri(entry.text)) {
            check.remote = true;
            result.entries.push_back(std::move(check));
            continue;
        }
        // Each verdict is stored at its Player's enum value, matching the index
        // EntryCheck::verdicts uses.
        for (const Player player : kPlayers)
            check.verdicts[static_cast<size_t>(player)] = ResolveEntry(entry, player, folder);
        result.entries.push_back(std::move(check));
    }
    return result;
}

PlaylistCheckResult CheckPlaylistFile(const fs::path& playlist)
{
    std::string bytes;
    // A read failure gives a result with only error set: no contents and no entries.
    if (std::error_code ec = ReadPlaylistFile(playlist, bytes)) {
        PlaylistCheckResult result;
        result.error = ec;
        return result;
    }
    std::error_code ec;
    const fs::path absolute = fs::absolute(playlist, ec).lexically_normal();
    // The kind comes from the extension first, and from the bytes only when the name says nothing.
    return CheckPlaylistText(bytes, PlaylistKindOf(playlist, bytes), absolute.parent_path());
}

bool NameWantsUri(std::string_view name)
{
    // True for "#" or "?" anywhere or for bytes that are not UTF-8; otherwise only when some "%XX"
    // would decode, so "100%.mp3" needs no URI but "a%41.mp3" does.
    if (name.find_first_of("#?") != std::string_view::npos || !IsValidUtf8(name))
        return true;
    std::string decoded;
    return PercentDecode(name, decoded);
}

} // namespace korvan
