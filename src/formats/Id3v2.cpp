#include "formats/Id3v2.h"

namespace korvan {

std::optional<Id3v2Fields> ReadId3v2(std::span<const std::uint8_t> bytes)
{
    (void)bytes;
    return std::nullopt;
}

std::optional<Id3v2Fields> ReadId3v2(const std::filesystem::path& path, std::error_code& error)
{
    (void)path;
    error.clear();
    return std::nullopt;
}

} // namespace korvan
