#pragma once
// Text and JSON forms of what `info` learns about a file; kept apart from the command so that both
// can be tested without running it.

#include "formats/AudioInfo.h"
#include "formats/Id3v2.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace korvan::cli {

// One JSON object (no line end) appended to out; v2 is the file's ID3v2 tag (nullopt: none).
void AppendInfoJson(std::string& out, const std::string& path, const TAudioInfo& info,
                    const std::optional<Id3v2Fields>& v2 = std::nullopt);
nlohmann::ordered_json InfoErrorJson(const std::string& path, const std::string& reason);
// The text form: with an ID3v2 tag a line "ID3v2: 2.3, N bytes", and beside each field a player
// shows otherwise "[ID3v2: value]".
std::string InfoText(const std::string& path, const TAudioInfo& info,
                     const std::optional<Id3v2Fields>& v2 = std::nullopt);

} // namespace korvan::cli
