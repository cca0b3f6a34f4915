#include "shell/TextHelpers.h"

#include <gtest/gtest.h>

using namespace korvan;

TEST(FormatMegabytes, RoundsTheDecimalHalfUp)
{
    EXPECT_EQ(FormatMegabytes(0), "0.0");
    EXPECT_EQ(FormatMegabytes(262144), "0.3");
}
