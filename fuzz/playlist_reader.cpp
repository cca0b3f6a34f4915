// The playlist reader on arbitrary bytes, read as M3U and as PLS: every entry must be found where
// its bytes stand (a rewrite after a rename replaces exactly those bytes), hold no line end, and
// come in file order; the file URI form must give back any path byte for byte.
#include "tagedit/PlaylistRead.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // On the heap at its exact size, so a read past the end is caught.
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    for (const korvan::PlaylistKind kind : {korvan::PlaylistKind::M3u, korvan::PlaylistKind::Pls}) {
        const korvan::PlaylistContents contents = korvan::ReadPlaylistText(bytes, kind);
        if (!contents.text && !contents.entries.empty())
            __builtin_trap();
        size_t previousEnd = 0;
        size_t previousLine = 0;
        for (const korvan::PlaylistEntry& entry : contents.entries) {
            if (entry.text.empty() || entry.offset < previousEnd || entry.line <= previousLine ||
                entry.offset + entry.text.size() > bytes.size() ||
                bytes.compare(entry.offset, entry.text.size(), entry.text) != 0 ||
                entry.text.find_first_of("\r\n") != std::string::npos)
                __builtin_trap();
            previousEnd = entry.offset + entry.text.size();
            previousLine = entry.line;
        }
    }
    (void)korvan::PlaylistKindOf("x", bytes);

    const std::string path = "/" + bytes;
    std::string back;
    const bool read = korvan::FileUriPath(korvan::FileUri(path), back);
    if (read != (bytes.find('\0') == std::string::npos) || (read && back != path))
        __builtin_trap();
    std::string decoded;
    korvan::PercentDecode(bytes, decoded);
    if (decoded.size() > bytes.size())
        __builtin_trap();
    return 0;
}
