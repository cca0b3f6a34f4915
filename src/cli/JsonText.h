#pragma once
// JSON output of every command is valid UTF-8 whatever bytes a name holds: the text field carries
// U+FFFD for malformed bytes and a "<key>_bytes" field beside it the raw name in base64, so a
// script can still open the file.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace korvan::cli {

// Sets obj[key] to the name as text; adds obj[key + "_bytes"] (e.g. "path_bytes") only when the
// name is not valid UTF-8.
void PutPath(nlohmann::ordered_json& obj, const std::string& key, std::string_view name);

// One JSON Lines row. Any invalid byte left in another field becomes U+FFFD instead of throwing.
std::string JsonLine(const nlohmann::ordered_json& obj);

} // namespace korvan::cli
