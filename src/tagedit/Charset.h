#pragma once
// Which code page a tag's text was written in. ID3v1 has no field for it: the program reads every
// tag as Windows-1250, while twenty years of other tools wrote ISO-8859-2, DOS CP852, Windows-1252,
// CP1251 and even UTF-8 bytes into the fields. Each candidate is scored by how Czech and Slovak text
// reads in it (letter frequencies, byte pairs that never occur); the best wins only with a clear lead.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvan {

class TID3v1Tag;

enum class Charset { Cp1250, Iso8859_2, Cp852, Cp1252, Cp1251, Utf8 };

// Every candidate, in the order a tie is decided (Windows-1250, the program's own, first).
inline constexpr std::array<Charset, 6> kCharsets = {Charset::Cp1250, Charset::Iso8859_2, Charset::Cp852,
                                                     Charset::Cp1252, Charset::Cp1251,    Charset::Utf8};

// "windows-1250", "iso-8859-2", "cp852", "windows-1252", "cp1251", "utf-8".
std::string_view CharsetName(Charset charset);
// A name as the command line takes it: the names above, any case, also "cp1250", "latin2",
// "ibm852", "latin1", "cp1252", "windows-1251", "utf8"; nullopt for anything else.
std::optional<Charset> CharsetFromName(std::string_view name);

// The bytes read in the code page, as UTF-8. Bytes without a character (in UTF-8: malformed
// bytes) become "?"; a UTF-8 sequence cut off by the field's end is dropped.
std::string DecodeCharset(std::string_view bytes, Charset charset);
// Whether every byte has a character in the code page (for UTF-8: well formed but for a sequence
// cut at the end).
bool DecodesCleanly(std::string_view bytes, Charset charset);

// The text fields of one tag, as bytes in the file (Windows-1250 as the program reads them).
enum CharsetField : int { cfTitle, cfArtist, cfAlbum, cfComment, cfCount };
inline constexpr const char* kCharsetFieldNames[cfCount] = {"title", "artist", "album", "comment"};
struct TagTextBytes {
    std::array<std::string, cfCount> field;
};
TagTextBytes TagTextBytesOf(const TID3v1Tag& tag);

enum class CharsetVerdict {
    Plain,      // nothing but ASCII (or no text at all): every candidate reads the same
    Detected,   // best is clearly ahead
    CannotTell, // too short, too close, or fields that disagree: change nothing
};

struct CharsetCandidate {
    Charset charset = Charset::Cp1250;
    double score = 0;                         // higher reads more like Czech or Slovak text
    bool clean = true;                        // DecodesCleanly for every field
    std::array<std::string, cfCount> decoded; // UTF-8
};

struct CharsetDetection {
    CharsetVerdict verdict = CharsetVerdict::Plain;
    Charset best = Charset::Cp1250;           // the top candidate, also when the verdict is CannotTell
    int confidence = 0;                       // 0..100; 100 for Plain
    std::vector<CharsetCandidate> candidates; // every candidate, best first
    // A field reads clearly in another code page than the whole tag does: written by different
    // tools. The verdict is then CannotTell.
    bool fieldsDisagree = false;

    // Worth a look: not plain, and reading best in another code page than Windows-1250, or in
    // different code pages field by field.
    bool Suspicious() const
    {
        return verdict != CharsetVerdict::Plain && (best != Charset::Cp1250 || fieldsDisagree);
    }

    // Detected in a code page other than Windows-1250: what a conversion changes.
    bool WantsConversion() const { return verdict == CharsetVerdict::Detected && best != Charset::Cp1250; }
};

// The score and verdict of one tag's text fields.
CharsetDetection DetectCharset(const TagTextBytes& text);

// The search filter "podezřelé kódování": DetectCharset(...).Suspicious(), however sure the
// detection is.
bool SuspiciousCharset(const TID3v1Tag& tag);

// The lowest confidence a Detected verdict has.
inline constexpr int kDetectConfidence = 60;

} // namespace korvan
