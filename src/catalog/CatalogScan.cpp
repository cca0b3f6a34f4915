#include "catalog/CatalogScan.h"

#include "catalog/CatalogFormat.h"
#include "shell/MappedFile.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace korvan {

namespace {

// Maps the file, or says why it cannot be a catalog.
CatalogLoadResult OpenCatalog(const std::filesystem::path& path, MappedFile& file)
{
    if (std::error_code openError = file.Open(path)) {
        // A folder is no catalog file at all, as a missing one; the reason tells which.
        if (openError == std::errc::is_a_directory)
            return {CatalogLoadStatus::Missing, openError};
        const bool missing =
            openError == std::errc::no_such_file_or_directory || openError == std::errc::not_a_directory;
        return {missing ? CatalogLoadStatus::Missing : CatalogLoadStatus::Unreadable, openError};
    }
    return {CatalogLoadStatus::Loaded, {}};
}

constexpr auto kSeparators = static_cast<std::size_t>(kCatalogSeparatorCount);

// Without a population-count instruction in the baseline the compiler calls a library function;
// this is a handful of instructions in line.
inline std::size_t BitCount(uint64_t x)
{
    x -= (x >> 1) & 0x5555555555555555;
    x = (x & 0x3333333333333333) + ((x >> 2) & 0x3333333333333333);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0F;
    return static_cast<std::size_t>((x * 0x0101010101010101) >> 56);
}

// Where a line's separators stand (offsets in the line): a record's, and room for one block's
// worth more, written before the count is checked.
using SeparatorOffsets = std::array<std::size_t, kSeparators + 1 + 64>;

// The lines of a catalog's bytes by the reading rules of CatalogLineReader, each byte looked at
// once: the line ends, an end-of-file byte and the separators are found together, 64 bytes at a
// time, into bit masks that the lines are then read from. The blocks follow each other whatever
// the lines hold, so the processor reads ahead, and a line costs a few bit operations instead of
// a branch per separator.
class LineSweep {
public:
    // Only the first `noted` separators of each line are noted in full (the others are counted):
    // work that needs the first fields only saves the rest.
    explicit LineSweep(std::string_view data, std::size_t noted = kSeparators) : data_(data), noted_(noted)
    {
        Load(0);
    }

    // The next line and how many separators it holds (where, in at, when it holds no more than a
    // record's); false when no line is left.
    bool Next(std::string_view& line, SeparatorOffsets& at, std::size_t& separators)
    {
        const std::size_t size = data_.size();
        if (ended_ || position_ >= size)
            return false;
        const std::size_t start = position_;
        std::size_t count = 0;
        for (;;) {
            if (stops_ != 0) {
                const auto stop = static_cast<unsigned>(__builtin_ctzll(stops_));
                count = Note(semicolons_ & ((uint64_t{1} << stop) - 1), count, start, at);
                const uint64_t after = stop == 63 ? 0 : ~uint64_t{0} << (stop + 1);
                semicolons_ &= after;
                stops_ &= after;
                const std::size_t end = chunk_ + stop;
                separators = count;
                line = data_.substr(start, end - start);
                if (data_[end] == 0x1A) {
                    // Nothing after it is read; an empty rest before it is no line.
                    ended_ = true;
                    return end > start;
                }
                position_ = end + 1;
                if (position_ < size && data_[position_] == '\n')
                    ++position_;
                return true;
            }
            count = Note(semicolons_, count, start, at);
            if (chunk_ + 64 >= size) { // the last line needs no line end
                separators = count;
                line = data_.substr(start);
                position_ = size;
                return true;
            }
            Load(chunk_ + 64);
        }
    }

private:
    // Adds the separators of mask (bits of the current block) to at; once a line holds more than
    // a record's, only the count goes on.
    std::size_t Note(uint64_t mask, std::size_t count, std::size_t start, SeparatorOffsets& at) const
    {
        const std::size_t n = BitCount(mask);
        if (count >= noted_ || n == 0)
            return count + n;
        const std::size_t base = chunk_ - start;
        // Eight at a time whether there are so many or not: one branch for most blocks.
        for (std::size_t k = 0; k < n; k += 8) {
            for (std::size_t j = 0; j < 8; ++j) {
                at[count + k + j] =
                    base + static_cast<std::size_t>(__builtin_ctzll(mask | (uint64_t{1} << 63)));
                mask &= mask - 1;
            }
        }
        return count + n;
    }

    // Sets the masks for the block at chunk: bit b for the byte at chunk + b, none past the data
    // and none before the line that starts in it.
    void Load(std::size_t chunk)
    {
        chunk_ = chunk;
        if (chunk >= data_.size())
            return;
        const std::size_t left = data_.size() - chunk;
        const char* bytes = data_.data() + chunk;
        __builtin_prefetch(bytes + 1024);
        alignas(16) char padded[64];
        if (left < 64) { // the last block: the bytes past the data match nothing
            std::memset(padded, 0, sizeof padded);
            std::memcpy(padded, bytes, left);
            bytes = padded;
        }
        uint64_t semicolons = 0;
        uint64_t stops = 0;
#if defined(__SSE2__)
        const __m128i semicolon = _mm_set1_epi8(';');
        const __m128i cr = _mm_set1_epi8('\r');
        const __m128i eof = _mm_set1_epi8(0x1A);
        for (unsigned part = 0; part < 4; ++part) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * part));
            semicolons |= static_cast<uint64_t>(
                              static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, semicolon))))
                          << (16 * part);
            stops |= static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(
                         _mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, eof)))))
                     << (16 * part);
        }
