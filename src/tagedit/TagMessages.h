#pragma once
// Texts the window and the command line both show about a file's tag, kept in one place so that
// the two fronts say the same thing.

namespace korvan {

// Page 0's activity line and the command line's info for a file without an ID3v1 tag.
inline constexpr const char* kNoTagText = "Soubor nemá ID3 tag...";

// The window's message when the journal cannot record a run (the run stops before the file it was
// about to change); the journal's path and the system's reason follow. Before any file changed, and
// after some did.
inline constexpr const char* kJournalFailedText = "Deník změn nelze zapsat, soubory nebyly změněny:\r";
inline constexpr const char* kJournalFailedLaterText =
    "Deník změn nelze zapsat, další soubory již nebyly změněny:\r";

} // namespace korvan
