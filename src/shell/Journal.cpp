#include "shell/Journal.h"

#include "shell/FileLock.h"
#include "shell/Posix.h"
#include "shell/RegularFile.h"
#include "shell/UniqueFd.h"
#include "shell/Utf8.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <pwd.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <utility>

namespace korvan {

namespace {

using Json = nlohmann::json;
namespace fs = std::filesystem;

constexpr std::string_view kBatchExtension = ".jsonl";
constexpr std::string_view kLockName = ".lock";
// Group commit: the first group is small so a short run starts at once, later ones grow so a long
// run pays a handful of flushes.
constexpr std::size_t kFirstGroup = 16;
constexpr std::size_t kLargestGroup = 1024;
// After lines gathered into one write.
constexpr std::size_t kAftersPerWrite = 64;

std::string_view ChangeCode(JournalChange change)
{
    switch (change) {
    case JournalChange::Tail:
        return "tail";
    case JournalChange::Name:
        return "name";
    case JournalChange::TailAndName:
        return "tail+name";
    case JournalChange::Whole:
        return "whole";
    }
    return "tail";
}

bool ParseChange(std::string_view code, JournalChange& change)
{
    for (JournalChange c :
         {JournalChange::Tail, JournalChange::Name, JournalChange::TailAndName, JournalChange::Whole}) {
        if (ChangeCode(c) == code) {
            change = c;
            return true;
        }
    }
    return false;
}

// The batch id: the UTC start to the microsecond, fixed width, so ids sort by time as text.
std::tm UtcOf(int64_t ns)
{
    const std::time_t seconds = static_cast<std::time_t>(ns / 1'000'000'000);
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    return tm;
}

std::string IdFor(int64_t ns)
{
    const std::tm tm = UtcOf(ns);
    char text[64];
    std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d-%06lld", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                  static_cast<long long>(ns % 1'000'000'000 / 1000));
    return text;
}

std::string IsoTime(int64_t ns)
{
    const std::tm tm = UtcOf(ns);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03lldZ", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                  static_cast<long long>(ns % 1'000'000'000 / 1'000'000));
    return text;
}

int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The start time of a batch from its file name, or -1 when the name is no batch id.
int64_t IdTimeNs(const std::string& id)
{
    std::tm tm{};
    int micro = 0;
    if (id.size() < 22 || std::sscanf(id.c_str(), "%4d%2d%2d-%2d%2d%2d-%6d", &tm.tm_year, &tm.tm_mon,
                                      &tm.tm_mday, &tm.tm_hour, &tm.tm_min, &tm.tm_sec, &micro) != 7)
        return -1;
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    return static_cast<int64_t>(timegm(&tm)) * 1'000'000'000 + int64_t{micro} * 1000;
}

// The lines written by the thousand (before, after) are put together by hand: they hold only
// numbers, fixed words and base64, so nothing needs escaping, and a run pays no JSON tree per file.
void AppendField(std::string& out, std::string_view key, std::string_view text)
{
    out += out.empty() ? "{\"" : ",\"";
    out += key;
    out += "\":\"";
    out += text;
    out += '"';
}

template <typename Number> void AppendNumber(std::string& out, std::string_view key, Number value)
{
    out += out.empty() ? "{\"" : ",\"";
    out += key;
    out += "\":";
    out += std::to_string(value);
}

// The folder of a run's files is mostly one and the same: its base64 is made once, not once a line.
struct FolderText {
    std::string folder;
    std::string base64;

    const std::string& Of(const std::string& next)
    {
        if (base64.empty() || next != folder) {
            folder = next;
            base64 = Base64(next);
        }
        return base64;
    }
};

void AppendState(std::string& out, const JournalFileState& state, FolderText& folderText)
{
    AppendField(out, "folder", folderText.Of(state.folder));
    AppendField(out, "name", Base64(state.name));
    AppendNumber(out, "device", state.device);
    AppendNumber(out, "inode", state.inode);
    AppendNumber(out, "size", state.size);
    AppendNumber(out, "mtime_ns", state.mtimeNs);
    AppendNumber(out, "mode", state.mode);
    AppendField(out, "tail", Base64(state.tail));
    if (state.head)
        AppendNumber(out, "head", *state.head);
}

std::error_code MakeFolders(const fs::path& folder)
{
    // Each missing level is made private: the journal holds the names and tags of a user's files.
    fs::path made;
    for (const fs::path& part : folder) {
        made /= part;
        if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST)
            return LastErrno();
    }
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0)
        return LastErrno();
    if (!S_ISDIR(st.st_mode))
        return std::make_error_code(std::errc::not_a_directory);
    return {};
}

void SetStatePath(JournalFileState& state, const fs::path& path)
{
    const fs::path absolute =
        path.is_absolute() ? path.lexically_normal() : fs::absolute(path).lexically_normal();
    state.folder = absolute.parent_path().native();
    state.name = absolute.filename().native();
}

void SetStateStatus(JournalFileState& state, const struct stat& st)
{
    state.device = static_cast<uint64_t>(st.st_dev);
    state.inode = static_cast<uint64_t>(st.st_ino);
    state.size = static_cast<uint64_t>(st.st_size);
    state.mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    state.mode = st.st_mode & 07777;
}

std::size_t TailSize(const JournalFileState& state)
{
    return static_cast<std::size_t>(std::min<uint64_t>(kJournalTailBytes, state.size));
}

std::error_code ReadTail(int fd, JournalFileState& state)
{
    const std::size_t size = TailSize(state);
    state.tail.assign(size, '\0');
    std::size_t done = 0;
    if (auto ec = ReadFully(fd, state.tail.data(), size, static_cast<int64_t>(state.size - size), done))
        return ec;
    state.tail.resize(done);
    return {};
}

} // namespace

