#pragma once
// The text steps of page 2 "Nahradit / Odstranit": replace a search text, squeeze runs of spaces,
// strip a leading track number. They work on file names (the bytes the file system holds, normally
// UTF-8) and on tag texts (Windows-1250) alike; characters the search does not touch come back as
// the very bytes they were, also where a name is not valid UTF-8.

#include "shell/Cp1250.h"

#include <string>
#include <string_view>

namespace korvan {

enum class TextKind {
    FileName, // bytes of a name on disk, read as UTF-8
    TagText,  // Windows-1250 bytes of a tag field
};

struct TransformSteps {
    std::string find; // UTF-8; empty: no replace step
    std::string with; // UTF-8; empty removes the search text
    bool caseSensitive = true;
    bool squeeze = false;                     // "Setřásání mezer"
    bool stripTrack = false;                  // "Odstranit čísla skladeb" (names and Title only)
    LetterCase letterCase = LetterCase::Keep; // "VELKÁ PÍSMENA", "malá písmena", "První Velká"
};

// The new value of oldValue after the steps that apply, in this order:
// 1. replace: every occurrence of find, left to right, not overlapping, replaced text not searched
//    again; without caseSensitive letters compare by the Windows-1250 upper-case mapping (Czech
//    letters included; characters Windows-1250 lacks compare exactly);
// 2. squeeze: the new value, or the old one when the new is empty, with runs of spaces made one
//    and blanks (codes up to 32) cut from both ends;
// 3. strip track: the new value, or the old one when the new is empty, without its leading digits
//    and then its leading blanks;
// 4. case: the new value, or the old one when the new is empty, in letterCase (ChangeCaseCp1250 for a
//    tag text, ChangeCaseUtf8 for a name).
// newValue is the value computed so far (empty at first); an empty result stands for "no new
// value". A replacement character that Windows-1250 lacks becomes "?" in a tag text.
std::string TransformValue(std::string_view oldValue, std::string newValue, const TransformSteps& steps,
                           TextKind kind);

// A file name cut before its extension: "a.b.mp3" -> "a.b" and ".mp3", ".mp3" -> "" and ".mp3"; a
// name without a dot is all stem. The extension is never searched or changed.
struct NameParts {
    std::string stem;
    std::string extension;
};
NameParts SplitExtension(std::string_view name);

} // namespace korvan
