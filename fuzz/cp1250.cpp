// The Windows-1250 bridge on arbitrary bytes, read both as Windows-1250 (tag and catalog text) and
// as UTF-8 (the command line, file names): conversion must be lossless where the code page allows
// and must turn malformed UTF-8 into "?" without reading past the end.
#include "shell/Cp1250.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    // Windows-1250 -> UTF-8 -> Windows-1250 gives the bytes back, the five unassigned ones as "?".
    std::string expected(bytes);
    for (char& c : expected)
        if (c != 0 && korvan::Cp1250ToUnicode(static_cast<unsigned char>(c)) == 0)
            c = '?';
    if (korvan::Utf8ToCp1250(korvan::Cp1250ToUtf8(bytes)) != expected)
        __builtin_trap();

    // UTF-8 -> Windows-1250: one byte at most per character, and stable once converted.
    const std::string once = korvan::Utf8ToCp1250(bytes);
    if (once.size() > size || korvan::Utf8ToCp1250(korvan::Cp1250ToUtf8(once)) != once)
        __builtin_trap();
    return 0;
}