std::filesystem::path DefaultJournalFolder()
{
    // Looked up on every call: tests point the environment at folders of their own.
    if (const char* own = std::getenv("KORVAN2_JOURNAL_DIR"); own != nullptr && *own != '\0')
        return own;
    fs::path state;
    if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg != nullptr && *xdg == '/') {
        state = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (home == nullptr || *home != '/') {
            const passwd* user = ::getpwuid(::getuid());
            home = user != nullptr ? user->pw_dir : nullptr;
        }
        if (home == nullptr || *home == '\0')
            return {};
        state = fs::path(home) / ".local" / "state";
    }
    return state / "korvan2" / "journal";
}

std::filesystem::path JournalFileState::Path() const
{
    return std::filesystem::path(folder) / name;
}

uint64_t Id3v2HeadLength(std::string_view start, uint64_t fileSize)
{
    // "ID3", major version 2..4, a revision, flags, four size bytes of seven bits each.
    if (start.size() < 10 || start.substr(0, 3) != "ID3")
        return 0;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(start[i]); };
    if (byte(3) < 2 || byte(3) > 4 || byte(4) == 0xFF)
        return 0;
    uint64_t size = 0;
    for (std::size_t i = 6; i < 10; ++i) {
        if (byte(i) & 0x80)
            return 0;
        size = size << 7 | byte(i);
    }
    const bool footer = byte(3) == 4 && (byte(5) & 0x10) != 0;
    return std::min<uint64_t>(fileSize, 10 + size + (footer ? 10 : 0));
}

std::error_code ReadJournalFileState(const std::filesystem::path& path, std::optional<JournalChange> change,
                                     JournalFileState& state, bool head)
{
    state = {};
    std::error_code ec;
    struct stat opened {};
    // Reading a state is no use of the file: with O_NOATIME the read does not dirty the inode
    // (allowed on files of our own; others are opened the plain way).
    UniqueFd fd(OpenRegularFile(path, O_RDONLY | O_NONBLOCK | O_NOATIME, ec, 0, &opened));
    if (!fd && ec == std::errc::operation_not_permitted)
        fd = UniqueFd(OpenRegularFile(path, O_RDONLY | O_NONBLOCK, ec, 0, &opened));
    if (!fd)
        return ec;
    SetStatePath(state, path);
    SetStateStatus(state, opened);

    auto readAt = [&](uint64_t offset, std::size_t size, std::string& out) -> std::error_code {
        out.assign(size, '\0');
        std::size_t done = 0;
        if (auto readError = ReadFully(fd.Get(), out.data(), size, static_cast<int64_t>(offset), done))
            return readError;
        out.resize(done);
        return {};
    };
    if (auto readError = ReadTail(fd.Get(), state))
        return readError;
    if (head) {
        std::string start;
        if (auto readError = readAt(0, 10, start))
            return readError;
        state.head = Id3v2HeadLength(start, state.size);
        if (change && *state.head > 0) {
            JournalRegion bytes;
            if (auto readError = readAt(0, static_cast<std::size_t>(*state.head), bytes.bytes))
                return readError;
            state.regions.push_back(std::move(bytes));
        }
    }
    if (!change)
        return {};
    switch (*change) {
    case JournalChange::Tail:
    case JournalChange::TailAndName:
        // A tag at the end may be rewritten or cut off; without one, the change can only append.
        if (state.tail.size() == kJournalTailBytes && state.tail.compare(0, 3, "TAG") == 0)
            state.regions.push_back({state.size - kJournalTailBytes, state.tail});
        break;
    case JournalChange::Name:
        break;
    case JournalChange::Whole: {
        JournalRegion whole;
        if (auto readError = readAt(0, static_cast<std::size_t>(state.size), whole.bytes))
            return readError;
        state.regions.push_back(std::move(whole));
        break;
    }
    }
    return {};
}

