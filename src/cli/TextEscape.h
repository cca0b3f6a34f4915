#pragma once
// Text outputs are read line by line (by people and by scripts): a name or a field holding a line
// feed or another control character must not break or garble a line.

#include "tagedit/PreviewRow.h"

#include <iosfwd>
#include <string>
#include <string_view>

namespace korvan::cli {

// Control characters (below 0x20, and 0x7F) written as \t, \n, \r or \xHH; everything else, the
// backslash included (catalog paths are full of them), stays as it is.
std::string EscapeControls(std::string_view text);
// A preview row as one line (without its line feed): "OLD => NEW", a row without marker as its
// text, a blank row empty; both names escaped.
std::string PreviewRowText(const PreviewRow& row);
// True when EscapeControls would change the text.
bool HasControls(std::string_view text);

// A path printed on a line of its own: escaped (EscapeControls) and ended by a line feed, or, with
// nul (-0/--null), as it is and ended by a NUL, so that xargs -0 gets the very bytes of the name.
void WritePathLine(std::ostream& out, std::string_view path, bool nul);

// One line of a checksum listing as the common checksum tools write it: the checksum, two spaces,
// the name. A name holding a backslash, LF or CR is written with "\\", "\n" and "\r" for them and
// the whole line begins with a backslash, so that a reader can tell and undo the escaping.
std::string ChecksumLine(std::string_view checksum, std::string_view name);

// argv joined by spaces, each argument that a POSIX shell would split or expand in single quotes
// (a quote inside as '\''), so the line can be run again as it stands.
std::string ShellQuotedCommandLine(int argc, const char* const* argv);

} // namespace korvan::cli
