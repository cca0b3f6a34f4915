#pragma once
// Small generated disks for the catalog's update, verify and recognition tests: every file is a
// real MPEG frame pair with its own audio bytes and, when asked, an ID3v1 tag, so checksums,
// audio information and tags come out as adding a real disk gives them.

#include "catalog/CatalogAppend.h"
#include "catalog/CatalogLoader.h"
#include "catalog/CatalogUpdate.h"
#include "formats/ID3Tags.h"
#include "shell/FileSearch.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace korvan::test {

namespace fs = std::filesystem;

// Audio that differs with seed: two MPEG 1 Layer III frames whose payload starts with the seed.
inline Bytes DiskAudio(uint32_t seed)
{
    Bytes audio = Frames(FrameHeader(1, 9, 0), 417, 2);
    for (int i = 0; i < 4; ++i)
        audio[static_cast<std::size_t>(8 + i)] = static_cast<uint8_t>(seed >> (8 * i));
    return audio;
}

// Writes a file of seed's audio with a tag titled "Song <seed>" (track seed % 200 + 1).
inline void WriteDiskFile(const std::filesystem::path& path, uint32_t seed, bool withTag = true)
{
    Bytes bytes = DiskAudio(seed);
    if (withTag)
        Append(bytes, TagRecord("Song " + std::to_string(seed), "Artist", "Album", "2004", "comment",
                                static_cast<int>(seed % 200 + 1), 17));
    std::filesystem::create_directories(path.parent_path());
    WriteBytes(path, bytes);
}

// Adds every MP3 of folder to catalog under label, as "catalog add" does.
inline void AddDisk(const std::filesystem::path& catalog, const std::filesystem::path& folder,
                    std::string_view label)
{
    CatalogTable loaded;
    CatalogAddSettings settings;
    settings.diskLabel = std::string(label);
    settings.skipDuplicates = false;
    CatalogAdder adder(loaded, catalog, settings);
    std::vector<FoundFile> files;
    FileSearchOptions walk;
    walk.location = folder.string();
    walk.mask = "*.mp3";
    FindFiles(walk, [&](const FoundFile& file) {
        files.push_back(file);
        return true;
    });
    ASSERT_EQ(
        adder.AddAll(files, [](std::size_t, CatalogAddOutcome outcome,
                               const std::error_code&) { return outcome == CatalogAddOutcome::Written; }),
        files.size());
    ASSERT_FALSE(adder.Finish());
}

inline std::string ReadFileText(const std::filesystem::path& path)
{
    const Bytes bytes = ReadBytes(path);
    return {bytes.begin(), bytes.end()};
}

// The lines of a catalog file whose label field is not label, in order, with their line ends.
inline std::vector<std::string> LinesNotOf(const std::string& text, std::string_view label)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        end = end == std::string::npos ? text.size() : end + 2;
        const std::string line = text.substr(start, end - start);
        const std::size_t first = line.find(';');
        if (first == std::string::npos ||
            line.compare(first + 1, label.size() + 1, std::string(label) + ";") != 0)
            out.push_back(line);
        start = end;
    }
    return out;
}

inline std::string Name(int i)
{
    char name[16];
    std::snprintf(name, sizeof name, "%03d.mp3", i);
    return name;
}

// A catalog with disk "CD01" (3 files), disk "CD07" of count files under tree/cd07 (CD07/001.mp3
// and on, half of them in a subfolder) and disk "CD02" (2 files), in that order.
struct Catalogued {
    TempDir dir;
    fs::path catalog = dir / "hudba.kvk";
    fs::path disk = dir / "cd07";

    explicit Catalogued(int count)
    {
        for (int i = 0; i < 3; ++i)
            WriteDiskFile(dir / "cd01" / Name(i), 90000 + i);
        for (int i = 0; i < count; ++i)
            WriteDiskFile(disk / (i % 2 ? "b" : "a") / Name(i), static_cast<uint32_t>(i));
        for (int i = 0; i < 2; ++i)
            WriteDiskFile(dir / "cd02" / Name(i), 80000 + i);
        AddDisk(catalog, dir / "cd01", "CD01");
        AddDisk(catalog, disk, "CD07");
        AddDisk(catalog, dir / "cd02", "CD02");
    }
    fs::path File(int i) const { return disk / (i % 2 ? "b" : "a") / Name(i); }
};

inline void Retag(const fs::path& file, std::string_view title)
{
    TID3v1Tag tag;
    ASSERT_FALSE(tag.LoadFromFile(file));
    tag.SetText(tfTitle, title);
    ASSERT_FALSE(tag.SaveToFile(file));
}

inline void ChangeAudio(const fs::path& file)
{
    Bytes bytes = ReadBytes(file);
    bytes[100] ^= 0xFF;
    WriteBytes(file, bytes);
}

// The disk's files after 5 deletions, 7 additions (some without a tag), 10 retaggings, 2 audio
// changes and 3 renames; per path below the disk ("/a/000.mp3"), the class an update gives it.
inline std::map<std::string, CatalogUpdateClass> ChangeTheDisk(const Catalogued& c)
{
    std::map<std::string, CatalogUpdateClass> expected;
    const auto below = [&](const fs::path& file) { return "/" + file.lexically_relative(c.disk).string(); };
    for (int i : {3, 50, 51, 200, 299}) {
        fs::remove(c.File(i));
        expected[below(c.File(i))] = CatalogUpdateClass::Removed;
    }
    for (int i = 0; i < 7; ++i) {
        const fs::path added = c.disk / "new" / ("n" + std::to_string(i) + ".mp3");
        WriteDiskFile(added, 5000 + i, i % 2 == 0);
        expected[below(added)] = CatalogUpdateClass::Added;
    }
    for (int i = 10; i < 20; ++i) {
        Retag(c.File(i), "Retagged " + std::to_string(i));
        expected[below(c.File(i))] = CatalogUpdateClass::TagEdited;
    }
    for (int i : {30, 31}) {
        ChangeAudio(c.File(i));
        expected[below(c.File(i))] = CatalogUpdateClass::ContentChanged;
    }
    for (int i : {40, 41, 42}) {
        const fs::path renamed = c.disk / "moved" / ("m" + std::to_string(i) + ".mp3");
        fs::create_directories(renamed.parent_path());
        fs::rename(c.File(i), renamed);
        expected[below(c.File(i))] = CatalogUpdateClass::Moved;
    }

    return expected;
}

} // namespace korvan::test
