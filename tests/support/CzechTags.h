#pragma once
// Tags as other tools wrote them: Czech and Slovak titles, names and albums (our own word lists)
// stored in each code page the detection knows, each field cut to its 30 bytes as a tool would cut
// it (UTF-8 mid-character included). Apart from TestSupport.h because it needs the tag-editing
// library, which not every test binary links.

#include "shell/Cp1250.h"
#include "shell/Utf8.h"
#include "tagedit/Charset.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace korvan::test {

inline const std::vector<std::string>& CzechTitles()
{
    static const std::vector<std::string> list = {
        "Žluťoučký kůň úpěl ďábelské ódy",
        "Píseň o lásce",
        "Řeka plná ryb",
        "Když mě brali za vojáka",
        "Černé oči, jděte spát",
        "Tři oříšky pro dědečka",
        "Šťastná cesta domů",
        "Ráno u řeky",
        "Stříbrný déšť",
        "Zelené údolí",
        "Na mostě v dešti",
        "Ještě jednou, naposledy",
        "Večer před svátkem",
        "Ptáčku, nelétej",
        "Žádné slzy",
        "Hořké víno",
        "Čtyři roční období",
        "Dívka z předměstí",
        "Ľúbostná pieseň",
        "Veľká láska",
        "Ďaleko za horami",
        "Keď príde jar",
        "Tichá noc nad Tatrami",
        "Dievča z dediny",
        "Čo bolo, to bolo",
        "Môj malý svet",
        "Kráľovná noci",
        "Päť dní v týždni",
        "Ľadová ruža",
        "Ťažké časy",
    };
    return list;
}

inline const std::vector<std::string>& CzechNames()
{
    static const std::vector<std::string> list = {
        "Jiří Novák",     "Petr Dvořák",     "Věra Černá",      "Tomáš Procházka", "Hana Kučerová",
        "Zdeněk Růžička", "Lucie Šťastná",   "Marek Hájek",     "Ondřej Říha",     "Jana Malá",
        "Ľubomír Kráľ",   "Zuzana Ďuricová", "Martin Šťastný",  "Jozef Ľupták",    "Katarína Vážna",
        "Peter Žiak",     "Ivana Čierna",    "Dušan Hriňák",    "Mária Šoltésová", "Bohumil Šíma",
        "Kapela Žízeň",   "Bratři Čapkové",  "Sestry Ťukalové", "Dechovka Úsvit",  "Skupina Hřích",
    };
    return list;
}

inline const std::vector<std::string>& CzechAlbums()
{
    static const std::vector<std::string> list = {
        "Písně z hospody", "Nejlepší výběr",  "Živě v Lucerně",   "Zlatá kolekce", "Návraty",
        "Koncert v Brně",  "Ozvěny léta",     "Domov můj",        "Srdcovky",      "Piesne z hôr",
        "Najväčšie hity",  "Ľudové piesne",   "Štvrtý album",     "Súhvezdie",     "Léto na chatě",
        "Vánoční koledy",  "Dětské písničky", "Tanečky z Moravy", "Čas růží",      "Svätojánska noc",
    };
    return list;
}

inline const std::vector<std::string>& CzechComments()
{
    static const std::vector<std::string> list = {
        "", "Nahráno doma", "", "Živý záznam", "", "Přepis z kazety", "", "Dar od kamaráda", "", "Remaster",
    };
    return list;
}

// Russian songs a Czech collection holds, written by a tool set to CP1251.
inline const std::vector<std::string>& CyrillicTitles()
{
    static const std::vector<std::string> list = {
        "Катюша",
        "Калинка",
        "Подмосковные вечера",
        "Очи чёрные",
        "Ямщик",
        "Город золотой",
        "Звезда",
        "Осень",
        "Комбат",
        "Кони привередливые",
        "Баллада о борьбе",
        "Тёмная ночь",
        "Журавли",
    };
    return list;
}
inline const std::vector<std::string>& CyrillicNames()
{
    static const std::vector<std::string> list = {
        "Владимир Высоцкий", "Булат Окуджава", "Алла Пугачёва", "Виктор Цой",
        "Хор Пятницкого",    "Людмила Зыкина", "Марк Бернес",
    };
    return list;
}
inline const std::vector<std::string>& CyrillicAlbums()
{
    static const std::vector<std::string> list = {
        "Лучшие песни", "Концерт в Москве", "Золотая коллекция", "Песни войны", "Романсы",
    };
    return list;
}

