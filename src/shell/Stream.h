#pragma once
// The I/O seam of the core: the format readers and writers go through Stream so that tests can
// feed in-memory files and make a read or write fail on purpose.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

namespace korvan {

class Stream {
public:
    virtual ~Stream() = default;
    virtual int64_t Position() const = 0;
    virtual int64_t Size() const = 0;
    virtual bool Seek(int64_t position) = 0;
    // Returns the number of bytes read: fewer than count at the end of the data or on an error.
    virtual int64_t Read(void* buffer, int64_t count) = 0;
    virtual bool Write(const void* buffer, int64_t count) = 0;
    virtual bool SetSize(int64_t size) = 0;
    // The first error met by any operation; cleared by nothing.
    std::error_code Error() const { return error_; }

protected:
    void Fail(std::error_code ec)
    {
        if (!error_)
            error_ = ec;
    }

private:
    std::error_code error_;
};

enum class OpenMode { Read, ReadWrite };

class FileStream final : public Stream {
public:
    // Regular files only (OpenRegularFile): a folder, device, FIFO or socket is refused.
    static std::unique_ptr<FileStream> Open(const std::filesystem::path& path, OpenMode mode,
                                            std::error_code& ec);
    // A stream over a descriptor opened for reading and writing that stays its owner's (a lock
    // holder's): neither the stream nor Close closes it.
    static std::unique_ptr<FileStream> Borrow(int fd);
    ~FileStream() override;
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    int64_t Position() const override { return position_; }
    // A stream opened for reading answers with the size the file had when it was opened, without
    // asking the file system again; one opened for writing asks every time.
    int64_t Size() const override;
    bool Seek(int64_t position) override;
    int64_t Read(void* buffer, int64_t count) override;
    bool Write(const void* buffer, int64_t count) override;
    bool SetSize(int64_t size) override;
    // Flushes to the file system and closes; reports what a deferred write error would hide.
    std::error_code Close();
    int Descriptor() const { return fd_; }

    // The file's status when it was opened (one fstat serves the size, date and mode).
    struct OpenedStatus {
        int64_t size = 0;
        int64_t mtime = 0; // seconds since the epoch
        uint32_t mode = 0;
        uint32_t uid = 0;
        uint32_t gid = 0;
    };
    const OpenedStatus& Opened() const { return opened_; }

private:
    FileStream(int fd, OpenMode mode, const OpenedStatus& opened, bool owned = true)
        : fd_(fd), mode_(mode), opened_(opened), owned_(owned)
    {
    }
    int fd_ = -1;
    OpenMode mode_ = OpenMode::Read;
    OpenedStatus opened_;
    bool owned_ = true;
    int64_t position_ = 0;
};

class MemoryStream final : public Stream {
public:
    MemoryStream() = default;
    explicit MemoryStream(std::vector<uint8_t> data) : data_(std::move(data)) {}

    int64_t Position() const override { return position_; }
    int64_t Size() const override { return static_cast<int64_t>(data_.size()); }
    bool Seek(int64_t position) override;
    int64_t Read(void* buffer, int64_t count) override;
    bool Write(const void* buffer, int64_t count) override;
    bool SetSize(int64_t size) override;
    const std::vector<uint8_t>& Data() const { return data_; }

    // Lets a test make writing fail as a full disk does: once this many bytes have been added
    // beyond the end of the data, a write stores what still fits and fails, and so does every
    // later write that would add more. Bytes written over existing data need no new space and
    // still go in.
    void FailWritesAfter(int64_t bytes) { writeBudget_ = bytes; }

private:
    std::vector<uint8_t> data_;
    int64_t position_ = 0;
    int64_t writeBudget_ = -1;
};

} // namespace korvan
