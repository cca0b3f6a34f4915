#pragma once
// JSON output of every command is valid UTF-8 whatever bytes a name holds: the text field carries
// U+FFFD for malformed bytes and a "<key>_bytes" field beside it the raw name in base64, so a
// script can still open the file.

#include <cstdint>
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

namespace korvan::cli {

// One JSON object written straight into text, for rows printed by the thousand: no tree is built,
// and the text is what JsonLine gives for the same keys and values (compact, UTF-8, malformed
// bytes as U+FFFD).
class JsonObjectWriter {
public:
    explicit JsonObjectWriter(std::string& out) : out_(out) { out_ += '{'; }
    void String(std::string_view key, std::string_view value);
    // As PutPath: the name as text, and "<key>_bytes" (or bytesKey) with the raw bytes when it is
    // not UTF-8.
    void Path(std::string_view key, std::string_view name, std::string_view bytesKey = {});
    void Int(std::string_view key, int64_t value);
    void Bool(std::string_view key, bool value);
    void Null(std::string_view key);
    // A value already in JSON form (a nested object or array).
    void Raw(std::string_view key, std::string_view json);
    // Closes the object; nothing may be added afterwards.
    void End() { out_ += '}'; }

private:
    void Key(std::string_view key);
    std::string& out_;
    bool first_ = true;
};

// Appends text as a JSON string (quoted and escaped; malformed UTF-8 bytes become U+FFFD).
void AppendJsonString(std::string& out, std::string_view text);

} // namespace korvan::cli