// The text a Latin-1 tool stores for Czech text: the letters it lacks without their marks.
inline std::string WithoutMissingMarks(std::string_view utf8)
{
    static const std::map<char32_t, char32_t> kPlain = {
        {U'č', U'c'}, {U'ď', U'd'}, {U'ě', U'e'}, {U'ľ', U'l'}, {U'ĺ', U'l'}, {U'ň', U'n'}, {U'ř', U'r'},
        {U'ŕ', U'r'}, {U'ť', U't'}, {U'ů', U'u'}, {U'Č', U'C'}, {U'Ď', U'D'}, {U'Ě', U'E'}, {U'Ľ', U'L'},
        {U'Ĺ', U'L'}, {U'Ň', U'N'}, {U'Ř', U'R'}, {U'Ŕ', U'R'}, {U'Ť', U'T'}, {U'Ů', U'U'},
    };
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        char32_t c = 0;
        const size_t n = DecodeUtf8(utf8, i, c);
        const auto plain = kPlain.find(c);
        AppendUtf8(out, plain == kPlain.end() ? c : plain->second);
        i += n;
    }
    return out;
}

// UTF-8 text in a code page; characters it lacks become "?". Built from DecodeCharset's byte
// readings, which the pinned byte samples of the tests hold in place.
inline std::string EncodeIn(std::string_view utf8, Charset charset)
{
    if (charset == Charset::Utf8)
        return std::string(utf8);
    std::map<std::string, char> bytes;
    for (int b = 0x80; b < 0x100; ++b) {
        const std::string one(1, static_cast<char>(b));
        bytes.emplace(DecodeCharset(one, charset), static_cast<char>(b));
    }
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        char32_t c = 0;
        const size_t n = DecodeUtf8(utf8, i, c);
        const std::string ch(utf8.substr(i, n));
        if (c < 0x80)
            out += static_cast<char>(c);
        else if (const auto found = bytes.find(ch); found != bytes.end())
            out += found->second;
        else
            out += '?';
        i += n;
    }
    return out;
}

struct GeneratedTag {
    TagTextBytes bytes;                     // as the tool stored them, each cut to 30 bytes
    std::array<std::string, cfCount> meant; // what the bytes say, read in their own code page
};

// count tags as a tool set to charset wrote them.
inline std::vector<GeneratedTag> GenerateTags(Charset charset, int count)
{
    std::vector<GeneratedTag> tags;
    const bool cyrillic = charset == Charset::Cp1251;
    const auto& titles = cyrillic ? CyrillicTitles() : CzechTitles();
    const auto& names = cyrillic ? CyrillicNames() : CzechNames();
    const auto& albums = cyrillic ? CyrillicAlbums() : CzechAlbums();
    for (int i = 0; i < count; ++i) {
        std::array<std::string, cfCount> utf8 = {
            titles[static_cast<size_t>(i * 7 + 3) % titles.size()],
            names[static_cast<size_t>(i * 5 + 1) % names.size()],
            albums[static_cast<size_t>(i * 3 + 2) % albums.size()],
            cyrillic ? std::string() : CzechComments()[static_cast<size_t>(i) % CzechComments().size()],
        };
        if (charset == Charset::Cp1252)
            for (std::string& text : utf8)
                text = WithoutMissingMarks(text);
        GeneratedTag tag;
        for (int f = 0; f < cfCount; ++f) {
            std::string stored = EncodeIn(utf8[static_cast<size_t>(f)], charset);
            if (stored.size() > 30)
                stored.resize(30);
            while (!stored.empty() && stored.back() == ' ') // as the tag reader leaves a field
                stored.pop_back();
            tag.meant[static_cast<size_t>(f)] = DecodeCharset(stored, charset);
            tag.bytes.field[static_cast<size_t>(f)] = std::move(stored);
        }
        tags.push_back(std::move(tag));
    }
    return tags;
}

// What the program shows for the tag once a conversion went by: the best reading where the
// detection is sure of a code page other than Windows-1250, the tag's own Windows-1250 otherwise.
inline std::array<std::string, cfCount> ShownAfterConversion(const TagTextBytes& bytes)
{
    const CharsetDetection d = DetectCharset(bytes);
    std::array<std::string, cfCount> shown;
    for (int f = 0; f < cfCount; ++f)
        shown[static_cast<size_t>(f)] = DecodeCharset(bytes.field[static_cast<size_t>(f)],
                                                      d.WantsConversion() ? d.best : Charset::Cp1250);
    return shown;
}

} // namespace korvan::test
