/*
 * Turns comparison outcomes, name problems, code-page verdicts and MPEG header data into the
 * English words and JSON codes the commands print. Each switch lists the enumerators and lets
 * unlisted values fall through to a fallback after it, so every input yields a text. MpegInfoLines
 * assembles the info lines from the shared panel texts and trims them.
 */
#include "cli/CliTexts.h"

#include "formats/AudioInfoText.h"

#include <algorithm>

namespace korvan::cli {

// ReadError and any unlisted value get the same sentence as CrcFailed.
std::string_view CompareOutcomeSentence(CompareOutcome outcome)
{
    switch (outcome) {
    case CompareOutcome::CrcEqual:
        return "The files have the same CRC-32.";
    case CompareOutcome::CrcDifferent:
        return "The files have different CRC-32s.";
    case CompareOutcome::CrcFailed:
        return "The files were not compared: a file could not be read.";
    case CompareOutcome::ContentsIdentical:
        return "The files are identical.";
    case CompareOutcome::ContentsDifferent:
        return "The files differ.";
    case CompareOutcome::ReadError:
        break;
    }
    return "The files were not compared: a file could not be read.";
}

std::string_view CompareOutcomeCode(CompareOutcome outcome)
{
    switch (outcome) {
    case CompareOutcome::CrcEqual:
        return "crc_equal";
    case CompareOutcome::CrcDifferent:
        return "crc_different";
    case CompareOutcome::CrcFailed:
        return "crc_failed";
    case CompareOutcome::ContentsIdentical:
        return "contents_identical";
    case CompareOutcome::ContentsDifferent:
        return "contents_different";
    case CompareOutcome::ReadError:
        break;
    }
    return "read_error";
}

std::string_view CharsetVerdictCode(CharsetVerdict verdict)
{
    switch (verdict) {
    case CharsetVerdict::Detected:
        return "detected";
    case CharsetVerdict::Plain:
        return "plain";
    case CharsetVerdict::CannotTell:
        break;
    }
    return "cannot_tell";
}

std::string CharsetVerdictWords(CharsetVerdict verdict, std::string_view best, int confidence)
{
    // The confidence goes out as a whole number with a spaced percent sign: 92 gives "92 %".
    const std::string percent = std::to_string(confidence) + " %";
    switch (verdict) {
    case CharsetVerdict::Detected:
        return std::string(best) + " (" + percent + ")";
    case CharsetVerdict::Plain:
        return "plain ASCII";
    case CharsetVerdict::CannotTell:
        break;
    }
    // CannotTell and unlisted verdicts still show the best guess and its confidence.
    return "cannot tell (best: " + std::string(best) + ", " + percent + ")";
}

std::string ProblemCode(NameProblem problem)
{
    // Hyphens become underscores for the JSON form: a code "a-b" reads "a_b".
    std::string code(NameProblemCode(problem));
    std::replace(code.begin(), code.end(), '-', '_');
    return code;
}

std::string_view ProblemWords(NameProblem problem)
{
    switch (problem) {
    case NameProblem::None:
        break;
    case NameProblem::Exists:
        return "a file of the new name exists";
    case NameProblem::DuplicateTarget:
        return "an earlier file of the run takes the new name";
    case NameProblem::InvalidName:
        return "the new name is not valid";
    case NameProblem::EmptyName:
        return "the new name is empty";
    case NameProblem::TooLong:
        return "the new name is longer than 255 bytes";
    case NameProblem::WriteProtected:
        return "write-protected";
    case NameProblem::LinkedInRun:
        return "a link to a file the run renames";
    }
    // None and unlisted problems give an empty view.
    return {};
}

std::string_view HasTagText(bool hasTag)
{
    return hasTag ? "yes" : "no";
}

std::string QualityWords(const TAudioInfo& info)
{
    // An invalid header gives "unknown" without asking QualityText.
    if (!info.Header.Valid)
        return "unknown";
    return QualityText(info);
}

std::vector<std::string> MpegInfoLines(const TAudioInfo& info)
{
    const TMpegFrameHdr& h = info.Header;
    // Without a valid header, only an error line and the file size are returned.
    if (!h.Valid)
        return {"Error: the MPEG header cannot be read; probably not an MPEG file",
                "Size: " + FileSizeText(info.FileSize)};
    const MpegInfoPanelTexts panel = MpegInfoPanel(info);
    // Integer division drops the milliseconds: 61999 ms gives 61 seconds, shown through
    // ClockText(61).
    const int64_t seconds = info.DurationMs / 1000;
    std::vector<std::string> lines = {
        panel.Label9,
        "Length: " + ClockText(seconds) + " (" + std::to_string(seconds) + " seconds)",
        std::to_string(h.Bitrate) + " kbps, " + std::to_string(h.SampleRate) + " Hz",
        panel.Label12,
        "Mode: " + std::string(h.ChannelModeText()) + " " + std::string(h.ModeExtensionText()),
        panel.Label14,
        "Size: " + panel.Label15,
    };
    // Trailing spaces are trimmed because the panel and mode texts can end in one, as the window's
    // quality text does.
    for (std::string& line : lines)
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
    // The VBR line is added after trimming, and only for Xing files.
    if (info.IsXing)
        lines.emplace_back("Xing VBR");
    return lines;
}

std::string NotWrittenSummary(int notWritten)
{
    // Only exactly 1 takes the singular: 0 gives "0 files not written".
    return std::to_string(notWritten) + (notWritten == 1 ? " file not written" : " files not written");
}

} // namespace korvan::cli
