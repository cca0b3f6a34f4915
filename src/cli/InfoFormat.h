#pragma once
// Text and JSON forms of what `info` learns about a file; kept apart from the command so that both
// can be tested without running it.

#include "formats/AudioInfo.h"

#include <nlohmann/json.hpp>
#include <string>

namespace korvan::cli {

// One JSON object (no line end) appended to out.
void AppendInfoJson(std::string& out, const std::string& path, const TAudioInfo& info);
nlohmann::ordered_json InfoErrorJson(const std::string& path, const std::string& reason);
std::string InfoText(const std::string& path, const TAudioInfo& info);

} // namespace korvan::cli
