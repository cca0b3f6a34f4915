#include "catalog/CatalogLoader.h"

#include "shell/Stream.h"

#include <sys/stat.h>

namespace korvan {

std::optional<CatalogFileStamp> GetCatalogFileStamp(const std::filesystem::path& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return CatalogFileStamp{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                            static_cast<int64_t>(st.st_size),
                            static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

std::error_code ReadWholeFile(const std::filesystem::path& path, std::string& data)
{
    data.clear();
    std::error_code ec;
    std::unique_ptr<TFileStream> file = TFileStream::Open(path, OpenMode::Read, ec);
    if (!file)
        return ec;
    const int64_t size = file->Size();
    data.resize(static_cast<std::size_t>(size));
    const int64_t got = file->Read(data.data(), size);
    if (file->Error())
        return file->Error();
    // A file that shrank while being read is taken as far as it went.
    data.resize(static_cast<std::size_t>(got));
    return file->Close();
}

CatalogLoadResult LoadCatalog(const std::filesystem::path& path, CatalogTable& table,
                              const std::function<void(CatalogLoadStep)>& step)
{
    table.Clear();
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status) || std::filesystem::is_directory(status))
        return {CatalogLoadStatus::Missing, {}};

    const std::optional<CatalogFileStamp> stamp = GetCatalogFileStamp(path);
    std::string data;
    if (std::error_code readError = ReadWholeFile(path, data))
        return {CatalogLoadStatus::Unreadable, readError};
    if (step)
        step(CatalogLoadStep::Checking);
    // One pass over the lines checks them all; the fields are indexed only when every line passed.
    const bool loaded = table.Assign(std::move(data), [&step] {
        if (step)
            step(CatalogLoadStep::Loading);
    });
    if (loaded)
        table.LoadedFrom = stamp;
    return {loaded ? CatalogLoadStatus::Loaded : CatalogLoadStatus::NotCatalog, {}};
}

} // namespace korvan
