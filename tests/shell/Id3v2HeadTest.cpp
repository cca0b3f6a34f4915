#include "shell/Journal.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace korvan;
using namespace korvan::test;

// The one measure of where the audio starts, which the journal keeps and the ID3v2 writer
// overwrites: a wrong length here would put back too little or cut into the audio.
TEST(Id3v2HeadLength, MeasuresTheFirstTagFromItsHeader)
{
    const auto text = [](const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); };
    Bytes badSize = Id3v2Tag(100);
    badSize[7] = 0x80; // a size byte uses its top bit: no header
    Bytes badVersion = Id3v2Tag(100);
    badVersion[3] = 5;
    Bytes v3Footer = Id3v2Tag(100, 0, true);
    v3Footer[3] = 3; // the footer flag means nothing before 2.4
    struct Case {
        const char* name;
        std::string start;
        uint64_t fileSize;
        uint64_t length;
    };
    const Case cases[] = {
        {"plain", text(Id3v2Tag(100)), 5000, 100},
        {"with footer", text(Id3v2Tag(120, 0, true)), 5000, 120},
        {"footer flag in 2.3", text(v3Footer), 5000, 90},
        {"past the end", text(Id3v2Tag(100)), 60, 60},
        {"no tag", "\xFF\xFB\x90\x00 audio..", 5000, 0},
        {"bad size byte", text(badSize), 5000, 0},
        {"bad version", text(badVersion), 5000, 0},
        {"too short", "ID3\x04", 4, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Id3v2HeadLength(c.start, c.fileSize), c.length) << c.name;
}
