/*
 * Compares two files by CRC-32 or byte for byte and reports progress through ProgressHooks.
 * CompareTwoFiles clears the failure record and dispatches either to ByCrc, which checksums both
 * files, or to ByContent, which opens both files, asks TAudioInfo about ID3v1 tags when told to
 * skip them, derives the compared length from the sizes and runs CompareOpenFiles. That loop reads
 * equal-sized blocks from both streams into pooled buffers, stops at the first differing block,
 * and lets ContentsProgress turn consumed bytes into bar positions.
 */
#include "compare/TwoFileCompare.h"

#include "compare/ReadBlocks.h"
#include "formats/AudioInfo.h"
#include "formats/ID3Tags.h"
#include "shell/Rounding.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace korvan {

namespace {

constexpr int64_t kStep = 256; // the comparison's unit of progress

int64_t PercentRounded(int64_t consumed, int64_t n)
{
    return PercentHalfEven(static_cast<uint64_t>(consumed), static_cast<uint64_t>(n));
}

// Passes on each position that stepping through n bytes 256 at a time shows, once.
class ContentsProgress {
public:
    ContentsProgress(const ProgressHooks& hooks, int64_t n) : hooks_(hooks), n_(n) {}

    // Reports the steps that end in (before, done]. The window breathes at least once per call, also
    // when the bar does not move (a position of a very large file spans many read blocks).
    void Advance(int64_t before, int64_t done)
    {
        const int64_t shownBefore = last_;
        Steps(before, done);
        if (last_ == shownBefore)
            hooks_.ProcessEvents();
    }

    void Finish()
    {
        if (last_ != 100)
            Show(100);
    }

private:
    void Steps(int64_t before, int64_t done)
    {
        if (n_ >= 100 * kStep) {
            // A step moves the bar by less than one: every whole position in between is shown.
            const int64_t first = std::max(last_ + 1, PercentRounded(kStep, n_));
            for (int64_t p = first, end = PercentRounded(done, n_); p <= end; ++p)
                Show(p);
            return;
        }
        // Smaller files walk each 256-byte boundary after before, clamped to done; for n = 1000 in
        // one block, the steps 256, 512, 768 and 1000 show 26, 51, 77 and 100.
        for (int64_t consumed = (before / kStep + 1) * kStep;; consumed += kStep) {
            Show(PercentRounded(std::min(consumed, done), n_));
            if (consumed >= done)
                break;
        }
    }

    void Show(int64_t position)
    {
        // A repeated position is dropped without processing events; Advance makes up for that once
        // per block.
        if (position == last_)
            return;
        hooks_.ProcessEvents();
        hooks_.SetPosition(static_cast<int>(position));
        last_ = position;
    }

