#pragma once
// The CRC-32 of whole files: the CRC of ZIP and PNG (reflected polynomial 0xEDB88320, register
// preset to 0xFFFFFFFF, result inverted; check value 0xCBF43926 for "123456789"). The catalog, the
// two-file comparison and the crc command show it (as 8 hex digits, CrcHex8); the duplicate finder
// confirms a CRC-32 match with a strong hash taken in the same read (ChecksumEngine.h).

#include "shell/Progress.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <system_error>

namespace korvan {

// The register after running the bytes through the CRC, without preset and without the final
// inversion; length 0 returns the register unchanged.
uint32_t Crc32Update(uint32_t crc, const void* data, size_t length);
inline uint32_t Crc32Update(uint32_t crc, std::span<const uint8_t> bytes)
{
    return Crc32Update(crc, bytes.data(), bytes.size());
}

// The CRC-32 of a whole file; an empty file gives 0x00000000. A file that reports size 0 (a pipe,
// a kernel file) is read to its end. On failure (the file does not
// exist, is a folder, cannot be opened or read to its end) the error says why and crc is not to be
// used.
std::error_code FileCrc32(const std::filesystem::path& path, uint32_t& crc);

// The same, silent: true and the checksum on success, false on any failure.
bool MojeCRC(const std::filesystem::path& path, uint32_t& crc);

// The same while driving one half of the percent bar, so that two files checked one after the other
// fill it once: half 1 starts at 0 and moves towards 50, half 2 starts at 50 and moves towards 100.
// The positions are those of reading in blocks of kCrcProgressBlock bytes: steps = size / 65535
// rounded half to even (at least 1), and after each block the window processes its events, then the
// position becomes (blocks done x 100 / steps) / 2 rounded half to even, plus 50 for half 2. Since
// steps are rounded, the last position may fall short of or pass the half's end.
// On failure `error`, when given, says why.
bool FileCrc32WithProgress(const std::filesystem::path& path, uint32_t& crc, int half,
                           const ProgressHooks& progress, std::error_code* error = nullptr);

inline constexpr int64_t kCrcProgressBlock = 65535;

} // namespace korvan
