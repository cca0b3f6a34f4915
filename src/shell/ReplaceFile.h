#pragma once
// Writing a file that takes the place of another in one step: the bytes go to a temporary file in
// the target's folder, and only a complete, flushed file is renamed over the target. A write that
// fails or is abandoned leaves the old file exactly as it was and no temporary file behind.
//
//   std::error_code ec;
//   auto file = ReplacingFile::Create(target, ec);
//   if (!file) return ec;                // the folder refuses a new file
//   file->Write(bytes); ...
//   return file->Commit();               // the first error of any step, or success

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

namespace korvan {

class ReplacingFile {
public:
    // Creates the temporary file "<target>~XXXXXX" (a fresh name, never an existing file). When the
    // target is a symbolic link, the file it points to is the one replaced and the link stays.
    static std::unique_ptr<ReplacingFile> Create(const std::filesystem::path& target, std::error_code& ec);
    // Removes the temporary file unless Commit succeeded.
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Appends bytes (buffered). After a failure further writes do nothing; Commit reports it.
    bool Write(std::string_view bytes);
    // Writes what is buffered, flushes it to the disk, closes the file and renames it over the target.
    // The new file takes the permission bits of the file it replaces; a new target gets the usual
    // ones (0666 less the umask). On any failure the target is untouched and the temporary removed.
    std::error_code Commit();

    const std::filesystem::path& Target() const { return target_; }
    const std::filesystem::path& TemporaryPath() const { return temporary_; }

private:
    ReplacingFile(std::filesystem::path target, std::filesystem::path temporary, int fd)
        : target_(std::move(target)), temporary_(std::move(temporary)), fd_(fd)
    {
    }
    bool Flush();
    void Discard();

    std::filesystem::path target_;
    std::filesystem::path temporary_;
    int fd_ = -1;
    std::string buffer_;
    std::error_code error_;
    bool committed_ = false;
};

} // namespace korvan
