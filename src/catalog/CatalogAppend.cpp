#include "catalog/CatalogAppend.h"

#include "catalog/CatalogFormat.h"
#include "catalog/CatalogLoader.h"
#include "compare/ChecksumEngine.h"
#include "formats/Id3v2.h"
#include "shell/FileAttributes.h"
#include "shell/Posix.h"
#include "shell/RegularFile.h"
#include "shell/Rounding.h"
#include "shell/Stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace korvan {

namespace {

std::error_code ReadAt(int fd, int64_t offset, int64_t count, std::string& out)
{
    out.resize(static_cast<std::size_t>(count));
    std::size_t done = 0;
    if (const std::error_code ec = ReadFully(fd, out.data(), out.size(), offset, done))
        return ec;
    if (done < out.size())
        return std::make_error_code(std::errc::io_error); // shrank under the lock: not ours
    return {};
}

// The offset of the first 0x1A at or after `from`, or size when there is none.
std::error_code FindEndOfData(int fd, int64_t from, int64_t size, int64_t& end)
{
    constexpr int64_t kBlock = int64_t{1} << 20;
    std::string block;
    for (int64_t at = from; at < size; at += kBlock) {
        if (const std::error_code ec = ReadAt(fd, at, std::min(kBlock, size - at), block))
            return ec;
        if (const void* eof = std::memchr(block.data(), 0x1A, block.size())) {
            end = at + (static_cast<const char*>(eof) - block.data());
            return {};
        }
    }
    end = size;
    return {};
}

// True when the last line of the data before these bytes has its line end: a CR, or CR LF.
bool EndsWithLineEnd(std::string_view lastTwo)
{
    if (lastTwo.empty())
        return true;
    if (lastTwo.back() == '\r')
        return true;
    return lastTwo.size() == 2 && lastTwo == kCatalogLineEnd;
}

// Where a catalog's data ends and what a new record needs before and after it.
struct CatalogEnd {
    int64_t dataEnd = 0;
    std::string prefix; // the header for a file without data, CR LF after a line without its end
    std::string tail;   // the 0x1A and what follows it
};

// Reads the end of the catalog open as fd (size bytes).
std::error_code ReadCatalogEnd(int fd, int64_t size, CatalogEnd& end)
{
    end = {};
    if (const std::error_code ec = FindEndOfData(fd, 0, size, end.dataEnd))
        return ec;
    if (end.dataEnd < size)
        if (const std::error_code ec = ReadAt(fd, end.dataEnd, size - end.dataEnd, end.tail))
            return ec;
    if (end.dataEnd == 0) {
        end.prefix = kCatalogHeader;
        end.prefix += kCatalogLineEnd;
        return {};
    }
    std::string last;
    const int64_t lastSize = std::min<int64_t>(end.dataEnd, 2);
    if (const std::error_code ec = ReadAt(fd, end.dataEnd - lastSize, lastSize, last))
        return ec;
    if (!EndsWithLineEnd(last))
        end.prefix = kCatalogLineEnd;
    return {};
}

} // namespace

bool IsDuplicateCrc(const CatalogTable& table, uint32_t crc)
{
    const auto wanted = static_cast<int32_t>(crc);
    for (std::size_t number = 1; number <= table.Count(); ++number) {
        const std::optional<int32_t> value = ParseDecimalInt32(table.Field(number, CatalogField::Crc));
        if (value && *value == wanted)
            return true;
    }
    return false;
}

CatalogRecordWriter::CatalogRecordWriter(std::filesystem::path catalogPath, CatalogLock::WaitHook waiting)
    : catalogPath_(std::move(catalogPath)), waiting_(std::move(waiting))
{
}

CatalogRecordWriter::~CatalogRecordWriter()
{
    (void)Finish();
}

void CatalogRecordWriter::Add(std::string_view line)
{
    pending_ += line;
    pending_ += kCatalogLineEnd;
    ++pendingRecords_;
}

std::error_code CatalogRecordWriter::Open()
{
    std::error_code ec;
    auto lock = std::make_unique<CatalogLock>(catalogPath_, true, ec, waiting_);
    if (!lock->Locked())
        return ec;
    FileStatus st;
    if ((ec = GetFileStatus(lock->Descriptor(), st)))
        return ec;
    CatalogEnd end;
    try {
        if ((ec = ReadCatalogEnd(lock->Descriptor(), st.size, end)))
            return ec;
    } catch (const std::bad_alloc&) {
        return std::make_error_code(std::errc::not_enough_memory);
    }
    dataEnd_ = end.dataEnd;
    prefix_ = std::move(end.prefix);
    tail_ = std::move(end.tail);
    lock_ = std::move(lock);
    return {};
}

