#pragma once
// Texts the window and the command line both show about a file's tag, kept in one place so that
// the two fronts say the same thing.

namespace korvan {

// Page 0's activity line and the command line's info for a file without an ID3v1 tag.
inline constexpr const char* kNoTagText = "Soubor nemá ID3 tag...";

} // namespace korvan