std::error_code ReadJournalFileStateOf(int fd, std::string_view writtenTail, JournalFileState& state)
{
    state = {};
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return LastErrno();
    SetStateStatus(state, st);
    const std::size_t tailSize = TailSize(state);
    if (writtenTail.size() >= tailSize) {
        state.tail.assign(writtenTail.substr(writtenTail.size() - tailSize));
        return {};
    }
    return ReadTail(fd, state);
}

void KeepJournalTail(std::string& tail, std::string_view bytes)
{
    tail += bytes.substr(bytes.size() - std::min(bytes.size(), kJournalTailBytes));
    if (tail.size() > kJournalTailBytes)
        tail.erase(0, tail.size() - kJournalTailBytes);
}

std::string JournalContentHash(std::string_view bytes)
{
    uint64_t hash = 14695981039346656037ull;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

// ---- Writing ----

struct JournalBatch::State {
    JournalOptions options;
    const JournalSystem* system = nullptr;
    std::string id;
    fs::path file;
    FileLock lock; // the batch file itself, locked while it is written (retention leaves it alone)
    bool begun = false;
    bool ended = false;
    std::error_code failed; // the first failure of the journal itself; sticks
    std::vector<JournalPlannedFile> planned;
    std::vector<bool> recorded; // a before line is on disk (written and flushed)
    FolderText folderText;
    // The before states of renames not yet after: what their after lines are made of.
    std::unordered_map<std::size_t, JournalFileState> nameBefores;
    std::size_t group = kFirstGroup;
    std::size_t afters = 0;
    std::string pendingAfters; // after lines not yet written
    std::size_t pendingCount = 0;
    fs::path workingFolder; // asked once, when a relative path first needs it
    uint64_t goodSize = 0;  // the file's length up to the last whole line

    // After lines are not flushed anyway; gathering a few into one write spares a write a file.
    // What a crash loses of them the undo makes up by comparing the file with both states.
    std::error_code WriteAfter(std::size_t index, const JournalFileState& after)
    {
        std::string line;
        AppendField(line, "type", "after");
        AppendNumber(line, "index", index);
        AppendState(line, after, folderText);
        line += "}\n";
        pendingAfters += line;
        ++afters;
        if (++pendingCount >= kAftersPerWrite)
            return FlushAfters();
        return {};
    }

    // A path of the run against the working folder asked once.
    fs::path Absolute(const fs::path& path)
    {
        if (path.is_absolute())
            return path;
        if (workingFolder.empty())
            workingFolder = fs::current_path();
        return workingFolder / path;
    }

    std::error_code FlushAfters()
    {
        if (pendingAfters.empty())
            return {};
        std::error_code ec = WriteText(pendingAfters);
        pendingAfters.clear();
        pendingCount = 0;
        return ec;
    }

    std::error_code Step(JournalStep step) const
    {
        return system != nullptr && system->fail ? system->fail(step) : std::error_code{};
    }

    // One line, whole or not at all: a failed write is cut off again so the file never ends in
    // half a line that a later line would follow.
    // Whole lines, or nothing: a failed write is cut off again so the file never ends in half a
    // line that a later line would follow.
    std::error_code WriteText(const std::string& text)
    {
        if (failed)
            return failed;
        std::error_code ec = Step(JournalStep::Write);
        if (!ec)
            ec = WriteFully(lock.Descriptor(), text.data(), text.size(), static_cast<int64_t>(goodSize));
        if (ec) {
            if (::ftruncate(lock.Descriptor(), static_cast<off_t>(goodSize)) != 0) {
                // Nothing more is written after a failure, so half a line can only be the last.
            }
            failed = ec;
            return ec;
        }
        goodSize += text.size();
        return {};
    }

    std::error_code WriteLine(const Json& line)
    {
        return WriteText(line.dump(-1, ' ', false, Json::error_handler_t::replace) + '\n');
    }

    std::error_code Sync()
    {
        if (failed)
            return failed;
        std::error_code ec = Step(JournalStep::Sync);
        if (!ec && RetryInterrupted([&] { return ::fdatasync(lock.Descriptor()); }) != 0)
            ec = LastErrno();
        if (ec)
            failed = ec;
        return ec;
    }
};

JournalBatch::JournalBatch() : state_(std::make_unique<State>())
{
    state_->options.enabled = false;
}

JournalBatch::JournalBatch(JournalOptions options) : state_(std::make_unique<State>())
{
    state_->options = std::move(options);
}

JournalBatch::~JournalBatch()
{
    if (state_->begun && !state_->ended && !state_->failed)
        (void)End(true, state_->afters, 0);
}

bool JournalBatch::Enabled() const
{
    return state_->options.enabled;
}

bool JournalBatch::Failed() const
{
    return static_cast<bool>(state_->failed);
}

namespace {

// Removes the batches past the limits: all but the newest keep-1 (the batch about to start is the
// keep-th), and every one older than the days. A batch another program holds locked (being written
// or undone) stays.
void PruneBatches(const fs::path& folder, std::size_t keep, int days, int64_t nowNs)
{
    const std::vector<fs::path> files = JournalBatchFiles(folder);
    const int64_t oldest = nowNs - int64_t{days} * 86'400 * 1'000'000'000;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const int64_t started = IdTimeNs(files[i].stem().native());
        if (i + 1 < keep && started >= oldest)
            continue;
        std::error_code ec;
        FileLock held(files[i], FileLock::Options{.create = false, .writable = true, .wait = false}, ec);
        if (!held.Locked())
            continue;
        ::unlink(files[i].c_str());
    }
}

} // namespace

