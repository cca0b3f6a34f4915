#pragma once
// The journal of changes: before any file of a batch is touched, what is needed to put it back is on
// disk; after each file, the state it was left in. One file per batch (JSON Lines) in the journal
// folder, so a batch cut short by a crash, a full disk or a hand edit spoils only itself.
//
// Lines of a batch file, in order (every line one JSON object with a "type"):
//   batch   the header: format version, id, operation, source, action, start time, pid
//   before  one file before it is touched: index, folder and name (raw bytes, base64), device,
//           inode, size, mtime (ns), mode, the regions the operation may change with their bytes (or
//           "from":"tail" when a region is the tail), the last bytes of the file (for the "as we left it"
//           check), the name the run plans; for a change that may rewrite the ID3v2 tag, "head": the
//           tag's length (its bytes are the region at offset 0)
//   after   the same file after its change: index, name, device, inode, size, mtime, mode, tail, and
//           "head" as before. A change that writes a new file in the old one's place writes its
//           after line, flushed, before the rename, and may write it again once done.
//   catalog a catalog rewrite that removed lines: the catalog's path, the removed lines (raw) with
//           their line numbers, its size and content hash before and after
//   end     the batch is over: "done" or "stopped", files done and failed
// A batch with no end line was cut short; its files are judged against both of their states.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace korvan {

// 2: "head" on before and after lines. A program that knew only 1 would put an ID3v2 tag back in
// place where the audio moved, so it must refuse such a batch.
inline constexpr int kJournalFormatVersion = 2;
// The longest tail kept for the "as the batch left it" check (an ID3v1 tag).
inline constexpr std::size_t kJournalTailBytes = 128;

// $XDG_STATE_HOME/korvan2/journal, ~/.local/state/korvan2/journal when XDG_STATE_HOME is unset or
// not absolute. A test or a user may point elsewhere with KORVAN2_JOURNAL_DIR.
std::filesystem::path DefaultJournalFolder();

// What a change may touch in a file; decides the regions recorded before it.
enum class JournalChange {
    Tail, // the ID3v1 tag at the end: rewritten in place, appended or cut off
    Name, // only the file's name (a rename in its folder)
    TailAndName,
    Whole, // a small text file rewritten as a whole (a playlist): all its bytes are kept
};

// A run of bytes of a file as it was before the change.
struct JournalRegion {
    uint64_t offset = 0;
    std::string bytes;
    bool operator==(const JournalRegion&) const = default;
};

// One state of a file: before or after the change.
struct JournalFileState {
    std::string folder; // raw bytes of the folder path (absolute)
    std::string name;   // raw bytes of the name in that folder
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t size = 0;
    int64_t mtimeNs = 0;
    uint32_t mode = 0;
    // The last min(kJournalTailBytes, size) bytes.
    std::string tail;
    // Before only: what the change may overwrite. For Tail, the last 128 bytes when they are a tag
    // (none when the file has no tag: the change can only append one). Putting a file back is:
    // write each region at its offset, then cut the file to `size`.
    std::vector<JournalRegion> regions;
    // For a change that may rewrite the ID3v2 tag at the start (JournalPlannedFile::head): the
    // length of the head, from offset 0 to where the audio starts (0: no tag). Before: its bytes are
    // the region at offset 0. After: the length the change left. When the two differ the audio
    // moved (the change wrote a new file), and putting the file back writes a new file too: the old
    // head, then the present file's bytes after its head; then the regions and the cut as always.
    std::optional<uint64_t> head;

    std::filesystem::path Path() const;
    bool operator==(const JournalFileState&) const = default;
};

// Reads a file's state now (lstat-free: the path is followed, as the operations follow it).
// change decides the regions; with nullopt none are read (an "after" state).
// head: the file's head (JournalFileState::head) is measured too, and with change its bytes become
// a region.
std::error_code ReadJournalFileState(const std::filesystem::path& path, std::optional<JournalChange> change,
                                     JournalFileState& state, bool head = false);

