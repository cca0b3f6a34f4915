#pragma once
// A small ID3v2.3 tag made byte by byte: text frames in Latin-1, then padding, for tests that need
// a file whose ID3v2 values differ from its ID3v1 tag.

#include "support/TestSupport.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace korvan::test {

// frames: {"TIT2", "Star\xE1 verze"}, ...; the texts are Latin-1 bytes.
inline Bytes Id3v23Tag(const std::vector<std::pair<std::string, std::string>>& frames, uint32_t padding = 64)
{
    Bytes body;
    for (const auto& [id, text] : frames) {
        const uint32_t size = static_cast<uint32_t>(text.size() + 1);
        body.insert(body.end(), id.begin(), id.end());
        for (int shift = 24; shift >= 0; shift -= 8)
            body.push_back(static_cast<uint8_t>(size >> shift));
        body.insert(body.end(), {0, 0, 0}); // flags, then the text encoding: Latin-1
        body.insert(body.end(), text.begin(), text.end());
    }
    body.resize(body.size() + padding, 0);
    const auto length = static_cast<uint32_t>(body.size());
    Bytes tag{'I', 'D', '3', 3, 0, 0};
    for (int shift = 21; shift >= 0; shift -= 7)
        tag.push_back(static_cast<uint8_t>((length >> shift) & 0x7F));
    Append(tag, body);
    return tag;
}

// The fixture's bytes with the tag put in front of them, written to path.
inline void WriteWithId3v2(const std::filesystem::path& fixtureCopy, const Bytes& tag)
{
    Bytes bytes = tag;
    Append(bytes, ReadBytes(fixtureCopy));
    WriteBytes(fixtureCopy, bytes);
}

} // namespace korvan::test
