#pragma once
// Shared test helpers: temporary folders, fixture copies, and builders for exact bytes.
// Standard library only, so every test binary can link it.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace korvan::test {

using Bytes = std::vector<uint8_t>;

// A fresh folder under the system's temporary folder, removed (with its contents, write bits
// restored first) when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// The folder of the committed fixtures (tests/data); KORVAN_TEST_DATA overrides it.
std::filesystem::path DataDir();
// Copies tests/data/<name> into dir (as <asName> when given) and returns the copy's path.
std::filesystem::path CopyFixture(std::string_view name, const std::filesystem::path& dir,
                                  std::string_view asName = {});

Bytes ReadBytes(const std::filesystem::path& path);
// The names in a folder (not its subfolders' contents), sorted by their bytes.
std::vector<std::string> NamesIn(const std::filesystem::path& dir);
void WriteBytes(const std::filesystem::path& path, const Bytes& bytes);
void WriteText(const std::filesystem::path& path, std::string_view text);

// True when folder holds a temporary file of the program's writers (ReplacingFile): a write that
// failed or completed must leave none.
bool HasTemporary(const std::filesystem::path& folder);
inline bool HasTemporary(const TempDir& dir)
{
    return HasTemporary(dir.path());
}

// A Layer III frame header: version 1 = MPEG 1, 2 = MPEG 2, 3 = MPEG 2.5.
Bytes FrameHeader(int version, int bitrateIndex, int sampleRateIndex, int channelMode = 1,
                  bool padding = false, int layer = 3);
// A whole frame: the header followed by zero bytes up to frameLength.
Bytes Frame(const Bytes& header, int frameLength);
// `count` copies of the frame back to back.
Bytes Frames(const Bytes& header, int frameLength, int count);

// A 128-byte ID3v1 record; track 0 writes the plain layout (comment up to 30 bytes).
Bytes TagRecord(std::string_view title, std::string_view artist, std::string_view album,
                std::string_view year, std::string_view comment, int track, int genre);

// An ID3v2 tag of the given total size (header included), filled with the given byte.
Bytes Id3v2Tag(uint32_t totalSize, uint8_t fill = 0, bool footer = false);

void Append(Bytes& to, const Bytes& more);

// Lowers the file-size limit of the process while it lives: writes at or past the limit fail with
// EFBIG (root included) instead of raising SIGXFSZ. A write failure after every check has passed.
class FileSizeLimit {
public:
    explicit FileSizeLimit(uint64_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    uint64_t previous_ = 0;
    void (*previousHandler_)(int) = nullptr;
};

// Runs body in a forked child that cannot override permission bits (as root it drops the
// capabilities that let root read, write and enter anything), so a refusal happens there as it
// would for an ordinary user, also on CI, which runs as root. GoogleTest assertions inside body
// print as usual; returns true when body returned true and the child ended normally.
bool RunWithoutRootPowers(const std::function<bool()>& body);

// Runs work on this thread; when it has not returned within the limit (a regression that blocks in
// open() on a FIFO), every FIFO given is opened from both ends once, which releases such an open,
// and the result is false. So a hang fails the test instead of stopping the run.
bool FinishesWithin(std::chrono::milliseconds limit, const std::vector<std::filesystem::path>& fifos,
                    const std::function<void()>& work);

} // namespace korvan::test
