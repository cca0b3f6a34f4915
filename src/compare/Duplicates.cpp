#include "compare/Duplicates.h"

#include "shell/Rounding.h"

#include <algorithm>
#include <string>
#include <unordered_map>

namespace korvan {

namespace {

struct ContentKey {
    uint32_t crc;
    StrongDigest strong;
    int64_t length;
    bool operator==(const ContentKey&) const = default;
};

struct ContentKeyHash {
    std::size_t operator()(const ContentKey& k) const noexcept
    {
        return static_cast<std::size_t>(k.strong.low ^ (k.strong.high * 31) ^ k.crc);
    }
};

} // namespace

std::vector<DuplicateCandidate> SelectSizeCandidates(std::span<const FoundFile> found, bool everySize)
{
    std::unordered_map<int64_t, std::size_t> countBySize;
    countBySize.reserve(found.size());
    for (const FoundFile& f : found)
        ++countBySize[f.size];
    std::vector<DuplicateCandidate> candidates;
    for (const FoundFile& f : found) {
        if (everySize || countBySize[f.size] > 1) {
            DuplicateCandidate c;
            c.path = f.Path();
            c.size = f.size;
            candidates.push_back(std::move(c));
        }
    }
    return candidates;
}

void KeepSizeCandidates(std::vector<DuplicateCandidate>& files, bool everySize)
{
    if (everySize)
        return;
    std::unordered_map<int64_t, std::size_t> countBySize;
    countBySize.reserve(files.size());
    for (const DuplicateCandidate& f : files)
        ++countBySize[f.size];
    std::erase_if(files, [&](const DuplicateCandidate& f) { return countBySize[f.size] < 2; });
    files.shrink_to_fit();
}

std::vector<DuplicateRow> PairByChecksum(std::span<const DuplicateCandidate> candidates)
{
    // The last and the one before the last candidate of each content: the partner of k is the
    // last one, unless k is the last itself.
    struct LastTwo {
        std::size_t last;
        std::size_t before;
        bool hasBefore;
    };
    std::unordered_map<ContentKey, LastTwo, ContentKeyHash> groups;
    for (std::size_t k = 0; k < candidates.size(); ++k) {
        const DuplicateCandidate& c = candidates[k];
        if (!c.hasChecksum)
            continue;
        auto [it, added] = groups.try_emplace({c.crc, c.strong, c.length}, LastTwo{k, 0, false});
        if (!added)
            it->second = {k, it->second.last, true};
    }
    std::vector<DuplicateRow> rows;
    for (std::size_t k = 0; k < candidates.size(); ++k) {
        const DuplicateCandidate& c = candidates[k];
        if (!c.hasChecksum)
            continue;
        const LastTwo& g = groups.at({c.crc, c.strong, c.length});
        if (g.last != k)
            rows.push_back({k, g.last});
        else if (g.hasBefore)
            rows.push_back({k, g.before});
    }
    return rows;
}

void ChecksumCandidates(std::vector<DuplicateCandidate>& candidates, const DuplicateOptions& options,
                        const std::function<void(std::size_t k, const FileChecksum& result)>& onChecked)
{
    // Results are told in candidate order; those decided early wait here for their turn.
    std::unordered_map<std::size_t, FileChecksum> early;
    std::size_t told = 0;
    const auto tellUpTo = [&](std::size_t end) {
        for (; told < end; ++told) {
            if (!onChecked)
                continue;
            const auto it = early.find(told);
            if (it != early.end()) {
                onChecked(told, it->second);
                early.erase(it);
            } else {
                const DuplicateCandidate& c = candidates[told];
                FileChecksum done;
                done.size = c.size;
                if (c.hasChecksum) {
                    done.length = c.length;
                    done.crc = c.crc;
                    done.strong = c.strong;
                }
                onChecked(told, done);
            }
        }
    };
    // Takes an engine result into candidate k; false when the candidate is out (error or changed).
    const auto take = [&](std::size_t k, const FileChecksum& result) {
        DuplicateCandidate& c = candidates[k];
        c.hasChecksum = false;
        if (!result.error && result.size != c.size) {
            // Paired by a size it no longer has, it could be listed beside a file it never matched.
            FileChecksum changed = result;
            changed.error = make_error_code(ChecksumError::ChangedSinceListed);
            early[k] = changed;
            return false;
        }
        if (result.error) {
            early[k] = result;
            return false;
        }
        early.erase(k);
        c.hasChecksum = true;
        c.crc = result.crc;
        c.strong = result.strong;
        c.length = result.length;
        return true;
    };
    // The engine holds a result for every file of its list until its turn comes: a few thousand
    // files at a time keep that bounded. The paths are lent to the engine's list, each given back
    // with its result (results come in list order, once the engine is done with the file): no
    // second copy of every path.
    constexpr std::size_t kFilesAtOnce = 4096;
    const auto checksum =
        [&](const std::vector<std::size_t>& which, ChecksumSpan span,
            const std::function<void(std::size_t k, const FileChecksum& result)>& onResult) {
            ChecksumOptions engine;
            engine.strongHash = true;
            engine.span = span;
            engine.threads = options.threads;
            std::vector<std::string> paths;
            for (std::size_t first = 0; first < which.size(); first += kFilesAtOnce) {
                const std::size_t end = std::min(which.size(), first + kFilesAtOnce);
                paths.clear();
                for (std::size_t i = first; i < end; ++i)
                    paths.push_back(std::move(candidates[which[i]].path));
                std::size_t returned = 0;
                ChecksumFiles(paths, engine, [&](std::size_t i, const FileChecksum& result) {
                    for (; returned <= i; ++returned)
                        candidates[which[first + returned]].path = std::move(paths[returned]);
                    onResult(which[first + i], result);
                    return true;
                });
                for (; returned < paths.size(); ++returned)
                    candidates[which[first + returned]].path = std::move(paths[returned]);
            }
        };

    std::vector<std::size_t> whole;
    if (options.audio) {
        // Where the audio lies is known only from inside each file: every file is read whole.
        whole.resize(candidates.size());
        for (std::size_t k = 0; k < whole.size(); ++k)
            whole[k] = k;
    } else {
        // A file read with one call is read whole at once: a look at its head would cost about
        // what it saves. A larger one shows its head first: a file whose size and head no other
        // candidate shares has no copy, and is never read whole.
        std::vector<std::size_t> large;
        for (std::size_t k = 0; k < candidates.size(); ++k)
            if (candidates[k].size > kChecksumOneRead)
                large.push_back(k);
        checksum(large, ChecksumSpan::Head,
                 [&](std::size_t k, const FileChecksum& result) { take(k, result); });
        large = {};
        std::unordered_map<ContentKey, std::size_t, ContentKeyHash> heads;
        for (const DuplicateCandidate& c : candidates)
            if (c.hasChecksum)
                ++heads[{c.crc, c.strong, c.size}];
        for (std::size_t k = 0; k < candidates.size(); ++k) {
            DuplicateCandidate& c = candidates[k];
            if (c.size <= kChecksumOneRead)
                whole.push_back(k);
            else if (c.hasChecksum && heads[{c.crc, c.strong, c.size}] > 1)
                whole.push_back(k);
            else
                c.hasChecksum = false; // unreadable, or a head of its own: no copy anywhere
        }
    }
    checksum(whole, options.audio ? ChecksumSpan::Audio : ChecksumSpan::WholeFile,
             [&](std::size_t k, const FileChecksum& result) {
                 take(k, result);
                 tellUpTo(k + 1);
             });
    tellUpTo(candidates.size());
}

int DuplicateProgress(std::size_t k, std::size_t c)
{
    if (c == 0)
        return 0;
    return PercentHalfEven(k, c);
}

} // namespace korvan
