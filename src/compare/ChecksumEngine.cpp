#include "compare/ChecksumEngine.h"

#include "formats/AudioInfo.h"
#include "shell/Posix.h"
#include "shell/RegularFile.h"
#include "shell/Stream.h"
#include "shell/UniqueFd.h"

#include <isa-l/crc.h>
#include <xxhash.h>
#if defined(__x86_64__)
// The library picks the widest vector unit this processor has (AVX2, AVX-512) at the first call;
// the plain entry points stay on SSE2 whatever the machine.
#include <xxh_x86dispatch.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace korvan {

namespace {

// ---- errors ----

class ChecksumErrorCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "checksum"; }
    std::string message(int value) const override
    {
        switch (static_cast<ChecksumError>(value)) {
        case ChecksumError::ChangedWhileReading:
            return "the file got shorter while it was read";
        case ChecksumError::ChangedSinceListed:
            return "the file changed size since it was listed";
        }
        return "checksum error";
    }
};

// ---- CRC joining (multiplication modulo the CRC polynomial, bit-reflected) ----

constexpr uint32_t kPolynomial = 0xEDB88320;

uint32_t MultiplyModP(uint32_t a, uint32_t b)
{
    uint32_t m = uint32_t{1} << 31;
    uint32_t p = 0;
    for (;;) {
        if (a & m) {
            p ^= b;
            if ((a & (m - 1)) == 0)
                break;
        }
        m >>= 1;
        b = (b & 1) ? (b >> 1) ^ kPolynomial : b >> 1;
    }
    return p;
}

// x^(2^k) modulo the polynomial, k = 0..31.
struct PowerTable {
    uint32_t x2n[32];
    PowerTable()
    {
        uint32_t p = uint32_t{1} << 30; // x^1
        x2n[0] = p;
        for (int n = 1; n < 32; ++n)
            x2n[n] = p = MultiplyModP(p, p);
    }
};

// x^(n x 2^k) modulo the polynomial.
uint32_t PowerOfX(uint64_t n, unsigned k)
{
    static const PowerTable table;
    uint32_t p = uint32_t{1} << 31; // x^0
    while (n) {
        if (n & 1)
            p = MultiplyModP(table.x2n[k & 31], p);
        n >>= 1;
        ++k;
    }
    return p;
}

// ---- streams over a file the engine holds ----

// Read-only view of bytes in memory.
class ViewStream final : public Stream {
public:
    ViewStream(const uint8_t* data, int64_t size) : data_(data), size_(size) {}
    int64_t Position() const override { return position_; }
    int64_t Size() const override { return size_; }
    bool Seek(int64_t position) override
    {
        if (position < 0)
            return false;
        position_ = position;
        return true;
    }
    int64_t Read(void* buffer, int64_t count) override
    {
        const int64_t n = std::clamp<int64_t>(size_ - position_, 0, std::max<int64_t>(count, 0));
        if (n > 0)
            std::memcpy(buffer, data_ + position_, static_cast<size_t>(n));
        position_ += n;
        return n;
    }
    bool Write(const void*, int64_t) override { return false; }
    bool SetSize(int64_t) override { return false; }

private:
    const uint8_t* data_;
    int64_t size_;
    int64_t position_ = 0;
};

// Read-only positioned reads of an open descriptor, for files too large to hold.
class DescriptorStream final : public Stream {
public:
    DescriptorStream(int fd, int64_t size) : fd_(fd), size_(size) {}
    int64_t Position() const override { return position_; }
    int64_t Size() const override { return size_; }
    bool Seek(int64_t position) override
    {
        if (position < 0)
            return false;
        position_ = position;
        return true;
    }
    int64_t Read(void* buffer, int64_t count) override
    {
        std::size_t done = 0;
        if (const std::error_code ec =
                ReadFully(fd_, buffer, static_cast<std::size_t>(count), position_, done))
            Fail(ec);
        position_ += static_cast<int64_t>(done);
        return static_cast<int64_t>(done);
    }
    bool Write(const void*, int64_t) override { return false; }
    bool SetSize(int64_t) override { return false; }

private:
    int fd_;
    int64_t size_;
    int64_t position_ = 0;
};

