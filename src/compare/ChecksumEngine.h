#pragma once
// The checksum engine: the CRC-32 of many files at once, for every job that checksums a list of
// files (crc, the duplicate finder, adding a disk to the catalog, comparing a folder with it).
//
//   std::vector<std::string> files = ...;
//   ChecksumFiles(files, {}, [&](std::size_t i, const FileChecksum& r) {
//       if (r.error) ... else use(r.crc);
//       return true; // false ends the run: no further results come
//   });
//
// Results come on the calling thread, one per file, in the order of the list, whatever order the
// work finishes in. Files are spread over the processor's cores; content longer than
// kChecksumOneRead is cut into units of kChecksumUnit, read (in pieces of kChecksumOneRead, which
// stay in the cache for the hashes) and checksummed on all cores at once, and the units' checksums
// are joined (so reading one unit overlaps checksumming another). A file of at most
// kChecksumOneRead costs four system calls: open, fstat, one read, close. Each file is read once, whatever is
// asked of it (CRC, strong hash, inspection).
//
// Only regular files are read: the file is opened without blocking (a FIFO never stalls the run)
// and anything else (a folder, a FIFO, a device) is refused before a byte is read. The checksum
// covers the size the file has when it is opened; a file that turns out shorter while it is read
// gives an error rather than a checksum of part of it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <system_error>

namespace korvan {

class Stream;

// A 128-bit fingerprint of content: equal for equal bytes, and different for different bytes
// except with a probability of about 2^-128 per pair (XXH3-128). For content longer than
// kChecksumOneRead it is the hash of the units' hashes and the length, not the plain XXH3-128 of
// the bytes; two contents of equal length are always cut alike, so they compare as their bytes do.
struct StrongDigest {
    uint64_t low = 0;
    uint64_t high = 0;
    bool operator==(const StrongDigest&) const = default;
};

enum class ChecksumSpan {
    WholeFile,
    // The MPEG audio only: from the first valid frame header (behind any ID3v2 tags) to the start
    // of an ID3v1 tag at the end. A file without a valid frame header is taken whole.
    Audio,
    // The first kChecksumHead bytes only (the whole file when it is shorter): a quick look that
    // tells most files of equal size apart before they are read whole. inspect is not called.
    Head,
};

struct ChecksumOptions {
    bool strongHash = false; // compute FileChecksum::strong as well, in the same read
    ChecksumSpan span = ChecksumSpan::WholeFile;
    unsigned threads = 0; // threads working at once, the calling one included; 0: one per core
    // Called on a worker thread for each file that opened, before its checksum, with a read-only
    // stream over the whole file (held in memory when the file is small); the stream is positioned
    // at 0. Lets a caller read tags or headers without opening the file again. Calls for different
    // files run at the same time; index says which file, so a caller stores into its own slot.
    std::function<void(std::size_t index, Stream& file)> inspect;
};

struct FileChecksum {
    std::error_code error; // when set, nothing below is to be used
    int64_t size = 0;      // the file's size when it was opened
    int64_t offset = 0;    // the first byte the checksum covers
    int64_t length = 0;    // how many bytes it covers (the whole size unless span is Audio)
    uint32_t crc = 0;      // the standard CRC-32 (as Crc32Update / MojeCRC compute it)
    StrongDigest strong;   // only with ChecksumOptions::strongHash
};

// Returns false to end the run; the engine then stops reading and returns.
using ChecksumHandler = std::function<bool(std::size_t index, const FileChecksum& result)>;

// Checksums the files (paths as the file system holds them) and hands each result to onResult in
// the order of the list. Returns how many results were handed over.
std::size_t ChecksumFiles(std::span<const std::string> files, const ChecksumOptions& options,
                          const ChecksumHandler& onResult);

// The CRC-32 of the bytes A followed by B, from crc(A), crc(B) and the length of B.
uint32_t Crc32Combine(uint32_t crcA, uint32_t crcB, int64_t lengthB);

// Content up to kChecksumOneRead bytes is read with one call; longer content is cut into units of
// kChecksumUnit that the threads share.
inline constexpr int64_t kChecksumOneRead = int64_t{1} << 20;
inline constexpr int64_t kChecksumUnit = int64_t{8} << 20;
inline constexpr int64_t kChecksumHead = 4096;

// Errors of the engine beyond the system's own.
// A folder gives is_a_directory, a FIFO, device or socket FileError::NotRegularFile
// (shell/RegularFile.h), as everywhere else.
enum class ChecksumError {
    ChangedWhileReading = 1, // the file got shorter between opening and reading
    ChangedSinceListed,      // the file's size is not the one it had when it was listed
};
std::error_code make_error_code(ChecksumError error);

} // namespace korvan

template <> struct std::is_error_code_enum<korvan::ChecksumError> : std::true_type {
};
