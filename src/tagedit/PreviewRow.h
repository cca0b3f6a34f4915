#pragma once
// One line of the preview window "Náhled...", as the planners of rename, fill and replace return
// them: the present value, the marker, the new value, and why the change will not be made.

#include "shell/SafeRename.h"

#include <string>
#include <string_view>
#include <vector>

namespace korvan {

struct PreviewRow {
    // Display texts, UTF-8 (file names as far as they are valid UTF-8; tag values already converted
    // from Windows-1250). Three empty texts make the blank line that may end a file's rows.
    std::string before; // column 1 "Původní soubor / ID3 tag"
    std::string marker; // column 2: "=>" or empty
    std::string after;  // column 3 "Nově vytvořené názvy / ID3 tagy"
    // A row with a problem is not carried out; the window draws it in red with the reason as its
    // tooltip. reason defaults to NameProblemReason(problem); a planner may set its own reason
    // for problems that are not about a name (problem then stays None).
    NameProblem problem = NameProblem::None;
    std::string reason;
    // Short Czech notes on a row that will be carried out but deserves a look: a value cut at the
    // field width, letters the code page lacks, a value players will not show. The window marks
    // the row and lists the notes in its tooltip; unlike a problem, a note stops nothing.
    std::vector<std::string> notes;

    bool Flagged() const { return problem != NameProblem::None || !reason.empty(); }
};

// How the window orders the rows: as added, or by the text of column 1.
enum class PreviewSort { None, ByColumn1 };

// The short Czech tooltip of a refused name (UTF-8); empty for None.
std::string_view NameProblemReason(NameProblem problem);

// A text row of a tag plan: the present value, the marker, the new value (UTF-8).
PreviewRow MakeTextRow(std::string before, std::string marker, std::string after);

// A name row "old => new" for a rename plan; names are on-disk bytes, shown as valid UTF-8.
PreviewRow MakeNameRow(std::string_view oldName, std::string_view newName, NameProblem problem);

} // namespace korvan