// The audio bytes of a file: behind the ID3v2 tags from the first valid frame header, up to an
// ID3v1 tag at the end. The whole file when no valid header is found.
void AudioSpan(Stream& file, int64_t size, int64_t& offset, int64_t& length)
{
    offset = 0;
    length = size;
    TAudioInfo info;
    file.Seek(0);
    if (!info.LoadFromStream(file, size) || !info.Header.Valid || info.FirstFrameOffset < 0)
        return;
    const int64_t end = info.Tag.HasTag ? size - 128 : size;
    if (end <= info.FirstFrameOffset)
        return;
    offset = info.FirstFrameOffset;
    length = end - offset;
}

// Reads exactly count bytes at offset; fewer means the file got shorter (or an error).
std::error_code ReadExactly(int fd, uint8_t* buffer, int64_t count, int64_t offset, bool positioned)
{
    std::size_t done = 0;
    if (const std::error_code ec =
            ReadFully(fd, buffer, static_cast<std::size_t>(count), positioned ? offset : -1, done))
        return ec;
    if (static_cast<int64_t>(done) < count)
        return make_error_code(ChecksumError::ChangedWhileReading);
    return {};
}

StrongDigest Digest(const void* data, int64_t length, uint64_t seed = 0)
{
    const XXH128_hash_t h = XXH3_128bits_withSeed(data, static_cast<size_t>(length), seed);
    return {h.low64, h.high64};
}

uint32_t Crc(const uint8_t* data, int64_t length)
{
    // crc32_gzip_refl presets and inverts by itself: starting from 0 gives the standard CRC-32.
    return length > 0 ? crc32_gzip_refl(0, data, static_cast<uint64_t>(length)) : 0;
}

// ---- the run ----

// A file larger than one unit, cut into units that any worker may take.
struct LargeFile {
    std::size_t index = 0;
    UniqueFd fd;
    int64_t offset = 0;
    int64_t length = 0;
    std::vector<uint32_t> crcs;
    std::vector<StrongDigest> digests;
    std::atomic<std::size_t> remaining{0};
    std::atomic<bool> failed{false};
    std::error_code error; // written by the one unit that fails first
};

struct UnitTask {
    std::shared_ptr<LargeFile> file;
    std::size_t unit = 0;
};

class Run {
public:
    Run(std::span<const std::string> files, const ChecksumOptions& options)
        : files_(files), options_(options), results_(files.size()), done_(files.size(), 0)
    {
    }

    std::size_t Execute(const ChecksumHandler& onResult)
    {
        if (files_.empty())
            return 0;
        unsigned threads = options_.threads ? options_.threads : std::thread::hardware_concurrency();
        threads = std::max(1u, threads);
        // No more threads than files, except that a single file may be a large one worth sharing.
        threads =
            static_cast<unsigned>(std::min<std::size_t>(threads, std::max<std::size_t>(files_.size(), 2)));
        std::vector<std::thread> helpers;
        for (unsigned t = 1; t < threads; ++t)
            helpers.emplace_back([this] { WorkerLoop(nullptr); });
        WorkerLoop(&onResult);
        for (std::thread& t : helpers)
            t.join();
        return delivered_;
    }

private:
    // The calling thread (with a handler) hands over finished results between its own tasks, and
    // waits for the others' last ones at the end.
    void WorkerLoop(const ChecksumHandler* onResult)
    {
        std::unique_ptr<uint8_t[]> buffer(new uint8_t[static_cast<size_t>(kChecksumOneRead)]);
        for (;;) {
            if (onResult)
                Deliver(*onResult);
            UnitTask unit;
            std::size_t file = files_.size();
            {
                std::unique_lock lock(mutex_);
                if (!units_.empty()) {
                    unit = std::move(units_.front());
                    units_.pop_front();
                } else if (!stopped_ && next_ < files_.size()) {
                    file = next_++;
                } else {
                    break;
                }
            }
            if (unit.file)
                RunUnit(unit, buffer.get());
            else
                RunFile(file, buffer.get());
        }
        if (!onResult)
            return;
        // Nothing left to take: wait for what the other threads still work on.
        for (;;) {
            Deliver(*onResult);
            std::unique_lock lock(mutex_);
            if (delivered_ == files_.size() || stopped_)
                break;
            waiting_ = true;
            finished_.wait(lock, [this] { return done_[delivered_] != 0; });
            waiting_ = false;
        }
        // After a stop, units already queued still run on the helpers, which close their files.
    }