#else
        for (unsigned b = 0; b < 64; ++b) {
            semicolons |= static_cast<uint64_t>(bytes[b] == ';') << b;
            stops |= static_cast<uint64_t>(bytes[b] == '\r' || bytes[b] == 0x1A) << b;
        }
#endif
        // A line that starts inside this block (after a line end that closed the one before).
        const uint64_t from = position_ > chunk ? ~uint64_t{0} << (position_ - chunk) : ~uint64_t{0};
        semicolons_ = semicolons & from;
        stops_ = stops & from;
    }

    std::string_view data_;
    std::size_t position_ = 0; // where the next line starts
    std::size_t chunk_ = 0;    // the block the masks are of
    uint64_t semicolons_ = 0;  // its separators at or after position_
    uint64_t stops_ = 0;       // its line ends and end-of-file bytes at or after position_
    std::size_t noted_;
    bool ended_ = false;
};

// Fills the fields before the first `noted` separators (all 14 when every one was noted).
inline bool SplitSweptLine(std::string_view line, const SeparatorOffsets& at, std::size_t separators,
                           CatalogFields& fields, std::size_t noted = kSeparators)
{
    if (separators != kSeparators)
        return false;
    const char* const bytes = line.data();
    std::size_t start = 0;
    for (std::size_t k = 0; k < noted; ++k) {
        fields[k] = std::string_view(bytes + start, at[k] - start);
        start = at[k] + 1;
    }
    if (noted == kSeparators)
        fields[kSeparators] = std::string_view(bytes + start, line.size() - start);
    return true;
}

} // namespace

CatalogLoadResult ScanCatalogRecords(
    const std::filesystem::path& path,
    const std::function<void(std::size_t number, std::string_view line, const CatalogFields& fields)>& visit)
{
    MappedFile file;
    return ScanCatalogRecords(path, file, visit);
}

CatalogLoadResult ScanCatalogRecords(
    const std::filesystem::path& path, MappedFile& file,
    const std::function<void(std::size_t number, std::string_view line, const CatalogFields& fields)>& visit)
{
    if (const CatalogLoadResult opened = OpenCatalog(path, file); opened.status != CatalogLoadStatus::Loaded)
        return opened;
    const std::string_view data = file.Bytes();
    SeparatorOffsets at;
    std::size_t separators = 0;
    std::string_view line;
    // The rules of IsCatalogText: at least one line, and every line, the header included, holds
    // exactly the separators of a record. Nothing is handed out before the whole file passed.
    LineSweep check(data);
    std::size_t lines = 0;
    while (check.Next(line, at, separators)) {
        if (separators != kSeparators)
            return {CatalogLoadStatus::NotCatalog, {}};
        ++lines;
    }
    if (lines == 0)
        return {CatalogLoadStatus::NotCatalog, {}};
    LineSweep sweep(data);
    CatalogFields fields{};
    sweep.Next(line, at, separators); // the header
    for (std::size_t number = 1; number < lines; ++number) {
        sweep.Next(line, at, separators);
        SplitSweptLine(line, at, separators, fields);
        visit(number, line, fields);
    }
    return {CatalogLoadStatus::Loaded, {}};
}

CatalogLoadResult ScanCatalog(const std::filesystem::path& path,
                              const std::function<void(std::size_t number, std::string_view line)>& visit)
{
    return ScanCatalogRecords(path, [&visit](std::size_t number, std::string_view line,
                                             const CatalogFields&) { visit(number, line); });
}

CatalogLoadResult
ScanCatalogFields(const std::filesystem::path& path,
                  const std::function<void(std::size_t number, const CatalogFields& fields)>& visit,
                  std::size_t fieldsWanted)
{
    MappedFile file;
    if (const CatalogLoadResult opened = OpenCatalog(path, file); opened.status != CatalogLoadStatus::Loaded)
        return opened;
    const std::size_t noted = std::clamp<std::size_t>(fieldsWanted, 1, kSeparators);
    LineSweep sweep(file.Bytes(), noted);
    std::string_view line;
    SeparatorOffsets at;
    std::size_t separators = 0;
    CatalogFields fields{};
    if (!sweep.Next(line, at, separators) || !SplitSweptLine(line, at, separators, fields, noted))
        return {CatalogLoadStatus::NotCatalog, {}};
    std::size_t number = 0;
    while (sweep.Next(line, at, separators)) {
        if (!SplitSweptLine(line, at, separators, fields, noted))
            return {CatalogLoadStatus::NotCatalog, {}};
        visit(++number, fields);
    }
    return {CatalogLoadStatus::Loaded, {}};
}

} // namespace korvan
