#include "catalog/CatalogLoader.h"

#include "shell/FileAttributes.h"
#include "shell/Posix.h"
#include "shell/Stream.h"

#include <algorithm>
#include <new>

namespace korvan {

namespace {

constexpr int64_t kReadBlock = int64_t{1} << 20;
// No catalog the program writes has a line near this long; a file whose line passes it is read
// on without holding its bytes, so a large file that is no catalog costs no memory.
constexpr std::size_t kLongestHeldLine = std::size_t{16} << 20;
// What is reserved up front for a file's bytes at most; more grows as it comes.
constexpr int64_t kLargestReservation = int64_t{256} << 20;

std::error_code OutOfMemory()
{
    return std::make_error_code(std::errc::not_enough_memory);
}

// The NUL bytes a sparse file holds without storing them from position on (up to the next data, or
// to the end), or 0 where the file system cannot tell.
int64_t HoleAt(int fd, int64_t position, int64_t size)
{
    std::error_code ec;
    const int64_t data = SeekData(fd, position, ec);
    if (!ec)
        return data - position;
    return ec == std::errc::no_such_device_or_address ? std::max<int64_t>(size - position, 0) : 0;
}

// Reads the file front to back through the check until the answer is decided or the file ends.
// While `held` is given, the data bytes are kept there as long as no line grows too long and
// memory lasts; `complete` tells whether they all were. Large holes of a sparse file are passed
// to the check without being read, so a huge empty file is no slower than a small one.
std::error_code Scan(FileStream& file, CatalogTextCheck& check, std::string* held, bool& complete)
{
    complete = held != nullptr;
    auto letGo = [&] {
        complete = false;
        std::string().swap(*held);
    };
    const int64_t size = file.Size();
    if (complete) {
        held->clear();
        try {
            held->reserve(
                static_cast<std::size_t>(std::clamp<int64_t>(size, 0, kLargestReservation) + kReadBlock));
        } catch (const std::bad_alloc&) {
            // A hint only: the bytes may still fit as they come.
        }
    }
    std::string block;
    for (;;) {
        const int64_t position = file.Position();
        const int64_t hole = HoleAt(file.Descriptor(), position, size);
        if (hole >= kReadBlock &&
            (!complete || check.OpenLineLength() + static_cast<std::size_t>(hole) > kLongestHeldLine)) {
            if (complete)
                letGo();
            check.FeedNulBytes(static_cast<std::size_t>(hole));
            file.Seek(position + hole);
            if (check.Decided() || position + hole >= size)
                return {};
            continue;
        }
        if (complete) {
            try {
                held->reserve(held->size() + static_cast<std::size_t>(kReadBlock));
            } catch (const std::bad_alloc&) {
                letGo(); // checking goes on; only a file that passes needs its bytes
            }
        }
        std::string& target = complete ? *held : block;
        const std::size_t start = complete ? target.size() : 0;
        target.resize(start + static_cast<std::size_t>(kReadBlock));
        const int64_t got = file.Read(target.data() + start, kReadBlock);
        if (file.Error())
            return file.Error();
        const std::size_t used =
            check.Feed(std::string_view(target).substr(start, static_cast<std::size_t>(got)));
        target.resize(start + used);
        if (complete && check.OpenLineLength() > kLongestHeldLine)
            letGo();
        if (check.Decided() || got < kReadBlock)
            return {};
    }
}

std::error_code OpenForScan(const std::filesystem::path& path, std::unique_ptr<FileStream>& file,
                            CatalogLoadStatus& status)
{
    std::error_code ec;
    file = FileStream::Open(path, OpenMode::Read, ec);
    if (file)
        return {};
    // A folder is no catalog file at all, as a missing one; the reason tells which.
    status = ec == std::errc::no_such_file_or_directory || ec == std::errc::is_a_directory ||
                     ec == std::errc::not_a_directory
                 ? CatalogLoadStatus::Missing
                 : CatalogLoadStatus::Unreadable;
    return ec;
}

} // namespace

CatalogFileStamp CatalogStampOf(const FileStatus& status)
{
    return CatalogFileStamp{status.device, status.inode, status.size, status.mtimeNs};
}

std::optional<CatalogFileStamp> GetCatalogFileStamp(const std::filesystem::path& path)
{
    FileStatus st;
    if (GetFileStatus(path, st))
        return std::nullopt;
    return CatalogStampOf(st);
}

std::error_code ReadWholeFile(const std::filesystem::path& path, std::string& data)
{
    data.clear();
    std::error_code ec;
    std::unique_ptr<FileStream> file = FileStream::Open(path, OpenMode::Read, ec);
    if (!file)
        return ec;
    try {
        // The size is a hint only: a file may grow or shrink while it is read.
        data.reserve(
            static_cast<std::size_t>(std::clamp<int64_t>(file->Size(), 0, kLargestReservation) + kReadBlock));
        for (;;) {
            const std::size_t start = data.size();
            data.resize(start + static_cast<std::size_t>(kReadBlock));
            const int64_t got = file->Read(data.data() + start, kReadBlock);
            data.resize(start + static_cast<std::size_t>(std::max<int64_t>(got, 0)));
            if (file->Error())
                return file->Error();
            if (got < kReadBlock)
                break;
        }
    } catch (const std::bad_alloc&) {
        std::string().swap(data);
        return OutOfMemory();
    }
    return file->Close();
}

CatalogLoadResult RecognizeCatalog(const std::filesystem::path& path)
{
    std::unique_ptr<FileStream> file;
    CatalogLoadStatus status = CatalogLoadStatus::Unreadable;
    if (std::error_code ec = OpenForScan(path, file, status))
        return {status, ec};
    CatalogTextCheck check;
    bool complete = false;
    try {
        if (std::error_code ec = Scan(*file, check, nullptr, complete))
            return {CatalogLoadStatus::Unreadable, ec};
    } catch (const std::bad_alloc&) {
        return {CatalogLoadStatus::Unreadable, OutOfMemory()};
    }
    return {check.Finish() ? CatalogLoadStatus::Loaded : CatalogLoadStatus::NotCatalog, {}};
}

CatalogLoadResult LoadCatalog(const std::filesystem::path& path, CatalogTable& table,
                              const std::function<void(CatalogLoadStep)>& step)
{
    table.Clear();
    std::unique_ptr<FileStream> file;
    CatalogLoadStatus status = CatalogLoadStatus::Unreadable;
    if (std::error_code ec = OpenForScan(path, file, status))
        return {status, ec};
    // Taken before reading: a line appended meanwhile then shows as a change of the file.
    std::optional<CatalogFileStamp> stamp;
    if (FileStatus st; !GetFileStatus(file->Descriptor(), st))
        stamp = CatalogStampOf(st);
    if (step)
        step(CatalogLoadStep::Checking);
    try {
        // One pass reads and checks, and stops at the first line that fails.
        CatalogTextCheck check;
        std::string data;
        bool complete = false;
        if (std::error_code ec = Scan(*file, check, &data, complete))
            return {CatalogLoadStatus::Unreadable, ec};
        if (!check.Finish())
            return {CatalogLoadStatus::NotCatalog, {}};
        // Only a catalog with a line too long to hold while checking is read a second time.
        if (!complete) {
            if (std::error_code ec = ReadWholeFile(path, data))
                return {CatalogLoadStatus::Unreadable, ec};
        }
        const bool loaded = table.Assign(std::move(data), [&step] {
            if (step)
                step(CatalogLoadStep::Loading);
        });
        if (loaded)
            table.LoadedFrom = stamp;
        return {loaded ? CatalogLoadStatus::Loaded : CatalogLoadStatus::NotCatalog, {}};
    } catch (const std::bad_alloc&) {
        table.Clear();
        return {CatalogLoadStatus::Unreadable, OutOfMemory()};
    }
}

} // namespace korvan
