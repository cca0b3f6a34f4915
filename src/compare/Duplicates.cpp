#include "compare/Duplicates.h"

#include "shell/Rounding.h"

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
    std::vector<std::string> paths;
    paths.reserve(candidates.size());
    for (const DuplicateCandidate& c : candidates)
        paths.push_back(c.path);
    ChecksumOptions engine;
    engine.strongHash = true;
    engine.span = options.audio ? ChecksumSpan::Audio : ChecksumSpan::WholeFile;
    engine.threads = options.threads;
    ChecksumFiles(paths, engine, [&](std::size_t k, const FileChecksum& result) {
        DuplicateCandidate& c = candidates[k];
        if (!result.error && result.size != c.size) {
            // Paired by a size it no longer has, it could be listed beside a file it never matched.
            FileChecksum changed = result;
            changed.error = make_error_code(ChecksumError::ChangedSinceListed);
            c.hasChecksum = false;
            if (onChecked)
                onChecked(k, changed);
            return true;
        }
        c.hasChecksum = !result.error;
        c.crc = result.crc;
        c.strong = result.strong;
        c.length = result.length;
        if (onChecked)
            onChecked(k, result);
        return true;
    });
}

int DuplicateProgress(std::size_t k, std::size_t c)
{
    if (c == 0)
        return 0;
    return PercentHalfEven(k, c);
}

} // namespace korvan
