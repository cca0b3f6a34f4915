/*
 * Walks a folder tree depth first and hands each regular file that passes the mask, size, date and
 * content criteria to the caller's handler. FindFiles refuses a mask with a folder part, then a
 * Walker normalises the mask into a MaskMatcher and recurses through Walk. Walk collects and sorts
 * one folder's matching files and its subfolders, offers each file, then descends into each
 * subfolder. Names are compared as decoded code points with letters lowered, and content is
 * searched in chunks with an ASCII-lowered Boyer-Moore-Horspool searcher. The Walker keeps the
 * device and inode of each folder on the current path, and end_ records why the walk ended.
 */
#include "shell/FileSearch.h"

#include "shell/Cp1250.h"
#include "shell/Posix.h"
#include "shell/RegularFile.h"
#include "shell/TextHelpers.h"
#include "shell/Utf8.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace korvan {

namespace {

// ---- name matching -------------------------------------------------------------------------

// Bytes that are not valid UTF-8 stand for themselves, kept apart from every real code point.
constexpr char32_t kRawByteBase = 0x110000;

// A byte at which DecodeUtf8 reports length 0 becomes kRawByteBase plus its value, so a stray 0xE9
// becomes 0x1100E9, which equals only another stray 0xE9 and never the decoded U+00E9.
std::u32string DecodeForMatching(std::string_view text)
{
    std::u32string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        const size_t length = DecodeUtf8(text, i, cp);
        if (length == 0) {
            out.push_back(kRawByteBase + static_cast<unsigned char>(text[i]));
            ++i;
            continue;
        }
        out.push_back(cp);
        i += length;
    }
    return out;
}

