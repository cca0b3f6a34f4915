#include "catalog/CatalogScan.h"

#include "catalog/CatalogFormat.h"
#include "shell/Posix.h"
#include "shell/RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvan {

namespace {

// The file's bytes mapped read-only for the scan; unmapped and closed on every way out.
class MappedFile {
public:
    ~MappedFile()
    {
        if (data_ != nullptr)
            ::munmap(data_, size_);
        if (fd_ >= 0)
            ::close(fd_);
    }
    std::error_code Open(const std::filesystem::path& path, bool& directory)
    {
        // Non-blocking: a FIFO or device named as a catalog must not hang the command.
        fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0)
            return LastErrno();
        struct stat st {};
        if (::fstat(fd_, &st) != 0)
            return LastErrno();
        directory = S_ISDIR(st.st_mode);
        if (!S_ISREG(st.st_mode))
            return make_error_code(FileError::NotRegularFile); // as a load says it
        size_ = static_cast<std::size_t>(st.st_size);
        if (size_ == 0)
            return {};
        void* data = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd_, 0);
        if (data == MAP_FAILED)
            return LastErrno();
        data_ = data;
        ::madvise(data_, size_, MADV_SEQUENTIAL);
        return {};
    }
    std::string_view Bytes() const
    {
        return data_ == nullptr ? std::string_view()
                                : std::string_view(static_cast<const char*>(data_), size_);
    }

private:
    int fd_ = -1;
    void* data_ = nullptr;
    std::size_t size_ = 0;
};

// Maps the file, or says why it cannot be a catalog.
CatalogLoadResult OpenCatalog(const std::filesystem::path& path, MappedFile& file)
{
    bool directory = false;
    if (std::error_code openError = file.Open(path, directory)) {
        // A folder is no catalog file at all, as a missing one; the reason tells which.
        if (directory)
            return {CatalogLoadStatus::Missing, std::make_error_code(std::errc::is_a_directory)};
        const bool missing =
            openError == std::errc::no_such_file_or_directory || openError == std::errc::not_a_directory;
        return {missing ? CatalogLoadStatus::Missing : CatalogLoadStatus::Unreadable, openError};
    }
    return {CatalogLoadStatus::Loaded, {}};
}

// Splits a line that holds exactly the catalog's separators; false for any other line.
bool SplitCheckedLine(std::string_view line, CatalogFields& fields)
{
    constexpr auto kSeparators = static_cast<std::size_t>(kCatalogSeparatorCount);
    std::size_t start = 0;
    for (std::size_t i = 0; i < kSeparators; ++i) {
        const std::size_t sep = line.find(';', start);
        if (sep == std::string_view::npos)
            return false;
        fields[i] = line.substr(start, sep - start);
        start = sep + 1;
    }
    const std::string_view last = line.substr(start);
    if (last.find(';') != std::string_view::npos)
        return false;
    fields[kSeparators] = last;
    return true;
}

} // namespace

CatalogLoadResult ScanCatalog(const std::filesystem::path& path,
                              const std::function<void(std::size_t number, std::string_view line)>& visit)
{
    MappedFile file;
    if (const CatalogLoadResult opened = OpenCatalog(path, file); opened.status != CatalogLoadStatus::Loaded)
        return opened;
    const std::string_view data = file.Bytes();
    if (!IsCatalogText(data))
        return {CatalogLoadStatus::NotCatalog, {}};
    CatalogLineReader reader(data);
    std::string_view line;
    reader.Next(line); // the header
    std::size_t number = 0;
    while (reader.Next(line))
        visit(++number, line);
    return {CatalogLoadStatus::Loaded, {}};
}

CatalogLoadResult
ScanCatalogFields(const std::filesystem::path& path,
                  const std::function<void(std::size_t number, const CatalogFields& fields)>& visit)
{
    MappedFile file;
    if (const CatalogLoadResult opened = OpenCatalog(path, file); opened.status != CatalogLoadStatus::Loaded)
        return opened;
    // The rules of IsCatalogText, line by line: at least one line, and every line, the header
    // included, holds exactly the separators of a record.
    CatalogLineReader reader(file.Bytes());
    std::string_view line;
    CatalogFields fields{};
    if (!reader.Next(line) || !SplitCheckedLine(line, fields))
        return {CatalogLoadStatus::NotCatalog, {}};
    std::size_t number = 0;
    while (reader.Next(line)) {
        if (!SplitCheckedLine(line, fields))
            return {CatalogLoadStatus::NotCatalog, {}};
        visit(++number, fields);
    }
    return {CatalogLoadStatus::Loaded, {}};
}

} // namespace korvan
