#pragma once
// A catalog table made from record lines, each of which must be accepted.

#include "catalog/CatalogTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvan::test {

inline CatalogTable Table(const std::vector<std::string>& lines)
{
    CatalogTable table;
    for (const std::string& line : lines)
        EXPECT_TRUE(table.AddLine(line)) << line;
    return table;
}

} // namespace korvan::test