std::error_code CatalogRecordWriter::Flush()
{
    if (pendingRecords_ == 0)
        return {};
    std::string group;
    std::error_code ec;
    if (!lock_)
        ec = Open();
    if (!ec) {
        try {
            group.reserve(prefix_.size() + pending_.size() + tail_.size());
            group = prefix_;
            group += pending_;
            group += tail_;
        } catch (const std::bad_alloc&) {
            ec = std::make_error_code(std::errc::not_enough_memory);
        }
    }
    if (!ec)
        ec = PlaceCatalogText(*FileStream::Borrow(lock_->Descriptor()), dataEnd_, group, tail_.size());
    if (!ec) {
        dataEnd_ += static_cast<int64_t>(group.size() - tail_.size());
        prefix_.clear();
    }
    pending_.clear();
    pendingRecords_ = 0;
    return ec;
}

std::error_code CatalogRecordWriter::Finish()
{
    std::error_code ec = Flush();
    if (lock_) {
        const std::error_code closeError = lock_->Release();
        lock_.reset();
        if (!ec)
            ec = closeError;
    }
    return ec;
}

std::error_code PlaceCatalogText(Stream& file, int64_t dataEnd, std::string_view text, std::size_t tailSize)
{
    const int64_t size = file.Size();
    // One write of the whole text: a record either lands whole or is taken back.
    if (file.Seek(dataEnd) && file.Write(text.data(), static_cast<int64_t>(text.size())))
        return {};
    const std::error_code ec = file.Error() ? file.Error() : std::make_error_code(std::errc::io_error);
    // Nothing more can be done when this fails too; the write error is what the caller must hear.
    if (file.SetSize(size) && tailSize > 0 && file.Seek(dataEnd)) {
        // Into bytes the file held before: no new space is needed.
        (void)file.Write(text.data() + text.size() - tailSize, static_cast<int64_t>(tailSize));
    }
    return ec;
}

std::error_code AppendCatalogLine(const std::filesystem::path& catalogPath, std::string_view line,
                                  const CatalogLock::WaitHook& waiting)
{
    CatalogRecordWriter writer(catalogPath, waiting);
    writer.Add(line);
    return writer.Finish();
}

CatalogAppendCheck CheckCatalogAppendable(const std::filesystem::path& catalogPath)
{
    FileStatus st;
    const bool exists = !GetFileStatus(catalogPath, st);
    if (exists && !(st.isRegular && st.size == 0)) {
        const CatalogLoadResult recognised = RecognizeCatalog(catalogPath);
        switch (recognised.status) {
        case CatalogLoadStatus::Loaded:
            break;
        case CatalogLoadStatus::NotCatalog:
            return {CatalogAppendStatus::NotCatalog, {}};
        case CatalogLoadStatus::Missing:
        case CatalogLoadStatus::Unreadable:
            return {CatalogAppendStatus::Unreadable, recognised.error};
        }
    }
    if (const std::error_code ec = MayWriteCatalog(catalogPath, CatalogWrite::Append))
        return {CatalogAppendStatus::NotWritable, ec};
    return {};
}

int CatalogAddProgress(std::size_t handled, std::size_t total)
{
    if (total == 0)
        return -1;
    return PercentHalfEven(handled, total);
}

CatalogAdder::CatalogAdder(const CatalogTable& loaded, std::filesystem::path catalogPath,
                           CatalogAddSettings settings, CatalogLock::WaitHook waitingForLock)
    : settings_(std::move(settings)), writer_(std::move(catalogPath), std::move(waitingForLock))
{
    if (settings_.withCrc) {
        for (std::size_t number = 1; number <= loaded.Count(); ++number) {
            if (const auto crc = ParseDecimalInt32(loaded.Field(number, CatalogField::Crc)))
                loadedCrcs_.insert(*crc);
        }
    }
}

CatalogAddOutcome CatalogAdder::Add(const FoundFile& file, std::error_code& error)
{
    error.clear();
    CatalogLine line;
    if (settings_.withCrc) {
        // The engine's path, as AddAll takes it: the file is read once for its information and
        // its checksum, on this thread.
        const std::string path = file.Path();
        ChecksumOptions options;
        options.threads = 1;
        options.inspect = [&](std::size_t, Stream& stream) {
            ResetCatalogInfo(info_);
            info_.LoadFromStream(stream, stream.Size());
            if (settings_.v2Fallback)
                FillTagFromId3v2(stream, info_.Tag);
        };
        FileChecksum checked;
        ChecksumFiles(std::span(&path, 1), options, [&](std::size_t, const FileChecksum& result) {
            checked = result;
            return true;
        });
        if ((error = checked.error))
            return CatalogAddOutcome::Unreadable;
        ComposeCatalogLine(file, settings_.diskLabel, info_, checked.crc, line);
    } else if ((error = BuildCatalogLine(file, settings_.diskLabel, false, info_, line))) {
        return CatalogAddOutcome::Unreadable;
    } else {
        FallBackToId3v2(file, line);
    }
    if (Keep(line) != CatalogAddOutcome::Written)
        return CatalogAddOutcome::SkippedDuplicate;
    return Flush(error);
}

