/*
 * Turns catalog records into HTML table rows or CSV lines and writes them to a file through
 * ReplacingFile. Values builds a record's 14 texts once, and HtmlRecord and CsvRecord each treat
 * them in their own way: HTML escapes markup and fills empty cells, while CSV turns commas into
 * spaces. WriteCatalogExport first refuses an output that is the catalog itself. It then writes
 * the head, one line per requested record number and, for HTML, the tail, and commits last. The
 * head must therefore come before the records and the tail after them.
 */
#include "catalog/CatalogExport.h"

#include "catalog/CatalogFormat.h"
#include "shell/FileAttributes.h"
#include "shell/ReplaceFile.h"

#include <algorithm>
#include <array>
#include <optional>

namespace korvan {

namespace {

// Both formats end every line with CR LF, the head and tail included.
constexpr std::string_view kEol = "\r\n";
// "neznámé" in Windows-1250: the HTML cell of a checksum that is not a number.
constexpr std::string_view kUnknownCrc = "nezn\xE1m\xE9";
// Stands in any empty value cell, so the cell still has content.
constexpr std::string_view kEmptyCell = "&nbsp;";

// Column headings in the catalog's field order. Both formats take the heading texts and their
// count from here, and index i names the value at ExportValues::text[i].
constexpr std::array<std::string_view, 14> kHeadings{"Cesta",    "Disk",  "Velikost", "Kvalita", "CRC",
                                                     "D\xE9lka", "Datum", "Title",    "Album",   "Artist",
                                                     "Genre",    "Track", "Year",     "Comment"};

// Heading and value cells differ only in font face; kCellEnd closes either kind.
constexpr std::string_view kHeadingCell = "<td><font face=\"Arial\" size=\"2\" color=\"#ffffff\">";
constexpr std::string_view kValueCell = "<td><font face=\"Verdana\" size=\"2\" color=\"#ffffff\">";
constexpr std::string_view kCellEnd = "</font></td>";
constexpr std::string_view kRowStart = "<tr align=\"center\">";

// The 14 values of a record in export order, before each format's own treatment. Texts that are
// not numbers where a number belongs (size, date) give an empty value; the CRC stays unset then,
// since each format shows a failed checksum its own way.
struct ExportValues {
    std::array<std::string, 14> text;
    bool crcKnown = false;
};

// Each field is read from the record once and converted here, so both formats show the same
// values. Example: a size text of 2048 gives "2 kB", and a size text that is not a number leaves
// text[2] empty.
ExportValues Values(const CatalogRecord& r)
{
    ExportValues v;
    v.text[0] = r.Path();
    v.text[1] = r.DiskLabel();
    if (const std::optional<std::string> kb = KilobytesText(r.SizeBytes()))
        v.text[2] = *kb + " kB";
    v.text[3] = r.Quality();
    // HtmlRecord's CRC cell is decided by this flag, not by whether text[4] is empty.
    if (const std::optional<std::string> crc = CrcHexText(r.Crc())) {
        v.text[4] = *crc;
        v.crcKnown = true;
    }
    v.text[5] = r.Length();
    // A date text that is not a number, or not a valid packed date, becomes an empty value instead
    // of failing the export.
    v.text[6] = FileDateText(r.FileDate()).value_or(std::string());
    v.text[7] = r.Title();
    v.text[8] = r.Album();
    v.text[9] = r.Artist();
    v.text[10] = r.GenreName();
    v.text[11] = r.Track();
    v.text[12] = r.Year();
    v.text[13] = r.Comment();
    return v;
}

} // namespace

// Only '/' counts as a directory separator, and only a dot after it, in the file name, starts an
// extension. Because rfind finds the last dot, cd.old.kvk gives cd.old.html.
std::filesystem::path ExportFileName(const std::filesystem::path& catalogPath, ExportFormat format)
{
    std::string text = catalogPath.native();
    const std::size_t slash = text.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = text.rfind('.');
    if (dot != std::string::npos && dot >= nameStart)
        text.resize(dot);
    text += format == ExportFormat::Html ? ".html" : ".csv";
    return text;
}

std::string CommasToSpaces(std::string_view text)
{
    std::string result(text);
    std::replace(result.begin(), result.end(), ',', ' ');
    return result;
}

// Each byte is handled on its own. Bytes from 0x80 up, the accented Windows-1250 letters, are
// copied unchanged, and the reserve covers the usual case where nothing is escaped.
std::string HtmlEscape(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            result += "&amp;";
            break;
        case '<':
            result += "&lt;";
            break;
        case '>':
            result += "&gt;";
            break;
        case '"':
            result += "&quot;";
            break;
        default:
            result += c;
        }
    }
    return result;
}

