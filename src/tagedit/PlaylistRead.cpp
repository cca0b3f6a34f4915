/*
 * Parses playlist bytes into entries that remember their line and byte offset, and builds and
 * reads file URIs. A file is loaded whole, its kind taken from name or content, and its lines
 * split once. The lines are then read as M3U or PLS, each trimmed, with the position where the
 * entry's text starts recorded. Offsets always count from the first byte of the file, BOM
 * included, so a caller can splice new text in at an entry's offset without parsing again. The URI
 * helpers encode any byte a name holds and decode file URIs back to absolute paths.
 */
#include "tagedit/PlaylistRead.h"

#include "shell/FileAttributes.h"
#include "shell/Posix.h"
#include "shell/RegularFile.h"
#include "shell/TextHelpers.h"
#include "shell/UniqueFd.h"

#include <fcntl.h>

namespace korvan {

namespace {

// Playlists are small; a file this large is something else, and reading it whole would only cost.
constexpr int64_t kLargestPlaylist = 64 << 20;

// Only space and tab are blanks; CR and LF never appear inside a line, because SplitLines removed
// them.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Compares byte by byte with ASCII case folding, so non-ASCII bytes must match exactly; an empty
// prefix always matches.
bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (LowerAscii(text[i]) != LowerAscii(prefix[i]))
            return false;
    return true;
}

bool IsHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Expects a character that passed IsHex: digits map by subtraction, letters by folding to
// lowercase with 0x20, so 'B' gives 11.
int HexValue(char c)
{
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

// One line of the file: [start, end) without its line end. Lines end at LF, CR LF or a lone CR.
struct Line {
    size_t start = 0;
    size_t end = 0;
};

// Example "a\r\nb\rc": lines [0,1), [3,4), [5,6). A final line end adds no empty line; two line
// ends in a row give an empty line, which both readers skip.
std::vector<Line> SplitLines(std::string_view bytes, size_t from)
{
    std::vector<Line> lines;
    size_t start = from;
    for (size_t i = from; i < bytes.size(); ++i) {
        if (bytes[i] != '\n' && bytes[i] != '\r')
            continue;
        lines.push_back({start, i});
        // CR LF is one line end; skipping its LF keeps the LF from ending an extra empty line.
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    // The last line needs no line end to count.
    if (start < bytes.size())
        lines.push_back({start, bytes.size()});
    return lines;
}

// The line without surrounding blanks, and where that starts.
std::string_view Trimmed(std::string_view bytes, Line line, size_t& offset)
{
    size_t begin = line.start;
    size_t end = line.end;
    while (begin < end && IsBlank(bytes[begin]))
        ++begin;
    while (end > begin && IsBlank(bytes[end - 1]))
        --end;
    // offset indexes the whole bytes, not the line, so an entry points straight into the file.
    offset = begin;
    return bytes.substr(begin, end - begin);
}

void ReadM3u(std::string_view bytes, const std::vector<Line>& lines, PlaylistContents& contents)
{
    for (size_t n = 0; n < lines.size(); ++n) {
        size_t offset = 0;
        const std::string_view text = Trimmed(bytes, lines[n], offset);
        if (text.empty())
            continue;
        // Line numbers are 1-based; plsNumber stays 0 for M3U.
        PlaylistEntry entry{n + 1, offset, std::string(text), false, 0};
        if (text.front() == '#') {
            // Directives ("#EXTM3U", "#EXTINF:...", "#EXTGRP:...") are no names; other comment
            // lines may be a name that starts with "#" and was written without "./".
            if (StartsWithNoCase(text, "#EXT") || text.size() == 1)
                continue;
            entry.comment = true;
        }
        contents.entries.push_back(std::move(entry));
    }
}

// A number of decimal digits that fits an int; -1 otherwise.
int SmallNumber(std::string_view digits)
{
    // Nine digits are at most 999,999,999, below the int limit, so the loop cannot overflow; empty
    // or longer text gives -1.
    if (digits.empty() || digits.size() > 9)
        return -1;
    int value = 0;
    for (char c : digits) {
        if (!IsDigitChar(c))
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

void ReadPls(std::string_view bytes, const std::vector<Line>& lines, PlaylistContents& contents)
{
    for (size_t n = 0; n < lines.size(); ++n) {
        size_t offset = 0;
        const std::string_view text = Trimmed(bytes, lines[n], offset);
        // Lines without "=", such as the "[playlist]" header, are skipped.
        const size_t equals = text.find('=');
        if (equals == std::string_view::npos)
            continue;
        std::string_view key = text.substr(0, equals);
        // Blanks around "=" are dropped: "File1 = a.mp3" gives key "File1" and value "a.mp3".
        while (!key.empty() && IsBlank(key.back()))
            key.remove_suffix(1);
        size_t valueStart = equals + 1;
        while (valueStart < text.size() && IsBlank(text[valueStart]))
            ++valueStart;
        const std::string_view value = text.substr(valueStart);
        // The exact key in any case; the length test turns away "NumberOfEntriesX". A value that
        // is no number stores -1, and a later such line overwrites an earlier one.
        if (StartsWithNoCase(key, "NumberOfEntries") && key.size() == 15) {
            contents.declaredEntries = SmallNumber(value);
            continue;
        }
        if (!StartsWithNoCase(key, "File"))
            continue;
        // The digits after "File": "File12" gives 12, while "File", "FileX" or "Filename" give -1
        // and are skipped, as is an empty value. Title and Length keys already failed the prefix
        // test.
        const int number = SmallNumber(key.substr(4));
        if (number < 0 || value.empty())
            continue;
        // The value's place in the file is the trimmed line's offset plus where the value starts
        // within it.
        contents.entries.push_back({n + 1, offset + valueStart, std::string(value), false, number});
    }
}

} // namespace

PlaylistKind PlaylistKindOf(const std::filesystem::path& path, std::string_view bytes)
{
    // The extension decides where it names a kind; the content only for other names.
    const std::string extension = path.extension().string();
    // Checking the length keeps ".plsx" or ".m3u8x" from counting.
    if (extension.size() == 4 && StartsWithNoCase(extension, ".pls"))
        return PlaylistKind::Pls;
    if ((extension.size() == 4 && StartsWithNoCase(extension, ".m3u")) ||
        (extension.size() == 5 && StartsWithNoCase(extension, ".m3u8")))
        return PlaylistKind::M3u;
    // A UTF-8 BOM and leading blanks and blank lines are skipped before looking for the header.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    while (!bytes.empty() && (IsBlank(bytes.front()) || bytes.front() == '\r' || bytes.front() == '\n'))
        bytes.remove_prefix(1);
    return StartsWithNoCase(bytes, "[playlist]") ? PlaylistKind::Pls : PlaylistKind::M3u;
}

PlaylistContents ReadPlaylistText(std::string_view bytes, PlaylistKind kind)
{
    PlaylistContents contents;
    contents.kind = kind;
    // A UTF-16 BOM (FF FE or FE FF, the former also starting UTF-32 little endian), or any NUL
    // byte, marks the bytes as not text: no entries, but kind is set.
    const bool utf16 = bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF";
    if (utf16 || bytes.find('\0') != std::string_view::npos) {
        contents.text = false;
        return contents;
    }
    contents.utf8Bom = bytes.substr(0, 3) == "\xEF\xBB\xBF";
    // Splitting starts past the BOM so it never joins the first entry, while offsets still count
    // its three bytes.
    const std::vector<Line> lines = SplitLines(bytes, contents.utf8Bom ? 3 : 0);
    if (kind == PlaylistKind::Pls)
        ReadPls(bytes, lines, contents);
    else
        ReadM3u(bytes, lines, contents);
    return contents;
}

std::error_code ReadPlaylistFile(const std::filesystem::path& path, std::string& bytes)
{
    // bytes is emptied first, so after any error the caller holds nothing from an earlier call.
    bytes.clear();
    std::error_code ec;
    UniqueFd fd(OpenRegularFile(path, O_RDONLY, ec));
    if (ec)
        return ec;
    FileStatus status;
    if ((ec = GetFileStatus(fd.Get(), status)))
        return ec;
    // The size comes from the opened descriptor and is checked against 64 MiB (67,108,864 bytes)
    // before anything is read.
    if (status.size > kLargestPlaylist)
        return std::make_error_code(std::errc::file_too_large);
    return ReadToEnd(fd.Get(), bytes);
}

std::string FileUri(std::string_view absolutePath)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (const char c : absolutePath) {
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                                (byte >= '0' && byte <= '9') || c == '-' || c == '.' || c == '_' ||
                                c == '~' || c == '/';
        if (unreserved) {
            uri += c;
        } else {
            uri += '%';
            uri += kHex[byte >> 4];
            uri += kHex[byte & 15];
        }
    }
    return uri;
}

bool HasUriScheme(std::string_view text)
{
    // scheme = ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ), then "://"; one letter is a drive.
    if (text.empty() || !((text[0] | 0x20) >= 'a' && (text[0] | 0x20) <= 'z'))
        return false;
    size_t i = 1;
    while (i < text.size() && (((text[i] | 0x20) >= 'a' && (text[i] | 0x20) <= 'z') || IsDigitChar(text[i]) ||
                               text[i] == '+' || text[i] == '-' || text[i] == '.'))
        ++i;
    return i >= 2 && text.substr(i, 3) == "://";
}

bool FileUriPath(std::string_view text, std::string& path)
{
    if (!StartsWithNoCase(text, "file:"))
        return false;
    std::string_view rest = text.substr(5);
    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        const size_t slash = rest.find('/');
        if (slash == std::string_view::npos)
            return false;
        const std::string_view host = rest.substr(0, slash);
        if (!host.empty() && !(host.size() == 9 && StartsWithNoCase(host, "localhost")))
            return false;
        rest.remove_prefix(slash);
    }
    rest = rest.substr(0, rest.find('#'));
    rest = rest.substr(0, rest.find('?'));
    // "file:relative.mp3" gives no absolute path and fails.
    if (rest.empty() || rest.front() != '/')
        return false;
    PercentDecode(rest, path);
    // "%00" would cut the path short in every system call: no file has such a name.
    return path.find('\0') == std::string::npos;
}

bool PercentDecode(std::string_view text, std::string& decoded)
{
    decoded.clear();
    decoded.reserve(text.size());
    bool any = false;
    for (size_t i = 0; i < text.size(); ++i) {
        // i + 2 < size asks for both hex digits; "%4" at the end or "%zz" are copied as they
        // stand. "100%25" decodes to "100%" and returns true.
        if (text[i] == '%' && i + 2 < text.size() && IsHex(text[i + 1]) && IsHex(text[i + 2])) {
            decoded += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
            any = true;
        } else {
            decoded += text[i];
        }
    }
    return any;
}

} // namespace korvan