// The length of the ID3v2 tag that start (the first 10 bytes of a file, or more) begins with, from
// its header's size (and footer), at most fileSize; 0 when it begins with none. The one measure of
// "where the audio starts" for the journal and the ID3v2 writer.
uint64_t Id3v2HeadLength(std::string_view start, uint64_t fileSize);

// The state of a file a change still holds open, from one fstat of its descriptor: what a writer
// hands the journal as the file's "after" state, so the journal need not open the file again.
// Folder and name stay empty (the journal fills them from the path it is given) and no regions are
// read. writtenTail: bytes the change just wrote that end at the file's end; when they cover the
// last min(kJournalTailBytes, size) bytes they are the tail, otherwise the tail is read from fd.
std::error_code ReadJournalFileStateOf(int fd, std::string_view writtenTail, JournalFileState& state);
// Keeps in tail the last kJournalTailBytes of what a writer writes piece by piece (bytes the next
// piece): the writtenTail of a file open for writing only.
void KeepJournalTail(std::string& tail, std::string_view bytes);

struct JournalHeader {
    std::string operation; // "tag set", "tag remove", "rename", "fill", "replace names",
                           // "replace tags", "catalog delete", "page0 save", "undo", ...
    std::string source;    // "window" or "cli"
    std::string action;    // the command line, or the window's action in words
    std::string undoes;    // for an undo: the id of the batch it takes back
    // The write-access setting the run used, so an undo treats read-only files the same way.
    bool changeAttributes = false;
};

// A catalog rewrite that took lines out (or, undoing that, put them back), as the history needs it
// to take it back.
struct JournalCatalogLine {
    uint64_t number = 0; // 0-based line number in the catalog before the delete
    std::string bytes;   // the line as it stood, without its line end
    bool operator==(const JournalCatalogLine&) const = default;
};
// The content hash of JournalCatalogChange: 16 hex digits of 64-bit FNV-1a over the bytes.
// With the size beside it, it tells a catalog left as a delete left it from one changed since.
std::string JournalContentHash(std::string_view bytes);

struct JournalCatalogChange {
    std::string catalog; // raw bytes of the catalog's absolute path
    std::vector<JournalCatalogLine> removed;
    // Lines the rewrite put in (an undo of a delete), with their numbers in the catalog after it.
    std::vector<JournalCatalogLine> inserted;
    uint64_t sizeBefore = 0;
    std::string hashBefore; // JournalContentHash of the whole catalog file
    uint64_t sizeAfter = 0;
    std::string hashAfter;
    bool operator==(const JournalCatalogChange&) const = default;
};

// One file the batch plans to touch, in the order it will touch them.
struct JournalPlannedFile {
    std::filesystem::path path;
    JournalChange change = JournalChange::Tail;
    // For Name changes, the name the run means to give (recorded so a file cut short between the
    // rename and its "after" line can still be found).
    std::string plannedName;
    // The change may rewrite the ID3v2 tag at the start too: its bytes are kept (see head).
    bool head = false;
};

// The system steps the journal writer takes, so tests can fail one (a full disk, a folder that
// cannot be made) without a special file system. The default is the real one.
enum class JournalStep {
    MakeFolder, // creating the journal folder
    Create,     // creating the batch file
    Write,      // writing a line, or a group of before lines (none of it stays when it fails)
    Sync,       // fdatasync of the batch file
};
struct JournalSystem {
    // Asked before each step: an error fails the step as the system would have.
    std::function<std::error_code(JournalStep)> fail;
};

struct JournalOptions {
    std::filesystem::path folder; // empty: DefaultJournalFolder()
    bool enabled = true;          // false: every call succeeds and writes nothing
    std::size_t keepBatches = 100;
    int keepDays = 90;
};

// A batch being written. Without Begin (or with the journal turned off) every call is a no-op
// returning success, so a run is written once and journals or not by its options.
class JournalBatch {
public:
    JournalBatch();
    explicit JournalBatch(JournalOptions options);
    ~JournalBatch(); // writes a "stopped" end line when End was not called
    JournalBatch(const JournalBatch&) = delete;
    JournalBatch& operator=(const JournalBatch&) = delete;

