#pragma once
// A regular file's bytes mapped read-only, for reading a whole file front to back without copying
// it; unmapped and closed on every way out.

#include "shell/UniqueFd.h"

#include <cstddef>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace korvan {

class MappedFile {
public:
    MappedFile() = default;
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // Opens and maps path (regular files only, opened without blocking: OpenRegularFile's errors,
    // is_a_directory for a folder). An empty file maps to no bytes.
    std::error_code Open(const std::filesystem::path& path);
    std::string_view Bytes() const
    {
        return data_ == nullptr ? std::string_view()
                                : std::string_view(static_cast<const char*>(data_), size_);
    }

private:
    UniqueFd fd_;
    void* data_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace korvan
