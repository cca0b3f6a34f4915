#include "tagedit/ReplaceText.h"

#include "shell/Cp1250.h"
#include "shell/TextHelpers.h"
#include "shell/Utf8.h"

#include <vector>

namespace korvan {

namespace {

// A byte that is not text (malformed UTF-8, an unassigned Windows-1250 byte) as a code point no
// character has, so it only ever equals itself.
constexpr char32_t kRawByte = 0xDC00;

// One character of a value: what it compares as, and where its bytes are.
struct Unit {
    char32_t key;
    size_t offset;
    size_t length;
};

std::vector<Unit> Units(std::string_view text, TextKind kind, bool caseSensitive)
{
    std::vector<Unit> units;
    units.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        char32_t cp = 0;
        size_t length = 1;
        if (kind == TextKind::TagText) {
            cp = Cp1250ToUnicode(byte);
            if (cp == 0 && byte != 0)
                cp = kRawByte + byte;
        } else {
            length = DecodeUtf8(text, i, cp);
            if (length == 0) {
                cp = kRawByte + byte;
                length = 1;
            }
        }
        units.push_back({caseSensitive ? cp : Cp1250CaseKey(cp), i, length});
        i += length;
    }
    return units;
}

std::string Replaced(std::string_view value, const TransformSteps& steps, TextKind kind)
{
    const std::vector<Unit> text = Units(value, kind, steps.caseSensitive);
    const std::vector<Unit> find = Units(steps.find, TextKind::FileName, steps.caseSensitive);
    const std::string with = kind == TextKind::TagText ? Utf8ToCp1250(steps.with) : steps.with;
    std::string out;
    out.reserve(value.size());
    size_t i = 0;
    while (i < text.size()) {
        bool match = i + find.size() <= text.size();
        for (size_t k = 0; match && k < find.size(); ++k)
            match = text[i + k].key == find[k].key;
        if (match) {
            out += with;
            i += find.size();
        } else {
            out.append(value.substr(text[i].offset, text[i].length));
            ++i;
        }
    }
    return out;
}

} // namespace

std::string TransformValue(std::string_view oldValue, std::string newValue, const TransformSteps& steps,
                           TextKind kind)
{
    // Blanks, spaces and digits are single bytes in UTF-8 and in Windows-1250 alike, so squeezing
    // and stripping work on the bytes without touching any other character.
    if (!steps.find.empty())
        newValue = Replaced(oldValue, steps, kind);
    if (steps.squeeze) {
        std::string taken = newValue.empty() ? std::string(oldValue) : newValue;
        CollapseSpaces(taken);
        newValue = TrimBlanks(taken);
    }
    if (steps.stripTrack) {
        const std::string_view taken = newValue.empty() ? oldValue : std::string_view(newValue);
        size_t digits = 0;
        while (digits < taken.size() && IsDigitChar(taken[digits]))
            ++digits;
        size_t start = digits;
        while (start < taken.size() && static_cast<unsigned char>(taken[start]) <= 32)
            ++start;
        newValue = std::string(taken.substr(start));
    }
    if (steps.letterCase != LetterCase::Keep) {
        const std::string_view taken = newValue.empty() ? oldValue : std::string_view(newValue);
        newValue = kind == TextKind::TagText ? ChangeCaseCp1250(taken, steps.letterCase)
                                             : ChangeCaseUtf8(taken, steps.letterCase);
    }
    return newValue;
}

NameParts SplitExtension(std::string_view name)
{
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return {std::string(name), {}};
    return {std::string(name.substr(0, dot)), std::string(name.substr(dot))};
}

} // namespace korvan
