#pragma once
// Would the players our users run open every entry of a playlist? Each entry is resolved as mpv
// and VLC resolve it (the rules are one table, kReadingRules, as measured with mpv 0.35 and VLC 3.0)
// and the file it leads to is looked up; an entry that leads nowhere, to a folder, or to another
// file than it names fails in that player, with the rule that made it so.

#include "tagedit/PlaylistRead.h"

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace korvan {

enum class Player { Mpv, Vlc };
inline constexpr std::array<Player, 2> kPlayers = {Player::Mpv, Player::Vlc};
std::string_view PlayerName(Player player); // "mpv", "VLC"

// How a player reads an entry. Each rule either applies in a player or not (kReadingRules).
enum class ReadingRule {
    CommentLine,      // an M3U line starting with "#" is a comment, also when it names a file
    RelativeToFolder, // a path that does not start with "/" is taken from the playlist's folder
    FileUriDecoded,   // "file://" URIs are percent-decoded to a path
    FragmentCut,      // a relative entry is a URI reference: "#" starts a fragment, cut off
    QueryCut,         // ... and "?" a query, cut off
    PercentDecoded,   // ... and "%XX" is decoded to its byte
    Latin1Fallback,   // an entry that is not UTF-8 is read as Latin-1 (ISO 8859-1)
};

struct ReadingRuleInfo {
    ReadingRule rule;
    bool mpv;
    bool vlc;
};

inline constexpr std::array<ReadingRuleInfo, 7> kReadingRules = {{
    {ReadingRule::CommentLine, true, true},
    {ReadingRule::RelativeToFolder, true, true},
    {ReadingRule::FileUriDecoded, true, true},
    {ReadingRule::FragmentCut, false, true},
    {ReadingRule::QueryCut, false, true},
    {ReadingRule::PercentDecoded, false, true},
    {ReadingRule::Latin1Fallback, false, true},
}};

bool RuleApplies(ReadingRule rule, Player player);

// Why an entry fails in a player.
enum class EntryFault {
    None,
    Missing,     // no file of that name
    Folder,      // the entry leads to a folder
    Comment,     // a name starting with "#" read as a comment
    Fragment,    // "#" read as the start of a fragment
    Query,       // "?" read as the start of a query
    Percent,     // "%XX" decoded: another name
    Latin1,      // bytes that are not UTF-8 read as Latin-1
    Windows1250, // the playlist is in Windows-1250: the name exists in UTF-8, not in these bytes
    BadUri,      // a file URI that is no absolute local path
};

// The reason, for the window (Czech), the command line (English) and JSON ("fragment", "bad_uri").
std::string_view EntryFaultCode(EntryFault fault);
std::string_view EntryFaultCzech(EntryFault fault);
std::string_view EntryFaultEnglish(EntryFault fault);

struct PlayerVerdict {
    EntryFault fault = EntryFault::None;
    std::string path; // the path the player opens (bytes); empty for a comment or a bad URI
};

struct EntryCheck {
    PlaylistEntry entry;
    bool remote = false;                   // a URL of another scheme (http:// ...): not looked up
    std::array<PlayerVerdict, 2> verdicts; // by Player
    bool Fails() const
    {
        return verdicts[0].fault != EntryFault::None || verdicts[1].fault != EntryFault::None;
    }
};

// The entry as its writer meant it: a file URI decoded, a path taken from the folder, bytes as
// they stand. False for comment lines, remote URLs and bad URIs.
bool IntendedPath(const PlaylistEntry& entry, const std::filesystem::path& folder, std::string& path);

// Resolves one entry in one player; folder is the playlist's folder (absolute).
PlayerVerdict ResolveEntry(const PlaylistEntry& entry, Player player, const std::filesystem::path& folder);

struct PlaylistCheckResult {
    PlaylistContents contents;
    std::vector<EntryCheck> entries; // every entry (and comment line naming a file), in file order
    std::error_code error;           // the file could not be read
    int Failing() const;
};

// Checks playlist bytes as they would stand in folder (the window checks before writing).
PlaylistCheckResult CheckPlaylistText(std::string_view bytes, PlaylistKind kind,
                                      const std::filesystem::path& folder);
PlaylistCheckResult CheckPlaylistFile(const std::filesystem::path& playlist);

// Names that only the URI form writes so that every player opens them: holding "#", "?", "%XX"
// or bytes that are not UTF-8.
bool NameWantsUri(std::string_view name);

} // namespace korvan