// The fixed lines come first, each followed by CR LF; kRowStart, the last of them, opens the
// heading row. One cell per heading follows, then the row's closing tag, then four empty rows.
std::string HtmlHead()
{
    std::string out;
    for (const std::string_view line : {
             std::string_view("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">"),
             std::string_view("<html>"),
             std::string_view("<head>"),
             // The page is Windows-1250: without this a browser shows its Czech letters as garbage.
             std::string_view(
                 "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1250\">"),
             std::string_view("   <title>Katalog MP3</title>"),
             std::string_view("</head>"),
             std::string_view("<body alink=\"Aqua\" bgcolor=\"#122E6A\" link=\"#00ffff\" text=\"#13A8F5\" "
                              "vlink=\"Fuchsia\">"),
             std::string_view("<table bgcolor=\"#0000FF\" cellspacing=\"0\" cellpadding=\"3\" border=\"1\" "
                              "align=\"center\">"),
             kRowStart,
         }) {
        out += line;
        out += kEol;
    }
    // Headings go out unescaped because they are constants with no markup characters.
    for (const std::string_view heading : kHeadings) {
        out += kHeadingCell;
        out += heading;
        out += kCellEnd;
        out += kEol;
    }
    out += "</tr>";
    out += kEol;
    for (int i = 0; i < 4; ++i) {
        out += "<tr align=\"center\"></tr>";
        out += kEol;
    }
    return out;
}

// The CRC test runs before the empty test, so a failed checksum shows kUnknownCrc instead of a
// blank cell. Every other empty value becomes kEmptyCell, and anything else is escaped.
std::string HtmlRecord(const CatalogRecord& record)
{
    const ExportValues v = Values(record);
    std::string out;
    out += kRowStart;
    out += kEol;
    for (std::size_t i = 0; i < v.text.size(); ++i) {
        out += kValueCell;
        if (i == 4 && !v.crcKnown)
            out += kUnknownCrc;
        else if (v.text[i].empty())
            out += kEmptyCell;
        else
            out += HtmlEscape(v.text[i]);
        out += kCellEnd;
        out += kEol;
    }
    out += "</tr>";
    out += kEol;
    return out;
}

// Closes the table, body and page that HtmlHead opened.
std::string HtmlTail()
{
    return "</table>\r\n</body>\r\n</html>\r\n";
}

// The headings are joined by commas with no quoting, and none of them holds a comma.
std::string CsvHead()
{
    std::string out;
    for (std::size_t i = 0; i < kHeadings.size(); ++i) {
        if (i > 0)
            out += ',';
        out += kHeadings[i];
    }
    out += kEol;
    return out;
}

// Values are written unquoted with one comma between neighbours. Example: "a,b" in field 0 and "c"
// in field 1 start the line as "a b,c".
std::string CsvRecord(const CatalogRecord& record)
{
    const ExportValues v = Values(record);
    std::string out;
    for (std::size_t i = 0; i < v.text.size(); ++i) {
        if (i > 0)
            out += ',';
        // The checksum is hexadecimal, the length and the date are written as they are; every other
        // text loses its commas so that the line keeps its 14 fields.
        out += i == 4 || i == 5 || i == 6 ? v.text[i] : CommasToSpaces(v.text[i]);
    }
    out += kEol;
    return out;
}

// The category is a function-local static, so every call returns the same object; error_code
// compares categories by address, which lets a caller test for OutputIsCatalogError. message
// ignores its value because OutputIsCatalogError uses only code 1.
const std::error_category& ExportErrorCategory()
{
    class Category final : public std::error_category {
    public:
        const char* name() const noexcept override { return "korvan-export"; }
        std::string message(int) const override { return "The output is the catalog itself"; }
    };
    static const Category category;
    return category;
}

// When GetFileStatus yields true for either path, or the table has no catalog path, the check ends
// with no error. Only when both statuses are read does SameFile compare them, which catches
// another name or a link for the catalog and not just an equal path.
std::error_code CheckExportTarget(const std::filesystem::path& path, const CatalogTable& table)
{
    FileStatus output, catalog;
    if (GetFileStatus(path, output) || table.CatalogPath.empty() || GetFileStatus(table.CatalogPath, catalog))
        return {};
    return SameFile(output, catalog) ? OutputIsCatalogError() : std::error_code{};
}

std::error_code WriteCatalogExport(ExportFormat format, const std::filesystem::path& path,
                                   const CatalogTable& table, const std::vector<std::size_t>& numbers,
                                   const ExportProgress& progress)
{
    // The check runs before ReplacingFile::Create, so nothing is created when the output is the
    // catalog.
    std::error_code ec = CheckExportTarget(path, table);
    if (ec)
        return ec;
    std::unique_ptr<ReplacingFile> file = ReplacingFile::Create(path, ec);
    if (!file)
        return ec;
    const bool html = format == ExportFormat::Html;
    file->Write(html ? HtmlHead() : CsvHead());
    std::size_t written = 0;
    // Numbers are checked while writing. An out-of-range number returns invalid_argument at once,
    // without calling Commit, after earlier records have gone to the replacing file.
    for (const std::size_t number : numbers) {
        if (number < 1 || number > table.Count())
            return std::make_error_code(std::errc::invalid_argument);
        const CatalogRecord record = table.Record(number);
        // A failed write stops the loop, yet the HTML tail is still written and Commit's result is
        // returned. progress runs only after a record is written, with 1, 2, 3 and so on.
        if (!file->Write(html ? HtmlRecord(record) : CsvRecord(record)))
            break;
        ++written;
        if (progress)
            progress(written);
    }
    if (html)
        file->Write(HtmlTail());
    return file->Commit();
}

std::error_code WriteCatalogHtml(const std::filesystem::path& path, const CatalogTable& table,
                                 const std::vector<std::size_t>& numbers, const ExportProgress& progress)
{
    return WriteCatalogExport(ExportFormat::Html, path, table, numbers, progress);
}

std::error_code WriteCatalogCsv(const std::filesystem::path& path, const CatalogTable& table,
                                const std::vector<std::size_t>& numbers, const ExportProgress& progress)
{
    return WriteCatalogExport(ExportFormat::Csv, path, table, numbers, progress);
}

} // namespace korvan