    void Deliver(const ChecksumHandler& onResult)
    {
        for (;;) {
            {
                std::lock_guard lock(mutex_);
                if (stopped_ || delivered_ == files_.size() || done_[delivered_] == 0)
                    return;
            }
            // A finished slot is written no more: it is read without the lock.
            const bool more = onResult(delivered_, results_[delivered_]);
            std::lock_guard lock(mutex_);
            ++delivered_;
            if (!more)
                stopped_ = true;
        }
    }

    void Finish(std::size_t index)
    {
        std::lock_guard lock(mutex_);
        done_[index] = 1;
        if (waiting_ && index == delivered_)
            finished_.notify_one();
    }

    bool Stopped()
    {
        std::lock_guard lock(mutex_);
        return stopped_;
    }

    void RunFile(std::size_t index, uint8_t* buffer)
    {
        FileChecksum& r = results_[index];
        // Kept non-blocking: the descriptor stays inside the engine, and for a regular file that
        // changes nothing, so the two calls that would clear it are saved.
        struct stat st {};
        UniqueFd fd(OpenRegularFile(files_[index], O_RDONLY | O_NONBLOCK | O_NOCTTY, r.error, 0, &st));
        if (!fd)
            return Finish(index);
        r.size = st.st_size;
        if (options_.span == ChecksumSpan::Head)
            return HeadOfFile(index, std::move(fd), buffer);
        if (r.size <= kChecksumOneRead)
            return SmallFile(index, std::move(fd), buffer);
        LargeFileStart(index, std::move(fd), buffer);
    }

    void SmallFile(std::size_t index, UniqueFd fd, uint8_t* buffer)
    {
        FileChecksum& r = results_[index];
        r.error = ReadExactly(fd.Get(), buffer, r.size, 0, false);
        fd.Reset(); // an error while closing a file only read changes nothing
        if (!r.error) {
            ViewStream view(buffer, r.size);
            if (options_.inspect)
                options_.inspect(index, view);
            r.length = r.size;
            if (options_.span == ChecksumSpan::Audio)
                AudioSpan(view, r.size, r.offset, r.length);
            r.crc = Crc(buffer + r.offset, r.length);
            if (options_.strongHash)
                r.strong = Digest(buffer + r.offset, r.length);
        }
        Finish(index);
    }

    void HeadOfFile(std::size_t index, UniqueFd fd, uint8_t* buffer)
    {
        FileChecksum& r = results_[index];
        r.length = std::min(r.size, kChecksumHead);
        r.error = ReadExactly(fd.Get(), buffer, r.length, 0, false);
        fd.Reset();
        if (!r.error) {
            r.crc = Crc(buffer, r.length);
            if (options_.strongHash)
                r.strong = Digest(buffer, r.length);
        }
        Finish(index);
    }

    void LargeFileStart(std::size_t index, UniqueFd fd, uint8_t* buffer)
    {
        FileChecksum& r = results_[index];
        AdviseSequential(fd.Get());
        DescriptorStream stream(fd.Get(), r.size);
        if (options_.inspect)
            options_.inspect(index, stream);
        r.length = r.size;
        if (options_.span == ChecksumSpan::Audio)
            AudioSpan(stream, r.size, r.offset, r.length);
        if (r.length <= kChecksumOneRead) { // the audio of a larger file may fit one read
            r.error = ReadExactly(fd.Get(), buffer, r.length, r.offset, true);
            fd.Reset();
            if (!r.error) {
                r.crc = Crc(buffer, r.length);
                if (options_.strongHash)
                    r.strong = Digest(buffer, r.length);
            }
            return Finish(index);
        }
        auto file = std::make_shared<LargeFile>();
        file->index = index;
        file->fd = std::move(fd);
        file->offset = r.offset;
        file->length = r.length;
        const auto units = static_cast<std::size_t>((r.length + kChecksumUnit - 1) / kChecksumUnit);
        file->crcs.resize(units);
        if (options_.strongHash)
            file->digests.resize(units);
        file->remaining = units;
        {
            // Units of a file already begun go before new files, so a large file finishes soon
            // and its results are not held up behind the rest of the list.
            std::lock_guard lock(mutex_);
            for (std::size_t u = 0; u < units; ++u)
                units_.push_back({file, u});
        }
    }

