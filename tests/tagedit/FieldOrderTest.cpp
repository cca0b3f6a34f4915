#include "tagedit/FieldOrder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace korvan;

TEST(FieldOrder, NamesFromTheCommandLineBecomeDigitsInTheirOrder)
{
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"track,title", "12"},
        {"artist,album,title,track", "4321"},
        {"album", "3"},
        {"", std::nullopt},            // no field at all
        {"title,title", std::nullopt}, // each at most once
        {"title,", std::nullopt},      // an empty name is no field
        {"Title", std::nullopt},       // names are exact
        {"title, artist", std::nullopt},
        {"year", std::nullopt},
    };
    for (const auto& [list, order] : cases)
        EXPECT_EQ(FieldOrderFromNames(list), order) << list;
    EXPECT_EQ(FieldOrderNamesError("fill", "x,y"),
              "fill: --fields takes a comma list of track, title, album, artist, each at most once: x,y");
}
