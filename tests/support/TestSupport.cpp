/*
 * Implements the shared test helpers: a temporary folder removed with all its contents, fixture
 * copies and file reads and writes, and builders of exact bytes for MPEG frames, ID3v1 records and
 * ID3v2 tags. Three guards change the running process or fork it: FileSizeLimit lowers
 * RLIMIT_FSIZE and ignores SIGXFSZ until it goes, RunWithoutRootPowers runs a body in a child
 * without the permission-override capabilities, and FinishesWithin lets a watchdog thread release
 * a work blocked on FIFOs.
 */
#include "support/TestSupport.h"

#include "shell/ReplaceFile.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <sys/resource.h>
#include <thread>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace korvan::test {

namespace fs = std::filesystem;

TempDir::TempDir()
{
    // mkdtemp replaces the trailing XXXXXX in place, so after the call the buffer holds the
    // created folder's name.
    std::string pattern = (fs::temp_directory_path() / "korvan-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir()
{
    std::error_code ec;
    // Tests make files and folders read-only; give the owner back the rights needed to remove them.
    for (auto it = fs::recursive_directory_iterator(path_, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // permissions follows symlinks by default, so a link is skipped to leave its target, which
        // may lie outside the folder, untouched.
        if (!it->is_symlink())
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    // The iterator never visits the folder itself, so its own rights are restored here; errors are
    // kept in ec because a destructor must not throw.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

fs::path DataDir()
{
    // An empty variable counts as unset.
    if (const char* env = std::getenv("KORVAN_TEST_DATA"); env && *env)
        return env;
    return KORVAN_TEST_DATA_DEFAULT;
}

fs::path CopyFixture(std::string_view name, const fs::path& dir, std::string_view asName)
{
    const fs::path target = dir / (asName.empty() ? name : asName);
    fs::copy_file(DataDir() / name, target, fs::copy_options::overwrite_existing);
    // Owner read and write are added whatever mode the fixture had, so tests can rewrite the copy.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
    return target;
}

bool HasTemporary(const fs::path& folder)
{
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        // rfind from position 0 is a starts-with test on the name.
        if (entry.path().filename().string().rfind(korvan::kTemporaryPrefix, 0) == 0)
            return true;
    }
    return false;
}

Bytes ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> NamesIn(const std::filesystem::path& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    // Sorted because directory_iterator gives no defined order.
    std::sort(names.begin(), names.end());
    return names;
}

void WriteBytes(const fs::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Checked after the write, so a failed open and a short write both throw.
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

void WriteText(const fs::path& path, std::string_view text)
{
    WriteBytes(path, Bytes(text.begin(), text.end()));
}

Bytes FrameHeader(int version, int bitrateIndex, int sampleRateIndex, int channelMode, bool padding,
                  int layer)
{
    // Version bits: MPEG 1 = 3, MPEG 2 = 2, MPEG 2.5 = 0; layer bits: layer 3 gives 1, layer 1
    // gives 3. Version 1, layer 3 makes the second byte 0xE0|0x18|0x02|1 = 0xFB; the low 1 means
    // no CRC.
    const int versionBits = version == 1 ? 3 : version == 2 ? 2 : 0;
    const int layerBits = (4 - layer) & 3;
    // Bitrate index in the high nibble, sample rate index in bits 3-2, padding in bit 1; the
    // fourth byte carries only the channel mode, the rest zero.
    return {0xFF, static_cast<uint8_t>(0xE0 | (versionBits << 3) | (layerBits << 1) | 1),
            static_cast<uint8_t>((bitrateIndex << 4) | (sampleRateIndex << 2) | (padding ? 2 : 0)),
            static_cast<uint8_t>(channelMode << 6)};
}

Bytes Frame(const Bytes& header, int frameLength)
{
    // A header longer than frameLength is cut to it.
    Bytes frame(static_cast<size_t>(frameLength), 0);
    for (size_t i = 0; i < header.size() && i < frame.size(); ++i)
        frame[i] = header[i];
    return frame;
}

Bytes Frames(const Bytes& header, int frameLength, int count)
{
    Bytes all;
    const Bytes one = Frame(header, frameLength);
    for (int i = 0; i < count; ++i)
        Append(all, one);
    return all;
}

Bytes TagRecord(std::string_view title, std::string_view artist, std::string_view album,
                std::string_view year, std::string_view comment, int track, int genre)
{
    // Fields are cut to their length and the rest stays zero; a track number takes bytes 125
    // (zero) and 126, leaving the comment 28 bytes.
    Bytes r(128, 0);
    r[0] = 'T', r[1] = 'A', r[2] = 'G';
    auto put = [&r](size_t offset, size_t length, std::string_view text) {
        for (size_t i = 0; i < length && i < text.size(); ++i)
            r[offset + i] = static_cast<uint8_t>(text[i]);
    };
    put(3, 30, title);
    put(33, 30, artist);
    put(63, 30, album);
    put(93, 4, year);
    put(97, track ? 28 : 30, comment);
    if (track) {
        r[125] = 0;
        r[126] = static_cast<uint8_t>(track);
    }
    r[127] = static_cast<uint8_t>(genre);
    return r;
}

Bytes Id3v2Tag(uint32_t totalSize, uint8_t fill, bool footer)
{
    // totalSize must be at least 10, or 20 with a footer; the size field counts neither header nor
    // footer.
    const uint32_t body = totalSize - 10 - (footer ? 10 : 0);
    Bytes tag(totalSize, fill);
    tag[0] = 'I', tag[1] = 'D', tag[2] = '3', tag[3] = 4, tag[4] = 0;
    // Version byte 4 (ID3v2.4); flag 0x10 announces the footer.
    tag[5] = footer ? 0x10 : 0;
    // Synchsafe size, 7 bits per byte: a body of 200 becomes 0, 0, 1, 0x48.
    tag[6] = static_cast<uint8_t>((body >> 21) & 0x7F);
    tag[7] = static_cast<uint8_t>((body >> 14) & 0x7F);
    tag[8] = static_cast<uint8_t>((body >> 7) & 0x7F);
    tag[9] = static_cast<uint8_t>(body & 0x7F);
    // The footer repeats header bytes 3 to 9 behind the identifier "3DI".
    if (footer) {
        const size_t f = totalSize - 10;
        tag[f] = '3', tag[f + 1] = 'D', tag[f + 2] = 'I';
        for (int i = 3; i < 10; ++i)
            tag[f + i] = tag[i];
    }
    return tag;
}

void Append(Bytes& to, const Bytes& more)
{
    to.insert(to.end(), more.begin(), more.end());
}

FileSizeLimit::FileSizeLimit(uint64_t bytes)
{
    // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of killing the
    // process.
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0)
        throw std::runtime_error("getrlimit failed");
    // Only the soft limit moves; the hard limit stays, so the destructor may raise it back.
    previous_ = limit.rlim_cur;
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
        throw std::runtime_error("setrlimit failed");
}

FileSizeLimit::~FileSizeLimit()
{
    struct rlimit limit {};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = static_cast<rlim_t>(previous_);
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previousHandler_);
}

namespace {

// Root keeps every other capability: only the permission overrides go.
bool DropPermissionOverrides()
{
    // Version 3 uses two 32-bit words covering capabilities 0 to 63, hence data[cap / 32]; pid 0
    // means this thread.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    // Clearing permitted too means the child cannot raise them again; clearing inheritable keeps
    // them from programs it starts.
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
        data[cap / 32].effective &= ~(1u << (cap % 32));
        data[cap / 32].permitted &= ~(1u << (cap % 32));
        data[cap / 32].inheritable &= ~(1u << (cap % 32));
    }
    return ::syscall(SYS_capset, &header, data) == 0;
}

} // namespace

bool RunWithoutRootPowers(const std::function<bool()>& body)
{
    // Flushed before fork so text buffered by stdio is not written twice, once by each process.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        // A non-root child has no overrides to drop; exit code 3 and body's false both give false
        // to the caller.
        if (::geteuid() == 0 && !DropPermissionOverrides())
            ::_exit(3);
        const bool ok = body();
        std::fflush(nullptr);
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    // waitpid is retried when a signal interrupts it.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool FinishesWithin(std::chrono::milliseconds limit, const std::vector<fs::path>& fifos,
                    const std::function<void()>& work)
{
    // A released writer or reader may meet the other end gone: that must fail a read, not kill us.
    std::signal(SIGPIPE, SIG_IGN);
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool released = false;
    // The watchdog captures locals by reference; the join before returning keeps them alive while
    // it runs.
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        if (done.wait_for(lock, limit, [&] { return finished; }))
            return;
        released = true;
        lock.unlock();
        // Keep releasing until the work returns: it may block on the next FIFO after this one.
        for (;;) {
            for (const fs::path& fifo : fifos) {
                // Opening a FIFO read-write and non-blocking makes this process both a reader and
                // a writer, which lets an open() blocked on the other end complete.
                const int fd = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0)
                    ::close(fd);
            }
            lock.lock();
            if (done.wait_for(lock, std::chrono::milliseconds(50), [&] { return finished; }))
                return;
            lock.unlock();
        }
    });
    work();
    {
        std::lock_guard lock(mutex);
        finished = true;
    }
    done.notify_all();
    watchdog.join();
    // released is read after join, so no lock is needed.
    return !released;
}

} // namespace korvan::test