    void RunUnit(const UnitTask& task, uint8_t* buffer)
    {
        LargeFile& file = *task.file;
        const int64_t start = static_cast<int64_t>(task.unit) * kChecksumUnit;
        const int64_t length = std::min(kChecksumUnit, file.length - start);
        if (!file.failed && !Stopped()) {
            // Read in pieces that stay in the processor's cache between the copy and the hashes.
            uint32_t crc = 0;
            const std::unique_ptr<XXH3_state_t, XXH_errorcode (*)(XXH3_state_t*)> state(
                options_.strongHash ? XXH3_createState() : nullptr, XXH3_freeState);
            if (state)
                XXH3_128bits_reset(state.get());
            std::error_code ec;
            for (int64_t done = 0; done < length && !ec; done += kChecksumOneRead) {
                const int64_t piece = std::min(kChecksumOneRead, length - done);
                ec = ReadExactly(file.fd.Get(), buffer, piece, file.offset + start + done, true);
                if (ec)
                    break;
                crc = piece > 0 ? crc32_gzip_refl(crc, buffer, static_cast<uint64_t>(piece)) : crc;
                if (state)
                    XXH3_128bits_update(state.get(), buffer, static_cast<size_t>(piece));
            }
            if (ec) {
                if (!file.failed.exchange(true))
                    file.error = ec;
            } else {
                file.crcs[task.unit] = crc;
                if (state) {
                    const XXH128_hash_t h = XXH3_128bits_digest(state.get());
                    file.digests[task.unit] = {h.low64, h.high64};
                }
            }
        }
        if (file.remaining.fetch_sub(1) != 1)
            return;
        // The last unit joins the others' results.
        file.fd.Reset();
        FileChecksum& r = results_[file.index];
        if (file.failed) {
            r.error = file.error;
        } else {
            uint32_t crc = 0;
            for (std::size_t u = 0; u < file.crcs.size(); ++u) {
                const int64_t unitLength =
                    std::min(kChecksumUnit, file.length - static_cast<int64_t>(u) * kChecksumUnit);
                crc = u == 0 ? file.crcs[0] : Crc32Combine(crc, file.crcs[u], unitLength);
            }
            r.crc = crc;
            if (options_.strongHash)
                r.strong = Digest(file.digests.data(),
                                  static_cast<int64_t>(file.digests.size() * sizeof(StrongDigest)),
                                  static_cast<uint64_t>(file.length));
        }
        Finish(file.index);
    }

    std::span<const std::string> files_;
    const ChecksumOptions& options_;
    std::vector<FileChecksum> results_;

    std::mutex mutex_;
    std::condition_variable finished_;
    std::vector<char> done_; // under mutex_
    std::deque<UnitTask> units_;
    std::size_t next_ = 0;
    std::size_t delivered_ = 0;
    bool stopped_ = false;
    bool waiting_ = false;
};

} // namespace

std::error_code make_error_code(ChecksumError error)
{
    static const ChecksumErrorCategory category;
    return {static_cast<int>(error), category};
}

uint32_t Crc32Combine(uint32_t crcA, uint32_t crcB, int64_t lengthB)
{
    if (lengthB <= 0)
        return crcA;
    // Shifting crc(A) over the 8 x lengthB bits of B, then adding crc(B).
    return MultiplyModP(PowerOfX(static_cast<uint64_t>(lengthB), 3), crcA) ^ crcB;
}

std::size_t ChecksumFiles(std::span<const std::string> files, const ChecksumOptions& options,
                          const ChecksumHandler& onResult)
{
    Run run(files, options);
    return run.Execute(onResult);
}

} // namespace korvan
