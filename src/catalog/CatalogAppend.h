#pragma once
// Adding a disk to the catalog: the duplicate test against the loaded records, appending a line to
// the catalog file, and the per-file step the add window and the command line share.

#include "catalog/CatalogLine.h"
#include "catalog/CatalogLock.h"
#include "catalog/CatalogTable.h"
#include "shell/Stream.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_set>

namespace korvan {

// True when some loaded record's Crc field, read as a signed 32-bit decimal, equals the value.
// Records whose Crc is empty or not a number never match.
bool IsDuplicateCrc(const CatalogTable& table, uint32_t crc);

// Appends records to one catalog file so that every record is read back on the next load. The
// records are written under the catalog's lock (CatalogLock; `waiting` is told when it has to wait
// for another writer), which also covers every decision about the file:
// - a file that does not exist yet, or holds no data (0 bytes), gets the header line first;
// - a last line without its line end (the reading rules allow one) gets CR LF first, so that the
//   new record does not join it;
// - the byte 0x1A ends the data for every reader: the records go in before it, and the 0x1A with
//   whatever follows it is written again after them.
// Either everything is written or the file is given back its former bytes.
//
// The records of one run (adding a disk) go to the file together: the catalog's lock is taken when the first
// group is written and held until Finish (or the end of the object), so a run opens, locks and searches the
// file once, and no other writer comes between its records. Records are kept back by Add and written by Flush
// as one group in one write: the file never holds part of a record, and a write that fails gives the file
// back its bytes from before the group (the groups written before it stay). Nothing is created
// when no record is ever flushed.
class CatalogRecordWriter {
public:
    explicit CatalogRecordWriter(std::filesystem::path catalogPath, CatalogLock::WaitHook waiting = {});
    ~CatalogRecordWriter();
    CatalogRecordWriter(const CatalogRecordWriter&) = delete;
    CatalogRecordWriter& operator=(const CatalogRecordWriter&) = delete;

    // Keeps line (no line end of its own) for the next group.
    void Add(std::string_view line);
    std::size_t PendingRecords() const { return pendingRecords_; }
    std::size_t PendingBytes() const { return pending_.size(); }
    // Writes the kept records as one group; on failure they are dropped and the file keeps the bytes
    // it had before the group.
    std::error_code Flush();
    // Flush, then gives the lock back and closes the file (a close error is returned).
    std::error_code Finish();

private:
    std::error_code Open();

    std::filesystem::path catalogPath_;
    CatalogLock::WaitHook waiting_;
    std::unique_ptr<CatalogLock> lock_;
    int64_t dataEnd_ = 0;
    std::string prefix_; // the header or a line end the next group starts with
    std::string tail_;   // the 0x1A and what follows it, written again after every group
    std::string pending_;
    std::size_t pendingRecords_ = 0;
};

// Writes text, a record followed by the tailSize bytes that stood at dataEnd (the end-of-file mark
// and what follows it), at dataEnd in one write. When the write fails, the file is cut back to its
// size and the tail written back: a catalog never keeps half a record.
std::error_code PlaceCatalogText(Stream& file, int64_t dataEnd, std::string_view text, std::size_t tailSize);

// One record, written alone by a CatalogRecordWriter.
std::error_code AppendCatalogLine(const std::filesystem::path& catalogPath, std::string_view line,
                                  const CatalogLock::WaitHook& waiting = {});

enum class CatalogAppendStatus {
    Appendable, // records may be appended
    NotCatalog, // the file exists, holds data and is no catalog: appending would spoil it
    Unreadable, // the file exists but cannot be read (error says why)
    NotWritable // MayWriteCatalog refused (error says why)
};
struct CatalogAppendCheck {
    CatalogAppendStatus status = CatalogAppendStatus::Appendable;
    std::error_code error;
};

// The one test before adding, for the window and the command line alike. A missing file and a
// 0-byte file (left by a run that failed before its first record) are a new, empty catalog; any
// other file must be recognised as a catalog (RecognizeCatalog: a stream that stops at the first
// bad line) and be writable.
CatalogAppendCheck CheckCatalogAppendable(const std::filesystem::path& catalogPath);

// The progress bar's position after `handled` of `total` files: handled x 100 / total, halves to
// the even neighbour; -1 when the total is 0 and no percentage exists.
int CatalogAddProgress(std::size_t handled, std::size_t total);

struct CatalogAddSettings {
    std::string diskLabel;      // Windows-1250
    bool withCrc = true;        // compute and store checksums, and test duplicates
    bool skipDuplicates = true; // with checksums: do not write a file already in the loaded catalog
    bool v2Fallback = false;    // a file without an ID3v1 tag is recorded with its ID3v2 values
};

enum class CatalogAddOutcome {
    Written,
    SkippedDuplicate,
    WriteFailed, // the catalog file could not be opened or written; error says why
    Unreadable,  // the found file could not be read; the run ends here
};

// One run of adding: every found file goes through Add or AddAll. The duplicate test looks at the
// records loaded before the run (a file twice in the same run is written twice), and is made
// through a set built once, which answers as IsDuplicateCrc does. The run holds the catalog's lock
// from its first written record to Finish (CatalogRecordWriter).
class CatalogAdder {
public:
    // `waitingForLock` is told when another program holds the catalog's lock (AppendCatalogLine).
    CatalogAdder(const CatalogTable& loaded, std::filesystem::path catalogPath, CatalogAddSettings settings,
                 CatalogLock::WaitHook waitingForLock = {});

