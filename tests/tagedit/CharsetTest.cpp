#include "tagedit/Charset.h"

#include "support/CzechTags.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace korvan;
using namespace korvan::test;

namespace {

TagTextBytes Title(std::string bytes)
{
    TagTextBytes text;
    text.field[cfTitle] = std::move(bytes);
    return text;
}

} // namespace

// The code-page tables, pinned by bytes other tools are known to write (so the generator, which
// encodes through them, cannot drift with them).
TEST(DecodeCharset, KnownBytes)
{
    struct Case {
        std::string bytes;
        Charset charset;
        std::string text;
    } const cases[] = {
        {"Dvo\xFD\xA0k", Charset::Cp852, "Dvořák"},
        {"\xA6lu\x9Cou\x9Fk\xEC k\x85\xE5", Charset::Cp852, "Žluťoučký kůň"},
        {"\xAElu\xBBou\xE8k\xFD k\xF9\xF2", Charset::Iso8859_2, "Žluťoučký kůň"},
        {"\x8Elu\x9Dou\xE8k\xFD k\xF9\xF2", Charset::Cp1250, "Žluťoučký kůň"},
        {"\xBC\xFA\x62ostn\xE1", Charset::Cp1250, "Ľúbostná"},
        {"\xCA\xE0\xF2\xFE\xF8\xE0", Charset::Cp1251, "Катюша"},
        {"Se\xF1or \xE8", Charset::Cp1252, "Señor è"},
        {"Dvo\xC5\x99\xC3\xA1k", Charset::Utf8, "Dvořák"},
        // UTF-8 cut by the field's end: the half character goes; a stray byte elsewhere does not.
        {"Dvo\xC5", Charset::Utf8, "Dvo"},
        {"\xC5x", Charset::Utf8, "?x"},
        // Bytes without a character.
        {"a\x81", Charset::Cp1250, "a?"},
        {"a\x9A", Charset::Iso8859_2, "a?"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeCharset(c.bytes, c.charset), c.text) << CharsetName(c.charset) << " " << c.text;
    EXPECT_FALSE(DecodesCleanly("a\x9A", Charset::Iso8859_2));
    EXPECT_TRUE(DecodesCleanly("Dvo\xC5", Charset::Utf8));
    EXPECT_FALSE(DecodesCleanly("\xC5x", Charset::Utf8));
}

TEST(CharsetFromName, NamesAndAliases)
{
    EXPECT_EQ(CharsetFromName("UTF-8"), Charset::Utf8);
    EXPECT_EQ(CharsetFromName("latin2"), Charset::Iso8859_2);
    EXPECT_EQ(CharsetFromName("cp-852"), Charset::Cp852);
    EXPECT_EQ(CharsetFromName("Windows-1250"), Charset::Cp1250);
    EXPECT_EQ(CharsetFromName("koi8-r"), std::nullopt);
    for (const Charset c : kCharsets)
        EXPECT_EQ(CharsetFromName(CharsetName(c)), c);
}

// The measure: after a conversion the program shows the text the tool meant. 40 tags per code
// page, at least 38 right; and never a Windows-1250 tag taken for something to convert.
TEST(DetectCharset, GeneratedTagsInEveryCodePage)
{
    for (const Charset charset : kCharsets) {
        int right = 0;
        std::string wrong;
        for (const GeneratedTag& tag : GenerateTags(charset, 40)) {
            if (ShownAfterConversion(tag.bytes) == tag.meant)
                ++right;
            else
                wrong +=
                    "\n  " + tag.meant[cfTitle] + " / " + tag.meant[cfArtist] + " / " + tag.meant[cfAlbum];
            if (charset == Charset::Cp1250) {
                EXPECT_FALSE(DetectCharset(tag.bytes).WantsConversion()) << tag.meant[cfTitle];
            }
        }
        EXPECT_GE(right, 38) << CharsetName(charset) << wrong;
    }
}

TEST(DetectCharset, Verdicts)
{
    struct Case {
        const char* what;
        TagTextBytes text;
        CharsetVerdict verdict;
        std::optional<Charset> best; // none: either reading may lead
    };
    TagTextBytes mixed;
    mixed.field[cfTitle] = "\xAElu\xBBou\xE8k\xFD k\xF9\xF2 \xFA\xBE\x61sn\xFD"; // ISO-8859-2
    mixed.field[cfArtist] = "Zden\xD8k R\x85\xA7i\x9Fka";                        // CP852
    TagTextBytes blanks;
    blanks.field[cfTitle] = "";
    blanks.field[cfComment] = "   ";
    const std::vector<Case> cases = {
        {"empty fields", TagTextBytes{}, CharsetVerdict::Plain, Charset::Cp1250},
        {"blanks", blanks, CharsetVerdict::Plain, Charset::Cp1250},
        {"ASCII", Title("Yesterday"), CharsetVerdict::Plain, Charset::Cp1250},
        {"one letter cannot decide", Title("\xE1"), CharsetVerdict::CannotTell, Charset::Cp1250},
        {"bytes no code page reads well", Title("\x81\x90\x98\x81"), CharsetVerdict::CannotTell,
         std::nullopt},
        {"fields in different code pages", mixed, CharsetVerdict::CannotTell, std::nullopt},
        {"UTF-8",
         Title("Dvo\xC5\x99\xC3\xA1k a \xC5\xBE"
               "ena"),
         CharsetVerdict::Detected, Charset::Utf8},
        {"UTF-8 cut mid-character", Title("P\xC3\xADse\xC5\x88 o l\xC3\xA1sce \xC4\x8D"),
         CharsetVerdict::Detected, Charset::Utf8},
        // The model knows Czech and Slovak, not French: a Latin-1 name reads as Windows-1250 and
        // nothing is converted.
        {"Latin-1 name", Title("Fran\xE7oise Lef\xE8vre"), CharsetVerdict::CannotTell, std::nullopt},
        {"CP852", Title("Dvo\xFD\xA0k, \xA6lu\x9Cou\x9Fk\xEC k\x85\xE5"), CharsetVerdict::Detected,
         Charset::Cp852},
        {"Windows-1250", Title("\x8Elu\x9Dou\xE8k\xFD k\xF9\xF2"), CharsetVerdict::Detected, Charset::Cp1250},
    };
    for (const Case& c : cases) {
        const CharsetDetection d = DetectCharset(c.text);
        EXPECT_EQ(d.verdict, c.verdict)
            << c.what << " (" << CharsetName(d.best) << " " << d.confidence << ")";
        if (c.verdict != CharsetVerdict::Detected) {
            EXPECT_FALSE(d.WantsConversion()) << c.what;
        }
        if (c.best) {
            EXPECT_EQ(d.best, *c.best) << c.what;
        }
        EXPECT_EQ(d.candidates.size(), kCharsets.size()) << c.what;
        EXPECT_EQ(d.fieldsDisagree, std::string_view(c.what) == "fields in different code pages") << c.what;
    }
}
