#pragma once
// Reading M3U and PLS playlists that come from anywhere (our writer, other programs, hand edits):
// every entry with the exact place of its bytes in the file, so that a check can resolve it and a
// rewrite can change exactly those bytes and keep every other byte, line end and BOM.
//
// The reader never fails on content: a file that is not text (NUL bytes, a UTF-16 BOM) is marked
// so and gives no entries; everything else gives the entries it can find.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace korvan {

enum class PlaylistKind { M3u, Pls };

struct PlaylistEntry {
    std::size_t line = 0;   // 1-based
    std::size_t offset = 0; // where text starts in the file's bytes
    // The entry's bytes: the M3U line or the PLS value, without line end and surrounding blanks.
    std::string text;
    // A line that names a file but is read as a comment: an M3U line starting with "#" that is not
    // a directive ("#EXTM3U", "#EXTINF:..."). text is the whole line then.
    bool comment = false;
    int plsNumber = 0; // the N of "FileN=", 0 for M3U
};

struct PlaylistContents {
    PlaylistKind kind = PlaylistKind::M3u;
    bool utf8Bom = false;
    // False for bytes that are no playlist we can read: NUL bytes, or UTF-16/32 text.
    bool text = true;
    std::vector<PlaylistEntry> entries; // in file order
    // PLS: "NumberOfEntries=" as written, -1 without one.
    int declaredEntries = -1;
};

// The kind by the name's extension (".pls", ".m3u", ".m3u8" in any letter case), else by the
// content: "[playlist]" as the first line is PLS, anything else M3U.
PlaylistKind PlaylistKindOf(const std::filesystem::path& path, std::string_view bytes);

PlaylistContents ReadPlaylistText(std::string_view bytes, PlaylistKind kind);

// Reads the file (any size a playlist may have: refused beyond 64 MiB as not a playlist).
std::error_code ReadPlaylistFile(const std::filesystem::path& path, std::string& bytes);

// ---- file URIs (RFC 8089 / RFC 3986) ----

// "file://" and the absolute path with every byte outside the unreserved set (letters, digits,
// "-", ".", "_", "~") and "/" percent-encoded as bytes, so any name, UTF-8 or not, reads back.
std::string FileUri(std::string_view absolutePath);

// True when text starts with a URI scheme ("name:" then "//"), as players tell a URL from a path.
bool HasUriScheme(std::string_view text);

// The path of a file URI ("file:///p", "file://localhost/p", "file:/p"), percent-decoded, query
// and fragment dropped; false when text is no local file URI or decodes to no absolute path.
bool FileUriPath(std::string_view text, std::string& path);

// Decodes every "%XX" of two hex digits; other "%" stay. Returns whether anything was decoded.
bool PercentDecode(std::string_view text, std::string& decoded);

} // namespace korvan
