// The catalog list's compare rule on arbitrary texts: it sorts every list column, so it must agree
// with the plain rule (a-z folded to A-Z, other bytes by value, a prefix first). An order that is
// not consistent would let std::sort run off the ends of the rows.
#include "catalog/CatalogFormat.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

int Sign(int v)
{
    return (v > 0) - (v < 0);
}

int Reference(std::string_view a, std::string_view b)
{
    const auto fold = [](char c) {
        return static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    };
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (fold(a[i]) != fold(b[i]))
            return fold(a[i]) < fold(b[i]) ? -1 : 1;
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    // Heap copies of exactly the text's size, so that reading past an end is seen by the sanitizer
    // (a short std::string would keep its bytes inside the object).
    std::vector<std::vector<char>> copies;
    for (int i = 0; i < 2; ++i) {
        const std::string text = input.ConsumeRandomLengthString();
        copies.emplace_back(text.begin(), text.end());
    }
    const std::string rest = input.ConsumeRemainingBytesAsString();
    copies.emplace_back(rest.begin(), rest.end());
    for (const auto& x : copies) {
        for (const auto& y : copies) {
            const std::string_view a(x.data(), x.size());
            const std::string_view b(y.data(), y.size());
            if (Sign(korvan::CompareCatalogText(a, b)) != Reference(a, b))
                __builtin_trap();
        }
    }
    return 0;
}
