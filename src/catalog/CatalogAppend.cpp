#include "catalog/CatalogAppend.h"

#include "catalog/CatalogFormat.h"
#include "shell/FileAttributes.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvan {

namespace {

std::error_code LastErrno()
{
    return {errno, std::generic_category()};
}

std::error_code WriteAllAt(int fd, std::string_view bytes, off_t offset)
{
    while (!bytes.empty()) {
        const ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), offset);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return LastErrno();
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
        offset += n;
    }
    return {};
}

} // namespace

bool IsDuplicateCrc(const CatalogTable& table, uint32_t crc)
{
    const auto wanted = static_cast<int32_t>(crc);
    for (std::size_t number = 1; number <= table.Count(); ++number) {
        const std::optional<int32_t> value = ParseDecimalInt32(table.Field(number, CatalogField::Crc));
        if (value && *value == wanted)
            return true;
    }
    return false;
}

std::error_code AppendCatalogLine(const std::filesystem::path& catalogPath, std::string_view line,
                                  const CatalogLock::WaitHook& waiting)
{
    std::error_code ec;
    CatalogLock lock(catalogPath, true, ec, waiting);
    if (!lock.Locked())
        return ec;
    const int fd = lock.Descriptor();
    // Emptiness and the size to cut back to are taken under the lock: another writer may have
    // written while we waited.
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return LastErrno();
    // One write of the whole text: a record either lands whole or is taken back.
    std::string text;
    if (st.st_size == 0) {
        text += kCatalogHeader;
        text += kCatalogLineEnd;
    }
    text += line;
    text += kCatalogLineEnd;
    ec = WriteAllAt(fd, text, st.st_size);
    if (ec && ::ftruncate(fd, st.st_size) != 0) {
        // Nothing more can be done; the write error is what the caller must hear about.
    }
    const std::error_code closeError = lock.Release();
    return ec ? ec : closeError;
}

std::error_code CheckCatalogWritable(const std::filesystem::path& catalogPath)
{
    std::error_code ec;
    const auto status = std::filesystem::status(catalogPath, ec);
    if (std::filesystem::exists(status)) {
        if (std::filesystem::is_directory(status))
            return std::make_error_code(std::errc::is_a_directory);
        return IsReadOnlyFile(catalogPath) ? std::make_error_code(std::errc::permission_denied)
                                           : std::error_code{};
    }
    std::filesystem::path folder = catalogPath.parent_path();
    if (folder.empty())
        folder = ".";
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0)
        return LastErrno();
    if (!S_ISDIR(st.st_mode))
        return std::make_error_code(std::errc::not_a_directory);
    // The owner's write bit decides as well, so that a folder marked read-only stays so for root.
    if ((st.st_mode & S_IWUSR) == 0 || ::access(folder.c_str(), W_OK) != 0)
        return std::make_error_code(std::errc::permission_denied);
    return {};
}

int CatalogAddProgress(std::size_t handled, std::size_t total)
{
    if (total == 0)
        return -1;
    const std::size_t scaled = handled * 100;
    std::size_t position = scaled / total;
    const std::size_t rest = scaled % total;
    if (2 * rest > total || (2 * rest == total && position % 2 == 1))
        ++position;
    return static_cast<int>(position);
}

CatalogAdder::CatalogAdder(const CatalogTable& loaded, std::filesystem::path catalogPath,
                           CatalogAddSettings settings, CatalogLock::WaitHook waitingForLock)
    : catalogPath_(std::move(catalogPath)), settings_(std::move(settings)),
      waitingForLock_(std::move(waitingForLock))
{
    if (settings_.withCrc) {
        for (std::size_t number = 1; number <= loaded.Count(); ++number) {
            if (const auto crc = ParseDecimalInt32(loaded.Field(number, CatalogField::Crc)))
                loadedCrcs_.insert(*crc);
        }
    }
}

CatalogAddOutcome CatalogAdder::Add(const FoundFile& file, std::error_code& error)
{
    error.clear();
    CatalogLine line;
    if ((error = BuildCatalogLine(file, settings_.diskLabel, settings_.withCrc, info_, line)))
        return CatalogAddOutcome::Unreadable;
    // The checksum that failed tests as 0, as an empty file's does.
    const bool duplicate = settings_.withCrc && loadedCrcs_.count(static_cast<int32_t>(line.crc)) != 0;
    if (duplicate && settings_.skipDuplicates) {
        ++duplicates_;
        return CatalogAddOutcome::SkippedDuplicate;
    }
    if ((error = AppendCatalogLine(catalogPath_, line.text, waitingForLock_)))
        return CatalogAddOutcome::WriteFailed;
    ++written_;
    return CatalogAddOutcome::Written;
}

} // namespace korvan
