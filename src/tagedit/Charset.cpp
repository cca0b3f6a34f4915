#include "tagedit/Charset.h"

#include "formats/ID3Tags.h"
#include "shell/Cp1250.h"
#include "shell/TextHelpers.h"
#include "shell/Utf8.h"

#include <algorithm>
#include <cmath>

namespace korvan {

namespace {

// ---- the code pages --------------------------------------------------------------------------
// Upper halves as Unicode; 0 marks a byte without a character (the C1 controls of ISO-8859-2 too:
// no tool writes them into a title).

constexpr char16_t kIso8859_2[96] = {
    0x00A0, 0x0104, 0x02D8, 0x0141, 0x00A4, 0x013D, 0x015A, 0x00A7, 0x00A8, 0x0160, 0x015E, 0x0164,
    0x0179, 0x00AD, 0x017D, 0x017B, 0x00B0, 0x0105, 0x02DB, 0x0142, 0x00B4, 0x013E, 0x015B, 0x02C7,
    0x00B8, 0x0161, 0x015F, 0x0165, 0x017A, 0x02DD, 0x017E, 0x017C, 0x0154, 0x00C1, 0x00C2, 0x0102,
    0x00C4, 0x0139, 0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA, 0x0170,
    0x00DC, 0x00DD, 0x0162, 0x00DF, 0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3,
    0x00F4, 0x0151, 0x00F6, 0x00F7, 0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

constexpr char16_t kCp852[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x016F, 0x0107, 0x00E7, 0x0142, 0x00EB, 0x0150, 0x0151, 0x00EE,
    0x0179, 0x00C4, 0x0106, 0x00C9, 0x0139, 0x013A, 0x00F4, 0x00F6, 0x013D, 0x013E, 0x015A, 0x015B, 0x00D6,
    0x00DC, 0x0164, 0x0165, 0x0141, 0x00D7, 0x010D, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x0104, 0x0105, 0x017D,
    0x017E, 0x0118, 0x0119, 0x00AC, 0x017A, 0x010C, 0x015F, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x00C1, 0x00C2, 0x011A, 0x015E, 0x2563, 0x2551, 0x2557, 0x255D, 0x017B, 0x017C, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x0102, 0x0103, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x00A4, 0x0111, 0x0110, 0x010E, 0x00CB, 0x010F, 0x0147, 0x00CD, 0x00CE, 0x011B, 0x2518, 0x250C,
    0x2588, 0x2584, 0x0162, 0x016E, 0x2580, 0x00D3, 0x00DF, 0x00D4, 0x0143, 0x0144, 0x0148, 0x0160, 0x0161,
    0x0154, 0x00DA, 0x0155, 0x0170, 0x00FD, 0x00DD, 0x0163, 0x00B4, 0x00AD, 0x02DD, 0x02DB, 0x02C7, 0x02D8,
    0x00A7, 0x00F7, 0x00B8, 0x00B0, 0x00A8, 0x02D9, 0x0171, 0x0158, 0x0159, 0x25A0, 0x00A0,
};

// 0x80..0x9F; from 0xA0 on Windows-1252 is Latin-1.
constexpr char16_t kCp1252[32] = {
    0x20AC, 0x0000, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x0000, 0x017D, 0x0000, 0x0000, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x0000, 0x017E, 0x0178,
};

// 0x80..0xBF; from 0xC0 on CP1251 is А..я in order.
constexpr char16_t kCp1251[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0000, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
};

// A byte without a character, a malformed UTF-8 byte.
constexpr char32_t kNoChar = 0xFFFD;

char32_t SingleByte(unsigned char byte, Charset charset)
{
    if (byte < 0x80)
        return byte;
    char32_t c = 0;
    switch (charset) {
    case Charset::Cp1250:
        c = Cp1250ToUnicode(byte);
        break;
    case Charset::Iso8859_2:
        c = byte < 0xA0 ? 0 : kIso8859_2[byte - 0xA0];
        break;
    case Charset::Cp852:
        c = kCp852[byte - 0x80];
        break;
    case Charset::Cp1252:
        c = byte < 0xA0 ? kCp1252[byte - 0x80] : byte;
        break;
    case Charset::Cp1251:
        c = byte < 0xC0 ? kCp1251[byte - 0x80] : 0x0410 + (byte - 0xC0);
        break;
    case Charset::Utf8:
        break;
    }
    return c == 0 ? kNoChar : c;
}

// Whether the bytes from i on are the start of a UTF-8 sequence that the field's end cut off.
bool CutSequence(std::string_view bytes, size_t i)
{
    const auto lead = static_cast<unsigned char>(bytes[i]);
    const size_t need = lead >= 0xC2 && lead <= 0xDF   ? 2
                        : lead >= 0xE0 && lead <= 0xEF ? 3
                        : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                       : 0;
    if (need == 0 || bytes.size() - i >= need)
        return false;
    for (size_t k = i + 1; k < bytes.size(); ++k)
        if ((static_cast<unsigned char>(bytes[k]) & 0xC0) != 0x80)
            return false;
    return true;
}

// The characters of bytes read in a code page; kNoChar for a byte without one (shown as "?").
std::u32string Characters(std::string_view bytes, Charset charset)
{
    std::u32string out;
    out.reserve(bytes.size());
    if (charset != Charset::Utf8) {
        for (const char b : bytes)
            out += SingleByte(static_cast<unsigned char>(b), charset);
        return out;
    }
    for (size_t i = 0; i < bytes.size();) {
        char32_t c = 0;
        const size_t length = DecodeUtf8(bytes, i, c);
        if (length != 0) {
            out += c;
            i += length;
        } else if (CutSequence(bytes, i)) {
            break;
        } else {
            out += kNoChar;
            ++i;
        }
    }
    return out;
}

// ---- the model of Czech and Slovak text ------------------------------------------------------
// Scores, not probabilities: a letter frequent in Czech or Slovak text earns most, a foreign letter
// little, a symbol or a box-drawing piece in the middle of a title costs. Only characters from the
// upper half are scored: ASCII reads the same in every candidate.

struct LetterWeight {
    char32_t letter;
    int weight;
};

// Lower case; the upper case of each earns one less (capitals stand mostly at a word's start).
constexpr LetterWeight kLetters[] = {
    // Czech and Slovak
    {U'á', 4},
    {U'í', 4},
    {U'é', 4},
    {U'ě', 4},
    {U'ý', 4},
    {U'č', 4},
    {U'ř', 4},
    {U'š', 4},
    {U'ž', 4},
    {U'ů', 3},
    {U'ú', 3},
    {U'ň', 3},
    {U'ť', 3},
    {U'ď', 3},
    {U'ó', 3},
    {U'ľ', 4},
    {U'ô', 3},
    {U'ä', 2},
    {U'ĺ', 2},
    {U'ŕ', 2},
    // Names from the west and the neighbours
    {U'ö', 1},
    {U'ü', 1},
    {U'ç', 0},
    {U'è', 0},
    {U'à', 0},
    {U'â', 0},
    {U'ê', 0},
    {U'ë', 0},
    {U'ñ', 0},
    {U'ø', 0},
    {U'å', 0},
    {U'ï', 0},
    {U'î', 0},
    {U'ò', 0},
    {U'ù', 0},
    {U'û', 0},
    {U'ã', 0},
    {U'õ', 0},
    {U'ł', 0},
    {U'ß', 0},
    {U'æ', -1},
    {U'ì', -1},
    {U'ð', -2},
    {U'þ', -2},
    {U'ÿ', -2},
    {U'ą', -2},
    {U'ę', -1},
    {U'ń', -1},
    {U'ś', -1},
    {U'ź', -1},
    {U'ż', -1},
    {U'ć', -1},
    {U'ő', -1},
    {U'ű', -1},
    {U'ă', -1},
    {U'ş', -2},
    {U'ţ', -2},
    {U'đ', -2},
    {U'œ', -2},
    {U'ƒ', -4},
};

// Letters only Czech writes, and letters only Slovak writes: one word never holds both.
bool CzechOnly(char32_t c)
{
    c = LowerLetter(c);
    return c == U'ě' || c == U'ř' || c == U'ů';
}
bool SlovakOnly(char32_t c)
{
    c = LowerLetter(c);
    return c == U'ľ' || c == U'ĺ' || c == U'ŕ' || c == U'ô' || c == U'ä';
}

bool IsCyrillic(char32_t c)
{
    return (c >= 0x400 && c <= 0x45F) || c == 0x490 || c == 0x491;
}
bool IsCyrillicUpper(char32_t c)
{
    return (c >= 0x400 && c <= 0x42F) || c == 0x490;
}

bool IsLetter(char32_t c)
{
    return IsCasedLetter(c) || IsCyrillic(c);
}
bool IsUpper(char32_t c)
{
    return IsCyrillic(c) ? IsCyrillicUpper(c) : LowerLetter(c) != c;
}
bool IsLower(char32_t c)
{
    return IsCyrillic(c) ? !IsCyrillicUpper(c) : UpperLetter(c) != c;
}

enum class Kind { Ascii, Letter, Punctuation, Symbol, Box, Nothing };

// Typographic punctuation a title may well hold.
bool IsPunctuation(char32_t c)
{
    switch (c) {
    case 0x00A0: // no-break space
    case 0x2013:
    case 0x2014:
    case 0x201E:
    case 0x201C:
    case 0x201D:
    case 0x201A:
    case 0x2018:
    case 0x2019:
    case 0x2026:
        return true;
    default:
        return false;
    }
}

Kind KindOf(char32_t c)
{
    if (c == kNoChar || (c >= 0x80 && c < 0xA0))
        return Kind::Nothing;
    if (c < 0x80)
        return Kind::Ascii;
    if (IsLetter(c))
        return Kind::Letter;
    if (IsPunctuation(c))
        return Kind::Punctuation;
    if (c >= 0x2500 && c <= 0x25FF)
        return Kind::Box;
    return Kind::Symbol;
}

int LetterScore(char32_t c)
{
    if (IsCyrillic(c))
        return 3;
    const char32_t lower = LowerLetter(c);
    for (const LetterWeight& w : kLetters)
        if (w.letter == lower)
            return lower == c ? w.weight : w.weight - 1;
    return -2;
}

int CharScore(char32_t c)
{
    switch (KindOf(c)) {
    case Kind::Ascii:
        return 0;
    case Kind::Letter:
        return LetterScore(c);
    case Kind::Punctuation:
        return -1;
    case Kind::Symbol:
        return -5;
    case Kind::Box:
        return -8;
    case Kind::Nothing:
        break;
    }
    return -10;
}

bool IsAsciiLetter(char32_t c)
{
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}

bool Foreign(char32_t c)
{
    return c >= 0x80;
}

// What a pair of neighbours costs, at least one of them from the upper half: pairs that no Czech
// or Slovak text has.
int PairScore(char32_t a, char32_t b)
{
    if (!Foreign(a) && !Foreign(b))
        return 0;
    const bool aLetter = IsLetter(a) || IsAsciiLetter(a);
    const bool bLetter = IsLetter(b) || IsAsciiLetter(b);
    int score = 0;
    if (aLetter && bLetter) {
        // A capital after a small letter inside a word: "DvoĹ™Ăˇk".
        if (IsLower(a) && IsUpper(b))
            score -= 5;
        // Latin and Cyrillic in one word.
        if (IsCyrillic(a) != IsCyrillic(b))
            score -= 6;
        // Czech writes ě only after b, p, v, f, m, d, t, n; ů never starts a word.
        if (LowerLetter(b) == U'ě' &&
            std::u32string_view(U"bpvfmdtn").find(LowerLetter(a)) == std::u32string_view::npos)
            score -= 3;
        if ((CzechOnly(a) && SlovakOnly(b)) || (SlovakOnly(a) && CzechOnly(b)))
            score -= 4;
    } else if ((aLetter && KindOf(b) >= Kind::Symbol) || (bLetter && KindOf(a) >= Kind::Symbol)) {
        score -= 2; // a symbol glued to a letter: "Ă˘", "ý§"
    }
    if (!aLetter && LowerLetter(b) == U'ů')
        score -= 3;
    return score;
}

bool IsConsonant(char32_t c)
{
    if (!IsAsciiLetter(c) && !IsCasedLetter(c))
        return false;
    c = LowerLetter(c);
    return std::u32string_view(U"aeiouyáéíóúůýěäôöüàèìòùâêîûëïÿãõåæøœ").find(c) == std::u32string_view::npos;
}

// A consonant with a háček between two consonants: "Lefčvre" (Lefèvre), "Sřren" (Søren). Slovak's
// syllabic ŕ and ĺ do stand so ("vŕba") and are left out.
bool HacekBetweenConsonants(char32_t before, char32_t c, char32_t after)
{
    const char32_t lower = LowerLetter(c);
    return std::u32string_view(U"čřňďťľ").find(lower) != std::u32string_view::npos && IsConsonant(before) &&
           IsConsonant(after);
}

// The score of one field's characters, and whether any of them is not plain ASCII.
int TextScore(const std::u32string& text, bool& foreign)
{
    int score = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        foreign = foreign || Foreign(text[i]);
        score += CharScore(text[i]);
        if (i > 0)
            score += PairScore(text[i - 1], text[i]);
        if (i > 0 && i + 1 < text.size() && HacekBetweenConsonants(text[i - 1], text[i], text[i + 1]))
            score -= 3;
    }
    // Czech-only and Slovak-only letters in one word, apart from each other.
    bool czech = false;
    bool slovak = false;
    for (const char32_t c : text) {
        if (!IsLetter(c) && !IsAsciiLetter(c)) {
            czech = slovak = false;
            continue;
        }
        czech = czech || CzechOnly(c);
        slovak = slovak || SlovakOnly(c);
    }
    if (czech && slovak)
        score -= 4;
    return score;
}

std::string Utf8Of(const std::u32string& text)
{
    std::string out;
    for (const char32_t c : text)
        if (c == kNoChar)
            out += '?';
        else
            AppendUtf8(out, c);
    return out;
}

bool AllClean(const std::u32string& text)
{
    return std::none_of(text.begin(), text.end(), [](char32_t c) { return KindOf(c) == Kind::Nothing; });
}

struct Scored {
    CharsetDetection detection;
    bool foreign = false;
};

Scored Score(const TagTextBytes& text, std::array<bool, cfCount> fields)
{
    Scored result;
    for (const Charset charset : kCharsets) {
        CharsetCandidate candidate;
        candidate.charset = charset;
        double score = 0;
        for (int f = 0; f < cfCount; ++f) {
            const std::u32string chars = Characters(text.field[static_cast<size_t>(f)], charset);
            candidate.decoded[static_cast<size_t>(f)] = Utf8Of(chars);
            if (!fields[static_cast<size_t>(f)])
                continue;
            score += TextScore(chars, result.foreign);
            candidate.clean = candidate.clean && AllClean(chars);
        }
        candidate.score = score;
        result.detection.candidates.push_back(std::move(candidate));
    }
    auto& candidates = result.detection.candidates;
    // Best first; a tie goes to the earlier code page, Windows-1250 first of all.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const CharsetCandidate& a, const CharsetCandidate& b) { return a.score > b.score; });
    return result;
}

bool SameReading(const CharsetCandidate& a, const CharsetCandidate& b, std::array<bool, cfCount> fields)
{
    for (int f = 0; f < cfCount; ++f)
        if (fields[static_cast<size_t>(f)] &&
            a.decoded[static_cast<size_t>(f)] != b.decoded[static_cast<size_t>(f)])
            return false;
    return true;
}

CharsetDetection Detect(const TagTextBytes& text, std::array<bool, cfCount> fields)
{
    Scored scored = Score(text, fields);
    CharsetDetection& d = scored.detection;
    if (!scored.foreign) {
        d.verdict = CharsetVerdict::Plain;
        d.best = Charset::Cp1250;
        d.confidence = 100;
        // Windows-1250 first: every candidate reads the same.
        std::stable_sort(d.candidates.begin(), d.candidates.end(),
                         [](const CharsetCandidate& a, const CharsetCandidate& b) {
                             return a.charset == Charset::Cp1250 && b.charset != Charset::Cp1250;
                         });
        return d;
    }
    // A code page that reads the text exactly as Windows-1250 does needs no conversion: the
    // program's own reading wins.
    const CharsetCandidate& top = d.candidates.front();
    for (size_t i = 1; i < d.candidates.size(); ++i)
        if (d.candidates[i].charset == Charset::Cp1250 && d.candidates[i].score == top.score &&
            SameReading(d.candidates[i], top, fields)) {
            std::rotate(d.candidates.begin(), d.candidates.begin() + static_cast<std::ptrdiff_t>(i),
                        d.candidates.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            break;
        }
    const CharsetCandidate& best = d.candidates.front();
    d.best = best.charset;
    double rival = best.score - 100;
    for (size_t i = 1; i < d.candidates.size(); ++i)
        if (!SameReading(d.candidates[i], best, fields)) {
            rival = d.candidates[i].score;
            break;
        }
    const double margin = best.score - rival;
    d.confidence = std::clamp(static_cast<int>(std::lround(100 * (1 - std::exp(-margin / 5.0)))), 0, 100);
    d.verdict = d.confidence >= kDetectConfidence && best.clean && best.score > 0
                    ? CharsetVerdict::Detected
                    : CharsetVerdict::CannotTell;
    return d;
}

} // namespace

std::string_view CharsetName(Charset charset)
{
    switch (charset) {
    case Charset::Cp1250:
        return "windows-1250";
    case Charset::Iso8859_2:
        return "iso-8859-2";
    case Charset::Cp852:
        return "cp852";
    case Charset::Cp1252:
        return "windows-1252";
    case Charset::Cp1251:
        return "cp1251";
    case Charset::Utf8:
        break;
    }
    return "utf-8";
}

std::optional<Charset> CharsetFromName(std::string_view name)
{
    std::string key;
    for (const char c : name)
        if (c != '-' && c != '_')
            key += static_cast<char>(LowerAscii(c));
    struct Alias {
        std::string_view name;
        Charset charset;
    };
    static constexpr Alias kAliases[] = {
        {"windows1250", Charset::Cp1250}, {"cp1250", Charset::Cp1250}, {"iso88592", Charset::Iso8859_2},
        {"latin2", Charset::Iso8859_2},   {"cp852", Charset::Cp852},   {"ibm852", Charset::Cp852},
        {"windows1252", Charset::Cp1252}, {"cp1252", Charset::Cp1252}, {"latin1", Charset::Cp1252},
        {"iso88591", Charset::Cp1252},    {"cp1251", Charset::Cp1251}, {"windows1251", Charset::Cp1251},
        {"utf8", Charset::Utf8},
    };
    for (const Alias& alias : kAliases)
        if (alias.name == key)
            return alias.charset;
    return std::nullopt;
}

std::string DecodeCharset(std::string_view bytes, Charset charset)
{
    return Utf8Of(Characters(bytes, charset));
}

bool DecodesCleanly(std::string_view bytes, Charset charset)
{
    return AllClean(Characters(bytes, charset));
}

TagTextBytes TagTextBytesOf(const TID3v1Tag& tag)
{
    return {{tag.Title, tag.Artist, tag.Album, tag.Comment}};
}

CharsetDetection DetectCharset(const TagTextBytes& text)
{
    constexpr std::array<bool, cfCount> kAll = {true, true, true, true};
    CharsetDetection whole = Detect(text, kAll);
    if (whole.verdict == CharsetVerdict::Plain)
        return whole;
    // Fields written by different tools: one that reads clearly in another code page than the
    // whole tag does leaves the tag to the user.
    for (int f = 0; f < cfCount; ++f) {
        std::array<bool, cfCount> one = {};
        one[static_cast<size_t>(f)] = true;
        const CharsetDetection alone = Detect(text, one);
        if (alone.verdict == CharsetVerdict::Detected &&
            DecodeCharset(text.field[static_cast<size_t>(f)], alone.best) !=
                DecodeCharset(text.field[static_cast<size_t>(f)], whole.best)) {
            whole.verdict = CharsetVerdict::CannotTell;
            whole.fieldsDisagree = true;
            break;
        }
    }
    return whole;
}

bool SuspiciousCharset(const TID3v1Tag& tag)
{
    return DetectCharset(TagTextBytesOf(tag)).Suspicious();
}

} // namespace korvan
