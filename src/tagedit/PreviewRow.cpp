/*
 * Turns plan results into preview rows. NameProblemReason maps each refusal to its Czech tooltip.
 * MakeNameRow builds an "old => new" row whose on-disk names are forced to valid UTF-8 and whose
 * reason follows from the problem. MakeTextRow builds a row from texts already in UTF-8, with no
 * problem and no reason, so it is never flagged.
 */
#include "tagedit/PreviewRow.h"

#include "shell/Utf8.h"

#include <utility>

namespace korvan {

std::string_view NameProblemReason(NameProblem problem)
{
    switch (problem) {
    case NameProblem::None:
        return {};
    case NameProblem::Exists:
        return "Soubor s tímto názvem už existuje";
    case NameProblem::DuplicateTarget:
        return "Stejný název dostává už jiný soubor";
    case NameProblem::InvalidName:
        return "Neplatný název souboru (\"/\", řídicí znak, \".\" na začátku)";
    case NameProblem::EmptyName:
        return "Prázdný název souboru";
    case NameProblem::TooLong:
        return "Název souboru je příliš dlouhý";
    case NameProblem::WriteProtected:
        return "Soubor je chráněn proti zápisu";
    case NameProblem::LinkedInRun:
        return "Odkaz na soubor, který se přejmenovává také";
    }
    // Reached only for a value outside the listed enumerators, which gets no reason, as None does.
    return {};
}

PreviewRow MakeNameRow(std::string_view oldName, std::string_view newName, NameProblem problem)
{
    PreviewRow row;
    row.before = ToValidUtf8(oldName);
    row.marker = "=>";
    row.after = ToValidUtf8(newName);
    row.problem = problem;
    row.reason = std::string(NameProblemReason(problem));
    return row;
}

PreviewRow MakeTextRow(std::string before, std::string marker, std::string after)
{
    PreviewRow row;
    row.before = std::move(before);
    row.marker = std::move(marker);
    row.after = std::move(after);
    return row;
}

} // namespace korvan
