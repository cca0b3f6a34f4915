// Inputs found by fuzzing (fuzz/), kept as ordinary cases so that the sanitized test run
// catches them coming back.
#include "formats/AudioInfo.h"

#include "shell/Stream.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace korvan;
using namespace korvan::test;

// A range with no bytes in it (asked for zero or fewer bytes, or starting at or past the end) once
// copied from an empty head buffer with a null pointer. It must read as nothing at all.
TEST(AudioInfoRegression, EmptyRangesReadAsNothing)
{
    TempDir dir;
    const Bytes mp3 = ReadBytes(CopyFixture("tag-v11-id3tool.mp3", dir.path()));
    const auto end = static_cast<int64_t>(mp3.size());
    struct Case {
        const char* name;
        Bytes bytes;
        int64_t start;
        int64_t size;
    } const cases[] = {
        {"size zero", mp3, 0, 0},
        {"negative size", mp3, 0, -123},
        {"start at the end", mp3, end, end},
        {"start past the end", mp3, end + 100, 1000},
        {"empty stream", {}, 0, 4096},
        {"text, negative size", Bytes(87, 'x'), 0, -36},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryStream stream(c.bytes);
        stream.Seek(c.start);
        TAudioInfo info;
        EXPECT_TRUE(info.LoadFromStream(stream, c.size));
        EXPECT_FALSE(info.Header.Valid);
        EXPECT_EQ(info.FirstFrameOffset, -1);
        EXPECT_FALSE(info.IsXing);
        EXPECT_FALSE(info.Tag.HasTag);
    }
}
