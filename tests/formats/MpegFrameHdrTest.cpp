#include "formats/MpegFrameHdr.h"

#include <gtest/gtest.h>

using namespace korvan;

TEST(MpegFrameHdr, Decodes)
{
    const uint8_t b[] = {0xFF, 0xFB, 0x90, 0x64};
    TMpegFrameHdr h;
    EXPECT_TRUE(h.Decode(b, 4));
    EXPECT_EQ(h.FrameLength, 417);
}