std::error_code JournalBatch::Begin(const JournalHeader& header)
{
    State& s = *state_;
    if (!s.options.enabled)
        return {};
    if (s.begun)
        return std::make_error_code(std::errc::operation_in_progress);
    const fs::path folder = s.options.folder.empty() ? DefaultJournalFolder() : s.options.folder;
    if (folder.empty())
        return std::make_error_code(std::errc::no_such_file_or_directory);
    std::error_code ec = s.Step(JournalStep::MakeFolder);
    if (!ec)
        ec = MakeFolders(folder);
    if (ec)
        return s.failed = ec;

    // The writers' lock: one program at a time prunes and picks a new id, so no batch is removed
    // while another program creates its file, and no two programs take one id.
    FileLock writers(
        folder / kLockName,
        FileLock::Options{.create = true, .writable = true, .wait = true, .unlockedWhereUnsupported = true},
        ec);
    if (!writers.Locked())
        return s.failed = ec;
    int64_t started = NowNs();
    PruneBatches(folder, s.options.keepBatches, s.options.keepDays, started);

    // One process may begin batches faster than the clock moves: each id is later than the last.
    static std::mutex lastMutex;
    static int64_t last = 0;
    {
        std::lock_guard guard(lastMutex);
        started = std::max(started, last + 1000);
        last = started;
    }
    UniqueFd fd;
    for (int attempt = 0; attempt < 1000 && !fd; ++attempt, started += 1000) {
        s.id = IdFor(started);
        s.file = folder / (s.id + std::string(kBatchExtension));
        if ((ec = s.Step(JournalStep::Create)))
            break;
        fd.Reset(RetryInterrupted([&] {
            return ::open(s.file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        }));
        if (!fd && errno != EEXIST) {
            ec = LastErrno();
            break;
        }
    }
    if (!fd) {
        s.id.clear();
        s.file.clear();
        return s.failed = ec ? ec : std::make_error_code(std::errc::file_exists);
    }
    (void)::fchmod(fd.Get(), 0600);
    s.lock = FileLock(s.file, FileLock::Options{.create = false, .writable = true, .wait = false}, ec);
    fd.Reset();
    if (!s.lock.Locked()) {
        ::unlink(s.file.c_str());
        return s.failed = ec;
    }
    s.begun = true;

    Json line;
    line["type"] = "batch";
    line["version"] = kJournalFormatVersion;
    line["id"] = s.id;
    line["operation"] = header.operation;
    line["source"] = header.source;
    line["action"] = header.action;
    line["undoes"] = header.undoes;
    line["change_attributes"] = header.changeAttributes;
    line["started"] = IsoTime(started);
    line["started_ns"] = started;
    line["pid"] = static_cast<int64_t>(::getpid());
    if ((ec = s.WriteLine(line)) || (ec = s.Sync())) {
        ::unlink(s.file.c_str());
        return ec;
    }
    // The new name itself must survive a crash as well as its first line.
    UniqueFd dir(
        RetryInterrupted([&] { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
    if (dir)
        (void)::fsync(dir.Get());
    return {};
}

std::size_t JournalBatch::PlannedCount() const
{
    return state_->planned.size();
}

void JournalBatch::Plan(std::vector<JournalPlannedFile> files)
{
    State& s = *state_;
    if (!s.options.enabled)
        return;
    // A run's relative paths are taken against the working folder asked once, not once a file.
    for (auto& file : files) {
        if (file.path.is_relative()) {
            if (s.workingFolder.empty())
                s.workingFolder = fs::current_path();
            file.path = s.workingFolder / file.path;
        }
        s.planned.push_back(std::move(file));
        s.recorded.push_back(false);
    }
}

std::error_code JournalBatch::BeforeTouch(std::size_t index)
{
    State& s = *state_;
    if (!s.options.enabled || !s.begun)
        return {};
    if (s.failed)
        return s.failed;
    if (index >= s.planned.size())
        return std::make_error_code(std::errc::invalid_argument);
    if (s.recorded[index])
        return {};

    // The group: this file, then the planned files after it that are not on disk yet. A file met a
    // second time in one group ends it, since its state must be read after the first change.
    std::set<std::pair<uint64_t, uint64_t>> seen;
    std::vector<std::size_t> members;
    std::vector<std::pair<std::size_t, JournalFileState>> kept;
    std::string group;
    std::error_code own;
    for (std::size_t i = index; i < s.planned.size() && members.size() < s.group; ++i) {
        if (s.recorded[i])
            continue;
        const JournalPlannedFile& file = s.planned[i];
        JournalFileState before;
        if (auto ec = ReadJournalFileState(file.path, file.change, before, file.head)) {
            if (i == index)
                own = ec;
            break; // a later unreadable file waits for its own turn
        }
        if (!seen.insert({before.device, before.inode}).second)
            break;
        std::string line;
        AppendField(line, "type", "before");
        AppendNumber(line, "index", i);
        AppendField(line, "change", ChangeCode(file.change));
        AppendState(line, before, s.folderText);
        line += ",\"regions\":[";
        for (std::size_t r = 0; r < before.regions.size(); ++r) {
            line += r == 0 ? "{\"offset\":" : ",{\"offset\":";
            line += std::to_string(before.regions[r].offset);
            // A tag to keep is the tail already on the line: said once, it keeps the journal
            // small, and its flushes short.
            if (before.regions[r].bytes == before.tail &&
                before.regions[r].offset + before.tail.size() == before.size) {
                line += ",\"from\":\"tail\"}";
                continue;
            }
            line += ",\"bytes\":\"";
            line += Base64(before.regions[r].bytes);
            line += "\"}";
        }
        line += ']';
        AppendField(line, "planned_name", Base64(file.plannedName));
        group += line;
        group += "}\n";
        members.push_back(i);
        if (file.change == JournalChange::Name)
            kept.emplace_back(i, std::move(before));
    }
    if (members.empty())
        return own;
    if (auto ec = s.FlushAfters())
        return ec;
    // One write and one flush for the whole group; its files count as recorded only after both.
    if (auto ec = s.WriteText(group))
        return ec;
    if (auto ec = s.Sync())
        return ec;
    for (const std::size_t i : members)
        s.recorded[i] = true;
    for (auto& [i, before] : kept)
        s.nameBefores.insert_or_assign(i, std::move(before));
    s.group = std::min(kLargestGroup, s.group * 2);
    return own;
}

std::error_code JournalBatch::AfterTouch(std::size_t index, const std::filesystem::path& nowAt)
{
    State& s = *state_;
    if (!s.options.enabled || !s.begun)
        return {};
    if (s.failed)
        return s.failed;
    if (index >= s.planned.size() || !s.recorded[index])
        return std::make_error_code(std::errc::invalid_argument);
    const fs::path at = s.Absolute(nowAt);
    // A rename changes no byte, size, time or mode of the file: its after state is its before state
    // under the new name, with no second read of the file.
    if (const auto kept = s.nameBefores.find(index); kept != s.nameBefores.end()) {
        JournalFileState after = std::move(kept->second);
        s.nameBefores.erase(kept);
        after.regions.clear();
        SetStatePath(after, at);
        return s.WriteAfter(index, after);
    }
    JournalFileState after;
    if (auto ec = ReadJournalFileState(at, std::nullopt, after, s.planned[index].head))
        return ec; // the file's own trouble: the undo compares it with both states
    return s.WriteAfter(index, after);
}

std::error_code JournalBatch::RecordReplacement(std::size_t index, const std::filesystem::path& nowAt,
                                                JournalFileState replacement)
{
    State& s = *state_;
    if (!s.options.enabled || !s.begun)
        return {};
    if (s.failed)
        return s.failed;
    if (index >= s.planned.size() || !s.recorded[index])
        return std::make_error_code(std::errc::invalid_argument);
    replacement.regions.clear();
    SetStatePath(replacement, s.Absolute(nowAt));
    if (auto ec = s.WriteAfter(index, replacement))
        return ec;
    if (auto ec = s.FlushAfters())
        return ec;
    return s.Sync();
}

std::error_code JournalBatch::AfterTouch(std::size_t index, const std::filesystem::path& nowAt,
                                         JournalFileState after)
{
    State& s = *state_;
    if (!s.options.enabled || !s.begun)
        return {};
    if (s.failed)
        return s.failed;
    if (index >= s.planned.size() || !s.recorded[index])
        return std::make_error_code(std::errc::invalid_argument);
    s.nameBefores.erase(index);
    after.regions.clear();
    SetStatePath(after, s.Absolute(nowAt));
    return s.WriteAfter(index, after);
}

std::error_code JournalBatch::RecordCatalogChange(const JournalCatalogChange& change)
{
    State& s = *state_;
    if (!s.options.enabled || !s.begun)
        return {};
    Json line;
    line["type"] = "catalog";
    line["catalog"] = Base64(change.catalog);
    Json removed = Json::array();
    for (const JournalCatalogLine& l : change.removed)
        removed.push_back(Json{{"number", l.number}, {"bytes", Base64(l.bytes)}});
    line["removed"] = std::move(removed);
    Json inserted = Json::array();
    for (const JournalCatalogLine& l : change.inserted)
        inserted.push_back(Json{{"number", l.number}, {"bytes", Base64(l.bytes)}});
    line["inserted"] = std::move(inserted);
    line["size_before"] = change.sizeBefore;
    line["hash_before"] = change.hashBefore;
    line["size_after"] = change.sizeAfter;
    line["hash_after"] = change.hashAfter;
    if (auto ec = s.FlushAfters())
        return ec;
    if (auto ec = s.WriteLine(line))
        return ec;
    return s.Sync();
}

std::error_code JournalBatch::End(bool stopped, std::size_t done, std::size_t failed)
{
    State& s = *state_;
    if (!s.options.enabled || !s.begun || s.ended)
        return {};
    s.ended = true;
    Json line;
    line["type"] = "end";
    line["result"] = stopped ? "stopped" : "done";
    line["done"] = done;
    line["failed"] = failed;
    std::error_code ec = s.FlushAfters();
    if (!ec)
        ec = s.WriteLine(line);
    if (!ec)
        ec = s.Sync();
    const std::error_code closing = s.lock.Release();
    return ec ? ec : closing;
}

const std::string& JournalBatch::Id() const
{
    return state_->id;
}

std::filesystem::path JournalBatch::File() const
{
    return state_->file;
}

void JournalBatch::UseSystemForTests(const JournalSystem* system)
{
    state_->system = system;
}

// ---- Reading ----

namespace {

// A field of a line, or a message saying which is missing or of the wrong kind.
struct LineReader {
    const Json& j;
    std::string why;

    template <typename T> T Get(const char* key)
    {
        if (!why.empty())
            return T{};
        const auto it = j.find(key);
        try {
            if (it == j.end())
                throw std::runtime_error("");
            return it->get<T>();
        } catch (const std::exception&) {
            why = std::string("\"") + key + "\" missing or not valid";
            return T{};
        }
    }
    std::string Bytes(const char* key)
    {
        const std::string text = Get<std::string>(key);
        std::string bytes;
        if (why.empty() && !DecodeBase64(text, bytes))
            why = std::string("\"") + key + "\" is not base64";
        return bytes;
    }
    JournalFileState State()
    {
        JournalFileState state;
        state.folder = Bytes("folder");
        state.name = Bytes("name");
        state.device = Get<uint64_t>("device");
        state.inode = Get<uint64_t>("inode");
        state.size = Get<uint64_t>("size");
        state.mtimeNs = Get<int64_t>("mtime_ns");
        state.mode = Get<uint32_t>("mode");
        state.tail = Bytes("tail");
        if (j.contains("head"))
            state.head = Get<uint64_t>("head");
        return state;
    }
};

} // namespace

std::error_code ReadJournalBatch(const std::filesystem::path& file, JournalBatchRecord& batch)
{
    batch = {};
    std::error_code ec;
    UniqueFd fd(OpenRegularFile(file, O_RDONLY, ec));
    if (!fd)
        return ec;
    std::string text;
    if ((ec = ReadToEnd(fd.Get(), text)))
        return ec;
    batch.file = file;
    batch.id = file.stem().native();

    std::size_t lineNumber = 0;
    std::size_t start = 0;
    std::unordered_map<std::size_t, std::size_t> positions; // file index -> place in batch.files
    bool ended = false;
    auto fail = [&](const std::string& why) {
        batch.problem = "line " + std::to_string(lineNumber) + ": " + why;
    };
    while (start < text.size() && batch.problem.empty()) {
        ++lineNumber;
        const std::size_t newline = text.find('\n', start);
        if (newline == std::string::npos) {
            fail("cut short");
            break;
        }
        const std::string_view lineText(text.data() + start, newline - start);
        start = newline + 1;
        Json j = Json::parse(lineText, nullptr, false);
        if (j.is_discarded() || !j.is_object()) {
            fail("not a JSON object");
            break;
        }
        LineReader r{j, {}};
        const std::string type = r.Get<std::string>("type");
        if (lineNumber == 1) {
            if (type != "batch")
                return std::make_error_code(std::errc::invalid_argument); // not a journal batch
            batch.version = r.Get<int>("version");
            batch.header.operation = r.Get<std::string>("operation");
            batch.header.source = r.Get<std::string>("source");
            batch.header.action = r.Get<std::string>("action");
            batch.header.undoes = r.Get<std::string>("undoes");
            batch.header.changeAttributes = r.Get<bool>("change_attributes");
            batch.started = r.Get<std::string>("started");
            batch.startedNs = r.Get<int64_t>("started_ns");
            if (r.why.empty() && batch.version > kJournalFormatVersion)
                r.why = "format version " + std::to_string(batch.version) + " is newer than this program";
            if (!r.why.empty()) {
                fail(r.why);
                break;
            }
            continue;
        }
        if (ended) {
            fail("a line after the end");
            break;
        }
        if (type == "before") {
            JournalFileRecord record;
            record.index = r.Get<std::size_t>("index");
            record.before = r.State();
            const std::string change = r.Get<std::string>("change");
            if (r.why.empty() && !ParseChange(change, record.change))
                r.why = "unknown change \"" + change + "\"";
            record.plannedName = r.Bytes("planned_name");
            const auto regions = j.find("regions");
            if (r.why.empty() && (regions == j.end() || !regions->is_array()))
                r.why = "\"regions\" missing or not valid";
            if (r.why.empty()) {
                for (const Json& region : *regions) {
                    LineReader rr{region, {}};
                    JournalRegion out;
                    out.offset = rr.Get<uint64_t>("offset");
                    if (const auto from = region.find("from"); from != region.end() && *from == "tail")
                        out.bytes = record.before.tail;
                    else
                        out.bytes = rr.Bytes("bytes");
                    if (!rr.why.empty()) {
                        r.why = "regions: " + rr.why;
                        break;
                    }
                    record.before.regions.push_back(std::move(out));
                }
            }
            const bool known = positions.count(record.index) > 0;
            if (r.why.empty() && known)
                r.why = "file " + std::to_string(record.index) + " recorded twice";
            if (!r.why.empty()) {
                fail(r.why);
                break;
            }
            positions[record.index] = batch.files.size();
            batch.files.push_back(std::move(record));
        } else if (type == "after") {
            const auto index = r.Get<std::size_t>("index");
            JournalFileState after = r.State();
            const auto it = positions.find(index);
            if (r.why.empty() && it == positions.end())
                r.why = "file " + std::to_string(index) + " has no before line";
            if (!r.why.empty()) {
                fail(r.why);
                break;
            }
            batch.files[it->second].after = std::move(after);
        } else if (type == "catalog") {
            JournalCatalogChange change;
            change.catalog = r.Bytes("catalog");
            change.sizeBefore = r.Get<uint64_t>("size_before");
            change.hashBefore = r.Get<std::string>("hash_before");
            change.sizeAfter = r.Get<uint64_t>("size_after");
            change.hashAfter = r.Get<std::string>("hash_after");
            for (const auto& [key, lines] :
                 {std::pair{"removed", &change.removed}, std::pair{"inserted", &change.inserted}}) {
                const auto list = j.find(key);
                if (r.why.empty() && (list == j.end() || !list->is_array()))
                    r.why = std::string("\"") + key + "\" missing or not valid";
                if (!r.why.empty())
                    break;
                for (const Json& l : *list) {
                    LineReader rl{l, {}};
                    JournalCatalogLine out;
                    out.number = rl.Get<uint64_t>("number");
                    out.bytes = rl.Bytes("bytes");
                    if (!rl.why.empty()) {
                        r.why = key + (": " + rl.why);
                        break;
                    }
                    lines->push_back(std::move(out));
                }
            }
            if (!r.why.empty()) {
                fail(r.why);
                break;
            }
            // The second record of one rewrite completes the first with its after fields.
            if (!batch.catalogChanges.empty()) {
                JournalCatalogChange& last = batch.catalogChanges.back();
                if (last.hashAfter.empty() && last.catalog == change.catalog &&
                    last.removed == change.removed) {
                    last = std::move(change);
                    continue;
                }
            }
            batch.catalogChanges.push_back(std::move(change));
        } else if (type == "end") {
            const std::string result = r.Get<std::string>("result");
            batch.done = r.Get<std::size_t>("done");
            batch.failed = r.Get<std::size_t>("failed");
            if (r.why.empty() && result != "done" && result != "stopped")
                r.why = "unknown result \"" + result + "\"";
            if (!r.why.empty()) {
                fail(r.why);
                break;
            }
            batch.end = result == "done" ? JournalBatchEnd::Done : JournalBatchEnd::Stopped;
            ended = true;
        } else {
            fail(r.why.empty() ? "unknown type \"" + type + "\"" : r.why);
            break;
        }
    }
    if (lineNumber == 0)
        return std::make_error_code(std::errc::invalid_argument); // empty: not a journal batch
    std::sort(batch.files.begin(), batch.files.end(),
              [](const JournalFileRecord& a, const JournalFileRecord& b) { return a.index < b.index; });
    return {};
}

std::vector<std::filesystem::path> JournalBatchFiles(const std::filesystem::path& folder)
{
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& path = it->path();
        if (path.extension() == kBatchExtension && IdTimeNs(path.stem().native()) >= 0)
            files.push_back(path);
    }
    std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
        return a.filename().native() > b.filename().native();
    });
    return files;
}

} // namespace korvan