    const ProgressHooks& hooks_;
    int64_t n_;
    // Starts at -1, so position 0 still counts as a move.
    int64_t last_ = -1;
};

// The reason a read came up short: the stream's error, or the file ended early (it shrank).
std::error_code ShortReadError(const Stream& file)
{
    return file.Error() ? file.Error() : std::make_error_code(std::errc::io_error);
}

void Report(CompareFailure* failure, int file, std::error_code error)
{
    // Only the first failure is kept, because file stays 0 until one is reported; CompareTwoFiles
    // clears the record beforehand.
    if (failure && failure->file == 0)
        *failure = {file, error};
}

ContentsResult CompareOpenFiles(FileStream& file1, FileStream& file2, int64_t n, const ProgressHooks& hooks,
                                CompareFailure* failure = nullptr)
{
    ContentsProgress progress(hooks, n);
    detail::ReadBuffer buffer1, buffer2;
    int64_t done = 0;
    while (done < n) {
        // The last block may be shorter than a buffer; both files advance by the same amount each
        // round.
        const int64_t want = std::min(n - done, buffer1.size);
        if (file1.Read(buffer1.data(), want) != want) {
            Report(failure, 1, ShortReadError(file1));
            return ContentsResult::ReadError;
        }
        if (file2.Read(buffer2.data(), want) != want) {
            Report(failure, 2, ShortReadError(file2));
            return ContentsResult::ReadError;
        }
        const bool same = std::memcmp(buffer1.data(), buffer2.data(), static_cast<size_t>(want)) == 0;
        // The bar is advanced over the block before a difference is acted on, and Finish then
        // jumps it to 100.
        progress.Advance(done, done + want);
        done += want;
        if (!same) {
            progress.Finish();
            return ContentsResult::Different;
        }
    }
    progress.Finish();
    return ContentsResult::Identical;
}

CompareOutcome ByCrc(const std::filesystem::path& file1, const std::filesystem::path& file2,
                     const ProgressHooks& progress, CompareFailure* failure)
{
    uint32_t crc1 = 0, crc2 = 0;
    std::error_code error1, error2;
    // Both checksums are computed even when the first one fails, so with two failures file 1 is
    // the one reported.
    const bool ok1 = FileCrc32WithProgress(file1, crc1, 1, progress, &error1);
    const bool ok2 = FileCrc32WithProgress(file2, crc2, 2, progress, &error2);
    if (!ok1)
        Report(failure, 1, error1);
    if (!ok2)
        Report(failure, 2, error2);
    if (!ok1 || !ok2)
        return CompareOutcome::CrcFailed;
    return crc1 == crc2 ? CompareOutcome::CrcEqual : CompareOutcome::CrcDifferent;
}

std::optional<bool> CarriesTag(const std::filesystem::path& path, int which, CompareFailure* failure)
{
    TAudioInfo info;
    // A separate load on its own TAudioInfo, only for the tag flag; a load error is reported under
    // this file's number.
    if (const std::error_code ec = info.LoadFromFile(path)) {
        Report(failure, which, ec);
        return std::nullopt;
    }
    return info.Tag.HasTag;
}

// How many bytes from the start are compared, or nothing when the sizes alone tell them apart.
std::optional<int64_t> ComparedLength(int64_t size1, bool tagged1, int64_t size2, bool tagged2)
{
    // With file 2 untagged and file 1 being 1000 bytes plus a tag against 1000, the first 1000
    // bytes are compared. With both tagged at equal size, the tag is left off both. A mismatch
    // returns nothing, so no byte is read.
    constexpr int64_t tag = TID3v1Tag::RecordSize;
    if (tagged1 == tagged2)
        return size1 == size2 ? std::optional<int64_t>(tagged1 ? size1 - tag : size1) : std::nullopt;
    if (tagged1)
        return size1 - tag == size2 ? std::optional<int64_t>(size2) : std::nullopt;
    return size2 - tag == size1 ? std::optional<int64_t>(size1) : std::nullopt;
}

CompareOutcome ByContent(const std::filesystem::path& path1, const std::filesystem::path& path2, bool skipTag,
                         const ProgressHooks& progress, CompareFailure* failure)
{
    std::error_code ec1, ec2;
    const auto file1 = detail::OpenForSequentialRead(path1, ec1);
    const auto file2 = detail::OpenForSequentialRead(path2, ec2);
    // Both opens are tried before giving up; when both fail, file 1's error is the one kept.
    if (!file1)
        Report(failure, 1, ec1);
    if (!file2)
        Report(failure, 2, ec2);
    if (!file1 || !file2)
        return CompareOutcome::ReadError;
    const int64_t size1 = file1->Size();
    const int64_t size2 = file2->Size();

    bool tagged1 = false, tagged2 = false;
    if (skipTag) {
        const std::optional<bool> tag1 = CarriesTag(path1, 1, failure);
        // The tag loads read files outside the bar, so the window gets events after each one.
        progress.ProcessEvents();
        const std::optional<bool> tag2 = CarriesTag(path2, 2, failure);
        progress.ProcessEvents();
        if (!tag1 || !tag2)
            return CompareOutcome::ReadError;
        tagged1 = *tag1;
        tagged2 = *tag2;
    }
    const std::optional<int64_t> length = ComparedLength(size1, tagged1, size2, tagged2);
    if (!length)
        return CompareOutcome::ContentsDifferent;
    switch (CompareOpenFiles(*file1, *file2, *length, progress, failure)) {
    case ContentsResult::Identical:
        return CompareOutcome::ContentsIdentical;
    case ContentsResult::Different:
        return CompareOutcome::ContentsDifferent;
    case ContentsResult::ReadError:
        break;
    }
    return CompareOutcome::ReadError;
}

} // namespace

// ReadError and any value outside the list get the general read-error text.
std::string_view CompareOutcomeMessage(CompareOutcome outcome)
{
    switch (outcome) {
    case CompareOutcome::CrcEqual:
        return "Soubory mají SHODNÁ CRC...";
    case CompareOutcome::CrcDifferent:
        return "Soubory mají ROZDÍLNÁ CRC...";
    case CompareOutcome::CrcFailed:
        return "CHYBA !!!  U jednoho ze souborů nesouhlasí CRC, je pravděpodobně poškozen...";
    case CompareOutcome::ContentsIdentical:
        return "Soubory jsou IDENTICKÉ...";
    case CompareOutcome::ContentsDifferent:
        return "Soubory jsou RŮZNÉ...";
    case CompareOutcome::ReadError:
        break;
    }
    return "Chyba při čtení souborů ...";
}

ContentsResult CompareFileContents(const std::filesystem::path& file1, const std::filesystem::path& file2,
                                   int64_t n, const ProgressHooks& progress)
{
    std::error_code ec;
    const auto stream1 = detail::OpenForSequentialRead(file1, ec);
    const auto stream2 = detail::OpenForSequentialRead(file2, ec);
    if (!stream1 || !stream2)
        return ContentsResult::ReadError;
    // A negative n counts as 0, which compares nothing and gives Identical; no failure record is
    // kept on this path.
    return CompareOpenFiles(*stream1, *stream2, std::max<int64_t>(n, 0), progress);
}

CompareOutcome CompareTwoFiles(const std::filesystem::path& file1, const std::filesystem::path& file2,
                               CompareMethod method, bool skipTag, const ProgressHooks& progress,
                               CompareFailure* failure)
{
    // Cleared, so that Report, which keeps only the first failure, can fill it.
    if (failure)
        *failure = {};
    return method == CompareMethod::Crc ? ByCrc(file1, file2, progress, failure)
                                        : ByContent(file1, file2, skipTag, progress, failure);
}

} // namespace korvan
