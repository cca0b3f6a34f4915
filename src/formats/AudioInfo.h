#pragma once
// Everything known about one MP3 file after one pass: the first valid frame header, the Xing
// header, the playing time and the ID3v1 tag, touching only the bytes those need.

#include "formats/ID3Tags.h"
#include "formats/Id3v2.h"
#include "formats/MpegFrameHdr.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <system_error>

namespace korvan {

class Stream;

class TAudioInfo {
public:
    TMpegFrameHdr Header;
    int64_t FirstFrameOffset = -1;
    bool IsXing = false;
    TID3v1Tag Tag;
    int64_t DurationMs = 0; // whole seconds x 1000
    int64_t ScanLimit = 10240;
    int64_t FileSize = -1;
    int32_t FileAge = -1;  // packed MS-DOS date-time, local time
    uint32_t FileAttr = 0; // FileAttrBits
    // With WithId3v2 set, the ID3v2 tag of a file is read in the same pass, mostly from the bytes
    // the header search reads anyway; Id3v2 is nullopt for a file without one.
    bool WithId3v2 = false;
    std::optional<Id3v2Fields> Id3v2;

    void Reset();
    std::error_code LoadFromFile(const std::filesystem::path& path);
    // The same on a file the caller holds open (and keeps open); path names it for its attributes.
    std::error_code LoadFromDescriptor(int fd, const std::filesystem::path& path);
    // Examines size bytes from the stream's position; false when reading failed on the way.
    bool LoadFromStream(Stream& stream, int64_t size);
};

// Skips ID3v2 tags at the front of a range of size bytes starting at the stream's position, at most
// 8 in a row; returns how many bytes they take (0 when there is none).
int64_t SkipId3v2Tags(Stream& stream, int64_t size);

} // namespace korvan
