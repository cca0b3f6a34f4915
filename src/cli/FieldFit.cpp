#include "cli/FieldFit.h"

#include "shell/Cp1250.h"
#include "shell/Utf8.h"

namespace korvan::cli {

std::vector<FitNote> FitIntoField(std::string_view field, std::string_view utf8, std::size_t width)
{
    std::vector<FitNote> notes;
    std::string cp1250 = Utf8ToCp1250(utf8);
    std::string replaced;
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t cp = 0;
        const std::size_t length = DecodeUtf8(utf8, i, cp);
        if (length == 0) {
            replaced += "\xEF\xBF\xBD"; // a malformed byte, shown as U+FFFD
            ++i;
            continue;
        }
        if (cp != 0 && UnicodeToCp1250(cp) == 0)
            AppendUtf8(replaced, cp);
        i += length;
    }
    if (!replaced.empty())
        notes.push_back({std::string(field), "replaced", Cp1250ToUtf8(cp1250), replaced});
    if (cp1250.size() > width) {
        const std::string left = Cp1250ToUtf8(cp1250.substr(width));
        cp1250.resize(width);
        notes.push_back({std::string(field), "cut", Cp1250ToUtf8(cp1250), left});
    }
    return notes;
}

std::string FitNoteText(const FitNote& note)
{
    if (note.kind == "cut")
        return note.field + ": cut to " + std::to_string(Utf8ToCp1250(note.stored).size()) +
               " characters, \"" + note.detail + "\" left out";
    return note.field + ": no Windows-1250 letter for \"" + note.detail + "\", written as \"?\"";
}

} // namespace korvan::cli