    // The file's record is in the catalog file when this returns Written.
    CatalogAddOutcome Add(const FoundFile& file, std::error_code& error);

    // Adds a list of files as Add does one by one, with their lines in the same order; with
    // checksums on, each file is read once (audio information and checksum together) by the
    // checksum engine, on all cores. onAdded(i, outcome, error) follows each file; false from it, or
    // Unreadable or WriteFailed, ends the list there. Returns how many files went through. The
    // records are written in groups of whole records; Written means the record went into a group,
    // and a WriteFailed takes back the unwritten records of its group (Written() counts what is in
    // the file). Every record reported Written is in the file when AddAll returns, unless a
    // WriteFailed was reported.
    using AddedHandler =
        std::function<bool(std::size_t index, CatalogAddOutcome outcome, const std::error_code& error)>;
    std::size_t AddAll(std::span<const FoundFile> files, const AddedHandler& onAdded);

    // Gives the catalog's lock back; a deferred write error (from closing) is returned.
    std::error_code Finish() { return writer_.Finish(); }

    std::size_t Written() const { return written_; }
    std::size_t Duplicates() const { return duplicates_; }

private:
    CatalogAddOutcome Keep(const CatalogLine& line);
    // With v2Fallback, the line of a file without an ID3v1 tag made again from its ID3v2 values.
    void FallBackToId3v2(const FoundFile& file, CatalogLine& line);
    CatalogAddOutcome Flush(std::error_code& error);

    CatalogAddSettings settings_;
    CatalogRecordWriter writer_;
    std::unordered_set<int32_t> loadedCrcs_;
    TAudioInfo info_;
    std::size_t written_ = 0;
    std::size_t duplicates_ = 0;
};

// Reads the files as adding them does (each once, for its audio information and checksum, on all
// cores) and hands each its line, or the error that kept it from being read, in list order; false
// from onLine ends the run. Returns how many files were handed over. For work that needs a disk's
// lines without adding them (an update). With v2Fallback, a file without an ID3v1 tag is read through
// its ID3v2 values, as the add's setting of that name says.
using CatalogLineHandler =
    std::function<bool(std::size_t index, const CatalogLine& line, const std::error_code& error)>;
std::size_t BuildCatalogLines(std::span<const FoundFile> files, std::string_view diskLabel,
                              const CatalogLineHandler& onLine, bool v2Fallback = false);

// Records kept back before they are written as one group.
inline constexpr std::size_t kCatalogGroupBytes = std::size_t{64} << 10;

} // namespace korvan
