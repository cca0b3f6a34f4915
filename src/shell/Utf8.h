#pragma once
// UTF-8 as file names and outputs meet it: names are whatever bytes the file system holds, while
// JSON and the window need valid text.

#include <string>
#include <string_view>

namespace korvan {

// Decodes one UTF-8 sequence at text[i] into cp; returns its length, or 0 when it is malformed
// (overlong forms, surrogates and values past U+10FFFF included).
size_t DecodeUtf8(std::string_view text, size_t i, char32_t& cp);

void AppendUtf8(std::string& out, char32_t cp);

bool IsValidUtf8(std::string_view text);

// Every malformed byte becomes U+FFFD; valid text comes back unchanged.
std::string ToValidUtf8(std::string_view text);

// Standard base64 with padding (RFC 4648), for raw name bytes in JSON.
std::string Base64(std::string_view bytes);
// The reverse; false (bytes unspecified) for anything but canonical padded base64.
bool DecodeBase64(std::string_view text, std::string& bytes);

} // namespace korvan
