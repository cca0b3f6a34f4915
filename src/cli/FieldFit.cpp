/*
 * Turns the notes about tag texts that do not fit their field into a stderr line per file and into
 * two name lists for a JSON row. A note of kind "cut" is one kind, and every other kind counts as
 * a replaced letter.
 */
#include "cli/FieldFit.h"

#include "cli/Commands.h"
#include "cli/TerminalProgress.h"
#include "cli/TextEscape.h"
#include "shell/Cp1250.h"

#include <nlohmann/json.hpp>

#include <ostream>

namespace korvan::cli {

std::string FitNoteText(const FitNote& note)
{
    // The count is the stored text's length in Windows-1250, one byte per letter, so a UTF-8 "č"
    // counts once.
    if (note.kind == "cut")
        return note.field + ": cut to " + std::to_string(Utf8ToCp1250(note.stored).size()) +
               " characters, \"" + note.detail + "\" left out";
    return note.field + ": no Windows-1250 letter for \"" + note.detail + "\", written as \"?\"";
}

void SayFitNotes(CliContext& ctx, std::string_view command, const std::filesystem::path& path,
                 const std::vector<FitNote>& notes)
{
    if (notes.empty())
        return;
    Complain(ctx) << command << ": " << EscapeControls(path.string()) << ": ";
    // Each note is escaped after its text is built, so a control character in a detail cannot
    // break the line.
    for (std::size_t i = 0; i < notes.size(); ++i)
        ctx.err << (i > 0 ? "; " : "") << EscapeControls(FitNoteText(notes[i]));
    ctx.err << '\n';
}

void PutFitLists(nlohmann::ordered_json& row, const std::vector<FitNote>& notes)
{
    nlohmann::ordered_json cut = nlohmann::ordered_json::array();
    nlohmann::ordered_json replaced = nlohmann::ordered_json::array();
    for (const FitNote& note : notes)
        (note.kind == "cut" ? cut : replaced).push_back(note.field);
    row["cut"] = std::move(cut);
    row["replaced"] = std::move(replaced);
}

} // namespace korvan::cli
