#pragma once
// Writing the ID3v1 fields into the text frames of the ID3v2 tag at the start of an MP3 file,
// together with the ID3v1 record at its end, as one change. TagLib only renders the new tag in
// memory here; it never opens the user's file, so it never moves audio in place.
//
// How a kill -9 at any moment leaves a whole file (the old one, the new one, or one the journal
// puts back):
// - Before anything is touched, the journal's before line holds the old head (every byte from
//   the start of the file to the end of the first ID3v2 tag, padding and footer included) and the
//   old ID3v1 record, flushed.
// - A new tag that fits in the old head is padded to exactly its length and written over it in
//   place, then the ID3v1 record. The file keeps its inode and size; cut off half way, it differs
//   from the old one only inside the recorded regions, which the journal writes back.
// - A new tag that does not fit (or a file that had none) would move the audio. Then a new file is
//   written beside the old one (the new tag, the old file's bytes from its audio on, the new ID3v1
//   record), flushed, its state flushed to the journal, and only then renamed over the old one.
//   Before the rename the old file is untouched; after it the new one is complete and the journal
//   knows it by its inode. Undo rebuilds the old file from the recorded head and the new file's
//   bytes after its head, the same way (a new file, renamed over).

#include "shell/Journal.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>

namespace korvan {

class TID3v1Tag;

// New values for the ID3v2 text frames, UTF-8. nullopt: the frame stays as it is; an empty text
// removes the frame (ID3v1 has no other way to say "none").
struct Id3v2TextEdit {
    std::optional<std::string> title, artist, album, year, comment;
    // TCON: the genre's name; empty removes it.
    std::optional<std::string> genre;
    // TRCK: 0 removes the frame; a number keeps the "/total" the frame had.
    std::optional<int> track;

    bool Any() const { return title || artist || album || year || comment || genre || track; }
};

enum class Id3v2WriteMode {
    // Only a file that already has an ID3v2 tag gets the edit, in its own version (2.3 stays 2.3,
    // 2.2 and 2.4 are written as 2.4); a file without one never gets one.
    InStep,
    // The tag is written as ID3v2.4 with UTF-8 text frames: a new one in a file without, the edited
    // frames of the existing one otherwise.
    Create,
};

// Called when the change has to write a new file, with that file's state (complete and flushed,
// not yet renamed over the old one): what the journal must know before the rename. An error
// abandons the new file and leaves the old one as it was.
using TagsReplaceHook = std::function<std::error_code(const JournalFileState& replacement)>;

struct TagsWriteOutcome {
    bool hadV2 = false;     // the file had an ID3v2 tag before
    bool v2Written = false; // the ID3v2 tag was written (false: none to edit, or nothing changed)
    bool rewritten = false; // a new file took the old one's place
};

// Writes edit into the file's ID3v2 tag as mode says and, with v1, the ID3v1 record at the end
// (over the old one or appended, as TID3v1Tag::SaveToFile). With after: the file's state once
// written, its head set, for the journal (nullopt when it could not be read). The first ID3v2 tag
// counts only when the file starts with it.
std::error_code WriteTagsToFile(const std::filesystem::path& path, const Id3v2TextEdit& edit,
                                Id3v2WriteMode mode, TID3v1Tag* v1, const TagsReplaceHook& beforeReplace,
                                std::optional<JournalFileState>* after = nullptr,
                                TagsWriteOutcome* outcome = nullptr);

} // namespace korvan