void CatalogAdder::FallBackToId3v2(const FoundFile& file, CatalogLine& line)
{
    if (settings_.v2Fallback && FillTagFromId3v2(file.Path(), info_.Tag))
        ComposeCatalogLine(file, settings_.diskLabel, info_, std::nullopt, line);
}

CatalogAddOutcome CatalogAdder::Keep(const CatalogLine& line)
{
    // The checksum that failed tests as 0, as an empty file's does.
    const bool duplicate = settings_.withCrc && loadedCrcs_.count(static_cast<int32_t>(line.crc)) != 0;
    if (duplicate && settings_.skipDuplicates) {
        ++duplicates_;
        return CatalogAddOutcome::SkippedDuplicate;
    }
    writer_.Add(line.text);
    return CatalogAddOutcome::Written;
}

CatalogAddOutcome CatalogAdder::Flush(std::error_code& error)
{
    const std::size_t records = writer_.PendingRecords();
    if ((error = writer_.Flush()))
        return CatalogAddOutcome::WriteFailed;
    written_ += records;
    return CatalogAddOutcome::Written;
}

std::size_t CatalogAdder::AddAll(std::span<const FoundFile> files, const AddedHandler& onAdded)
{
    const auto ends = [](CatalogAddOutcome outcome) {
        return outcome == CatalogAddOutcome::Unreadable || outcome == CatalogAddOutcome::WriteFailed;
    };
    // A record reported Written goes into the file before the list ends, whatever ends it. The
    // group is written before the file that fills it, or the list's last file, is reported, so that
    // a failed write is that file's outcome.
    const auto report = [&](std::size_t index, CatalogAddOutcome outcome, std::error_code error) {
        const bool last = index + 1 == files.size() || ends(outcome);
        if ((last || writer_.PendingBytes() >= kCatalogGroupBytes) && writer_.PendingRecords() > 0) {
            std::error_code writeError;
            if (Flush(writeError) == CatalogAddOutcome::WriteFailed) {
                outcome = CatalogAddOutcome::WriteFailed;
                error = writeError;
            }
        }
        const bool goOn = onAdded(index, outcome, error) && !ends(outcome);
        if (!goOn && writer_.PendingRecords() > 0) {
            std::error_code ignored; // the handler ended the run: nothing is left to report it to
            Flush(ignored);
        }
        return goOn;
    };
    if (!settings_.withCrc) {
        // Without checksums only the head and the tag are read: nothing for the engine to share.
        std::size_t done = 0;
        for (const FoundFile& file : files) {
            std::error_code error;
            CatalogLine line;
            CatalogAddOutcome outcome = CatalogAddOutcome::Unreadable;
            if (!(error = BuildCatalogLine(file, settings_.diskLabel, false, info_, line))) {
                FallBackToId3v2(file, line);
                outcome = Keep(line);
            }
            ++done;
            if (!report(done - 1, outcome, error))
                break;
        }
        return done;
    }

    return BuildCatalogLines(
        files, settings_.diskLabel,
        [&](std::size_t index, const CatalogLine& line, const std::error_code& error) {
            return report(index, error ? CatalogAddOutcome::Unreadable : Keep(line), error);
        },
        settings_.v2Fallback);
}

std::size_t BuildCatalogLines(std::span<const FoundFile> files, std::string_view diskLabel,
                              const CatalogLineHandler& onLine, bool v2Fallback)
{
    std::vector<std::string> paths;
    paths.reserve(files.size());
    for (const FoundFile& file : files)
        paths.push_back(file.Path());
    // Each file's audio information is read from the bytes the engine holds, on its thread, into
    // the file's own slot.
    std::vector<TAudioInfo> infos(files.size());
    ChecksumOptions options;
    options.inspect = [&](std::size_t index, Stream& stream) {
        TAudioInfo& info = infos[index];
        ResetCatalogInfo(info);
        info.LoadFromStream(stream, stream.Size());
        if (v2Fallback)
            FillTagFromId3v2(stream, info.Tag);
    };
    return ChecksumFiles(paths, options, [&](std::size_t index, const FileChecksum& result) {
        CatalogLine line;
        if (!result.error)
            ComposeCatalogLine(files[index], diskLabel, infos[index], result.crc, line);
        infos[index] = {};
        return onLine(index, line, result.error);
    });
}

} // namespace korvan