    bool Enabled() const;

    // True once a write of the journal itself failed (a full disk): every later call fails too and
    // the run must stop. An error of BeforeTouch while this is false is the file's own (it is
    // missing or cannot be read): the run must not touch that file, but may go on with the next.
    bool Failed() const;

    // Makes the folder (0700) when missing, removes batches beyond the retention limits, takes the
    // writers' lock, creates the batch file (0600) and writes the header, flushed. An error here
    // means the run must not touch any file.
    std::error_code Begin(const JournalHeader& header);

    // The files the run will touch, in order. May be called again to add more.
    void Plan(std::vector<JournalPlannedFile> files);

    // Before the run touches planned file index: when its "before" line is not on disk yet, records
    // the next group of planned files (this one first), growing groups as the run goes, and flushes
    // them with one fdatasync. An error means: do not touch the file; stop the run.
    std::error_code BeforeTouch(std::size_t index);

    // After planned file index was changed and now is at nowAt: its "after" line, written at once
    // but flushed only with the next group (a later crash can lose it; undo then compares the file
    // with both states).
    std::error_code AfterTouch(std::size_t index, const std::filesystem::path& nowAt);
    // The same with the state the change handed over (ReadJournalFileStateOf, its mode the one the
    // file was left with); its folder and name are taken from nowAt.
    std::error_code AfterTouch(std::size_t index, const std::filesystem::path& nowAt, JournalFileState after);
    // A change that writes a new file and renames it over planned file index: the new file's state
    // (complete, not yet renamed), as an after line flushed at once. A crash right after the rename
    // then still finds the file by its inode; before the rename the old file is the before state.
    std::error_code RecordReplacement(std::size_t index, const std::filesystem::path& nowAt,
                                      JournalFileState replacement);

    // A catalog rewrite: recorded and flushed before the rewrite replaces the catalog, with the
    // after fields filled by a second call once it did (the same change, sizeAfter/hashAfter set).
    std::error_code RecordCatalogChange(const JournalCatalogChange& change);

    // The end line, flushed. stopped: the run ended early (an error or the user).
    std::error_code End(bool stopped, std::size_t done, std::size_t failed);

    // The batch's id (the file's stem) and file; empty before Begin.
    const std::string& Id() const;
    // How many files were planned so far: the index the next planned file gets.
    std::size_t PlannedCount() const;
    std::filesystem::path File() const;

    // Tests only: the system steps to fail.
    void UseSystemForTests(const JournalSystem* system);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// ---- Reading ----

enum class JournalBatchEnd { Open, Done, Stopped };

struct JournalFileRecord {
    std::size_t index = 0;
    JournalChange change = JournalChange::Tail;
    JournalFileState before;
    std::string plannedName;
    std::optional<JournalFileState> after;
};

struct JournalBatchRecord {
    std::string id;
    std::filesystem::path file;
    int version = 0;
    JournalHeader header;
    std::string started; // ISO 8601 UTC with milliseconds, as written
    int64_t startedNs = 0;
    JournalBatchEnd end = JournalBatchEnd::Open;
    std::size_t done = 0;
    std::size_t failed = 0;
    std::vector<JournalFileRecord> files;             // by index
    std::vector<JournalCatalogChange> catalogChanges; // in order
    // A line that could not be read (cut short, edited by hand): "line N: why". The lines before it
    // are kept; a batch with a problem is listed but undone only as far as it can be trusted.
    std::string problem;
};

// Reads one batch file. A file that is not a journal batch at all gives an error; a damaged line
// gives a record with problem set.
std::error_code ReadJournalBatch(const std::filesystem::path& file, JournalBatchRecord& batch);

// The batch files of the folder, newest first (ids sort by time).
std::vector<std::filesystem::path> JournalBatchFiles(const std::filesystem::path& folder);

} // namespace korvan
