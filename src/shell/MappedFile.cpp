/*
 * Maps a regular file's whole content read-only and private, prefaulted and marked for sequential
 * reading, so Bytes views it without copying; the descriptor stays open beside the mapping and the
 * destructor unmaps.
 */
#include "shell/MappedFile.h"

#include "shell/Posix.h"
#include "shell/RegularFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

namespace korvan {

MappedFile::~MappedFile()
{
    if (data_ != nullptr)
        ::munmap(data_, size_);
}

std::error_code MappedFile::Open(const std::filesystem::path& path)
{
    std::error_code ec;
    struct stat st {};
    fd_.Reset(OpenRegularFile(path, O_RDONLY, ec, 0, &st));
    if (!fd_)
        return ec;
    size_ = static_cast<std::size_t>(st.st_size);
    // An empty file stays unmapped, since mmap refuses length zero; Bytes then gives an empty
    // view.
    if (size_ == 0)
        return {};
    void* data = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd_.Get(), 0);
    if (data == MAP_FAILED)
        return LastErrno();
    data_ = data;
    ::madvise(data_, size_, MADV_SEQUENTIAL);
    return {};
}

} // namespace korvan
