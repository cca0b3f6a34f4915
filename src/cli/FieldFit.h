#pragma once
// What the command line says when a text given for a tag field does not fit it as given.

#include "tagedit/FieldFit.h"

#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace korvan::cli {

// FitIntoField and its notes live in tagedit/FieldFit.h; here is how the command line says them.

// "title: cut to 30 characters, \"...\" left out" / "artist: no Windows-1250 letter for \"日\", written as
// \"?\"".
std::string FitNoteText(const FitNote& note);

struct CliContext;

// "korvan2-cli: COMMAND: PATH: NOTE; NOTE" on stderr, nothing for a file that loses nothing.
void SayFitNotes(CliContext& ctx, std::string_view command, const std::filesystem::path& path,
                 const std::vector<FitNote>& notes);

// Adds "cut" and "replaced" to a JSON row: the names of the fields of each kind (empty lists when
// everything fits).
void PutFitLists(nlohmann::ordered_json& row, const std::vector<FitNote>& notes);

} // namespace korvan::cli
