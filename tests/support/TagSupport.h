#pragma once
// The ID3v1 tag of a file as the program reads it, for tests that check what a run wrote. Apart
// from TestSupport.h because it needs the format library, which not every test binary links.

#include "formats/ID3Tags.h"

#include <filesystem>
#include <stdexcept>

namespace korvan::test {

// A file whose tag cannot be read throws, so that the test stops at the cause rather than
// comparing empty fields.
inline TID3v1Tag ReadTag(const std::filesystem::path& path)
{
    TID3v1Tag tag;
    if (const std::error_code ec = tag.LoadFromFile(path))
        throw std::runtime_error(path.string() + ": " + ec.message());
    return tag;
}

} // namespace korvan::test