// Classic wildcard match with one backtrack point: linear for the masks people type.
bool Glob(const std::u32string& mask, const std::u32string& name)
{
    // starMask remembers the last '*' seen and starName the name position when it was met; on a
    // mismatch the star swallows one more name character and matching resumes after it. For mask
    // "a*c" and name "abbc", the 'c' fails against both 'b's before matching the final 'c'.
    size_t m = 0, n = 0;
    size_t starMask = std::u32string::npos, starName = 0;
    while (n < name.size()) {
        if (m < mask.size() && mask[m] == U'*') {
            starMask = m++;
            starName = n;
        } else if (m < mask.size() && (mask[m] == U'?' || mask[m] == name[n])) {
            ++m;
            ++n;
        } else if (starMask != std::u32string::npos) {
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    // Trailing stars match an empty rest, so "abc*" matches "abc".
    while (m < mask.size() && mask[m] == U'*')
        ++m;
    return m == mask.size();
}

std::u32string Folded(std::string_view text)
{
    std::u32string s = DecodeForMatching(text);
    // Lower case for ASCII and the Latin letters of Latin-1 and Latin Extended-A, which cover the
    // names a Czech collection holds.
    std::transform(s.begin(), s.end(), s.begin(), LowerLetter);
    return s;
}

// Keeps the folded mask and, for a mask ending in ".*", the mask without that suffix. "*.*" thus
// also yields "*", so "README" matches, and "rep*.*" matches "report" as well as "report.txt".
class MaskMatcher {
public:
    explicit MaskMatcher(std::string_view mask) : mask_(Folded(mask))
    {
        if (mask_.size() >= 2 && mask_.compare(mask_.size() - 2, 2, U".*") == 0)
            withoutExtension_ = mask_.substr(0, mask_.size() - 2);
    }
    bool Matches(std::string_view name) const
    {
        const std::u32string n = Folded(name);
        if (Glob(mask_, n))
            return true;
        // The shortened mask is tried only for a name with no '.' at all, so "a.b" is judged by
        // the full mask alone.
        return withoutExtension_ && n.find(U'.') == std::u32string::npos && Glob(*withoutExtension_, n);
    }

private:
    std::u32string mask_;
    std::optional<std::u32string> withoutExtension_;
};

// ---- content test --------------------------------------------------------------------------

enum class ContentResult { Found, NotFound, CannotOpen, Stopped };

// Returns CannotOpen with the open error, Stopped when a stop is seen before a read, otherwise
// Found or NotFound. Both needle and data are lowered with LowerAscii, which is how a..z match
// their capitals. Offer calls this only with a non-empty text.
ContentResult FileContains(const std::string& path, const std::string& text, const std::stop_token& stop,
                           std::error_code& openError)
{
    std::error_code ec;
    const int fd = OpenRegularFile(path, O_RDONLY, ec);
    if (fd < 0) {
        openError = ec;
        return ContentResult::CannotOpen;
    }
    std::string needle(text);
    std::transform(needle.begin(), needle.end(), needle.begin(), LowerAscii);
    const std::boyer_moore_horspool_searcher searcher(needle.begin(), needle.end());

    constexpr size_t kChunk = 256 * 1024;
    // With the needle "tag", two bytes are kept. A read ending in "...ta" followed by one starting
    // "g..." still yields "tag" in the joined window.
    const size_t keep = needle.size() - 1; // a match may straddle two reads
    std::string window;
    window.reserve(kChunk + keep);
    std::vector<char> buffer(kChunk);
    ContentResult result = ContentResult::NotFound;
    for (;;) {
        if (stop.stop_requested()) {
            result = ContentResult::Stopped;
            break;
        }
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        // A read interrupted by a signal is retried rather than taken for the end of the file.
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break; // the end, or a read error: what was read so far decides
        // Only the newly appended bytes are lowered, because the kept tail was already lowered on
        // the previous pass.
        const size_t start = window.size();
        window.append(buffer.data(), static_cast<size_t>(got));
        std::transform(window.begin() + static_cast<std::ptrdiff_t>(start), window.end(),
                       window.begin() + static_cast<std::ptrdiff_t>(start), LowerAscii);
        if (std::search(window.begin(), window.end(), searcher) != window.end()) {
            result = ContentResult::Found;
            break;
        }
        // Cutting the window back to its last keep bytes keeps it within kChunk + keep, the size
        // reserved above.
        if (window.size() > keep)
            window.erase(0, window.size() - keep);
    }
    ::close(fd);
    return result;
}

// ---- the walk ------------------------------------------------------------------------------

std::string JoinPath(const std::string& folder, std::string_view name)
{
    // A '/' is added only when the folder lacks one, so "/" and "a" give "/a", "/music" and "a"
    // give "/music/a", and an empty folder gives "/a".
    std::string path = folder;
    if (path.empty() || path.back() != '/')
        path += '/';
    path += name;
    return path;
}

// A lone "/" is kept, so "/music//" becomes "/music" and "/" stays "/", which matches the
// FoundFile folder rule.
std::string TrimTrailingSeparators(std::string folder)
{
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

// Holds references to the options and the handler, so both must outlive Run.
class Walker {
public:
    Walker(const FileSearchOptions& options, const FoundFileHandler& onFound, std::stop_token stop)
        : options_(options), onFound_(onFound), stop_(std::move(stop)), mask_(NormalizeFileMask(options.mask))
    {
    }

    FileSearchEnd Run()
    {
        Walk(TrimTrailingSeparators(options_.location));
        return end_;
    }

private:
    struct Entry {
        std::string name;
        unsigned char type;
    };

    bool StopNow()
    {
        if (stop_.stop_requested()) {
            end_ = FileSearchEnd::Stopped;
            return true;
        }
        return false;
    }

    // False ends the whole walk (end_ says why).
    bool Walk(const std::string& folder)
    {
        if (StopNow())
            return false;
        DIR* dir = ::opendir(folder.c_str());
        if (dir == nullptr) {
            // Not ours to read: said, and the walk goes on elsewhere. A folder that vanished
            // meanwhile is simply no longer there.
            if (errno != ENOENT && options_.onUnreadableFolder)
                options_.onUnreadableFolder(folder, LastErrno());
            return true;
        }
        const int fd = ::dirfd(dir);
        struct stat self {};
        // A folder whose fstat fails is passed over silently. So is one whose device and inode are
        // already on the current path, which keeps a folder reached again inside itself from
        // recursing forever.
        if (::fstat(fd, &self) != 0 || IsAncestor(self)) {
            ::closedir(dir);
            return true;
        }

        std::vector<Entry> files, subfolders;
        while (const dirent* entry = ::readdir(dir)) {
            // This also skips "." and "..".
            if (entry->d_name[0] == '.')
                continue;
            unsigned char type = entry->d_type;
            // When readdir gives no type, fstatat without following links decides. An entry that
            // vanished meanwhile is dropped, and sockets, FIFOs and devices stay DT_UNKNOWN and
            // are ignored.
            if (type == DT_UNKNOWN) {
                struct stat st {};
                if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                    continue;
                type = S_ISDIR(st.st_mode)   ? DT_DIR
                       : S_ISLNK(st.st_mode) ? DT_LNK
                       : S_ISREG(st.st_mode) ? DT_REG
                                             : DT_UNKNOWN;
            }
            // Subfolders are kept regardless of the mask. A link to a folder is DT_LNK and lands
            // among the files, where Offer drops it because its target is not a regular file.
            if (type == DT_DIR) {
                if (options_.subfolders)
                    subfolders.push_back({entry->d_name, type});
            } else if ((type == DT_REG || type == DT_LNK) && mask_.Matches(entry->d_name)) {
                files.push_back({entry->d_name, type});
            }
        }
        // std::string's operator< compares bytes, which gives the byte order the header promises.
        auto byName = [](const Entry& a, const Entry& b) { return a.name < b.name; };
        std::sort(files.begin(), files.end(), byName);
        std::sort(subfolders.begin(), subfolders.end(), byName);

        bool goOn = true;
        for (const Entry& file : files) {
            // Files are offered before closedir because Offer resolves each name with fstatat
            // against this folder's descriptor.
            if (StopNow() || !Offer(fd, folder, file.name)) {
                goOn = false;
                break;
            }
        }
        ::closedir(dir);
        if (!goOn)
            return false;

        // The folder is pushed only after its files are done and popped after its subfolders, so
        // ancestors_ holds exactly the folders from the start down to the one being walked.
        ancestors_.emplace_back(self.st_dev, self.st_ino);
        for (const Entry& sub : subfolders) {
            // A false from a subfolder ends every level above it, because end_ already holds the
            // reason.
            if (!Walk(JoinPath(folder, sub.name))) {
                goOn = false;
                break;
            }
        }
        ancestors_.pop_back();
        return goOn;
    }

    bool IsAncestor(const struct stat& st) const
    {
        return std::find(ancestors_.begin(), ancestors_.end(), std::make_pair(st.st_dev, st.st_ino)) !=
               ancestors_.end();
    }

    // Tests one file against the criteria and hands it over; false ends the walk.
    bool Offer(int dirFd, const std::string& folder, const std::string& name)
    {
        struct stat st {};
        // A link counts as the file it names; a link to a folder, or a dangling one, is no file.
        if (::fstatat(dirFd, name.c_str(), &st, 0) != 0 || !S_ISREG(st.st_mode))
            return true;
        FoundFile found{folder, name, static_cast<int64_t>(st.st_size), st.st_mtime};
        if (!PassesCriteria(found))
            return true;
        // Size and date are checked first, so a file is read only when it could still qualify.
        if (options_.content && !options_.content->empty()) {
            std::error_code openError;
            switch (FileContains(found.Path(), *options_.content, stop_, openError)) {
            case ContentResult::Found:
                break;
            case ContentResult::NotFound:
                return true;
            case ContentResult::Stopped:
                end_ = FileSearchEnd::Stopped;
                return false;
            case ContentResult::CannotOpen:
                if (options_.onUnreadable) {
                    options_.onUnreadable(found.Path(), openError);
                    return true;
                }
                end_ = FileSearchEnd::Failed;
                return false;
            }
        }
        bool ok = false;
        // An exception from the handler becomes false and ends the walk as Failed. It therefore
        // never leaves Walk with the folder's directory still open.
        try {
            ok = onFound_(found);
        } catch (...) {
            ok = false;
        }
        if (!ok) {
            end_ = FileSearchEnd::Failed;
            return false;
        }
        return true;
    }

    bool PassesCriteria(const FoundFile& f) const
    {
        if (options_.minSize && f.size < *options_.minSize)
            return false;
        if (options_.maxSize && f.size > *options_.maxSize)
            return false;
        if (options_.modifiedFrom && f.modified < *options_.modifiedFrom)
            return false;
        if (options_.modifiedThroughDay) {
            std::tm local{};
            // A time that localtime_r cannot convert fails the day criterion.
            if (::localtime_r(&f.modified, &local) == nullptr)
                return false;
            // tm_year counts years from 1900 and tm_mon months from 0, hence the +1900 and +1.
            const std::chrono::year_month_day day{std::chrono::year(local.tm_year + 1900),
                                                  std::chrono::month(static_cast<unsigned>(local.tm_mon + 1)),
                                                  std::chrono::day(static_cast<unsigned>(local.tm_mday))};
            // The comparison is by whole local day, so any hour of the limit day itself still
            // passes.
            if (day > *options_.modifiedThroughDay)
                return false;
        }
        return true;
    }

    const FileSearchOptions& options_;
    const FoundFileHandler& onFound_;
    std::stop_token stop_;
    MaskMatcher mask_;
    std::vector<std::pair<dev_t, ino_t>> ancestors_;
    FileSearchEnd end_ = FileSearchEnd::Completed;
};

} // namespace

std::string FoundFile::Path() const
{
    return JoinPath(folder, name);
}

bool IsValidFileMask(std::string_view mask)
{
    // Only separators are refused; wildcards and an empty mask are allowed.
    return mask.find_first_of("/\\") == std::string_view::npos;
}

std::string InvalidFileMaskMessage(std::string_view mask)
{
    return std::string(mask) + "\n\rInvalid filename specified";
}

std::string NormalizeFileMask(std::string_view mask)
{
    // An empty mask becomes "*.*". A mask like "song" becomes "song.*", which also matches a bare
    // "song" through the matcher's shortened mask, while "*.mp3" is kept as it is.
    if (mask.empty())
        return "*.*";
    std::string normal(mask);
    if (normal.find('.') == std::string::npos)
        normal += ".*";
    return normal;
}

bool MatchesFileMask(std::string_view mask, std::string_view name)
{
    return MaskMatcher(mask).Matches(name);
}

FileSearchEnd FindFiles(const FileSearchOptions& options, const FoundFileHandler& onFound,
                        std::stop_token stop)
{
    // The mask is refused before any folder is opened.
    if (!IsValidFileMask(options.mask))
        return FileSearchEnd::InvalidMask;
    return Walker(options, onFound, std::move(stop)).Run();
}

} // namespace korvan
