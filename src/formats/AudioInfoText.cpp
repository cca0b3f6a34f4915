/*
 * Turns a TAudioInfo into display texts. MpegInfoPanel fills the panel labels from the frame
 * header, file size and duration, and QualityText builds the one-line quality text in two forms.
 * ClockText and DurationText format seconds as a clock time, and FileSizeText gives the byte count
 * with a megabyte figure.
 */
#include "formats/AudioInfoText.h"

#include "shell/TextHelpers.h"

#include <cstdio>

namespace korvan {

std::string ClockText(int64_t seconds)
{
    // The double modulo keeps the value in [0, 86400) even for negative input: -1 gives ((-1 %
    // 86400) + 86400) % 86400 = 86399, shown as 23:59:59, and 90000 gives 3600, shown as 1:00:00.
    const int64_t ofDay = ((seconds % 86400) + 86400) % 86400;
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%d:%02d:%02d", static_cast<int>(ofDay / 3600),
                  static_cast<int>(ofDay / 60 % 60), static_cast<int>(ofDay % 60));
    return buffer;
}

std::string DurationText(int64_t durationMs)
{
    // Integer division drops any leftover milliseconds, so 5999 ms counts as 5 seconds.
    const int64_t seconds = durationMs / 1000;
    return ClockText(seconds) + " (" + std::to_string(seconds) + " sekund)";
}

std::string FileSizeText(int64_t bytes)
{
    // Zero bytes shows the placeholder instead of "0 bytes"; negative sizes still go through the
    // number form.
    return bytes == 0 ? " ?? " : std::to_string(bytes) + " bytes (" + MegabytesText(bytes) + ")";
}

MpegInfoPanelTexts MpegInfoPanel(const TAudioInfo& info)
{
    MpegInfoPanelTexts p;
    const TMpegFrameHdr& h = info.Header;
    // An invalid header fills only three labels with error lines; the rest stay empty and
    // XingVisible stays false.
    if (!h.Valid) {
        p.Label11 = "Chyba !!!";
        p.Label12 = "Nelze správně načíst hlavičku.";
        p.Label14 = "Možná se nejedná o MPEG soubor !!";
        return p;
    }
    p.XingVisible = info.IsXing;
    p.Label10 = DurationText(info.DurationMs);
    p.Label9 = "MPEG " + std::string(h.VersionText()) + " layer " + std::string(h.LayerText());
    p.Label12 = std::string("(") + (h.IsSync() ? "Sync" : "No sync") + (h.HasCrc() ? ", CRC" : ", No CRC") +
                (h.IsCopyright() ? ", Copyright" : ", No Copyright") +
                (h.IsOriginal() ? ", Original" : ", No Original") + ")";
    p.Label11 = std::to_string(h.Bitrate) + " kbps," + std::to_string(h.SampleRate) + " Hz";
    p.Label15 = FileSizeText(info.FileSize);
    p.Label13 = std::string(h.ChannelModeText()) + " " + std::string(h.ModeExtensionText()) + " ";
    // The frame count is the whole file size divided by one frame's length, e.g. 4,000,000 / 418 =
    // 9569 frames; a zero FrameLength is caught first so the division never divides by zero.
    p.Label14 = h.FrameLength == 0 ? "Frame length= ??"
                                   : "Frame length=" + std::to_string(h.FrameLength) + ", " +
                                         std::to_string(info.FileSize / h.FrameLength) + " frames";
    return p;
}

std::string QualityText(const TAudioInfo& info, QualityForm form)
{
    const TMpegFrameHdr& h = info.Header;
    // The catalog form does not check Header.Valid, so the caller decides whether the header is
    // worth showing.
    if (form == QualityForm::Catalog) {
        return std::to_string(h.Bitrate) + " kbps" + (info.IsXing ? " VBR" : "") + ", " +
               std::to_string(h.SampleRate) + " Hz " + std::string(h.ChannelModeText()) + " " +
               std::string(h.ModeExtensionText());
    }
    if (!h.Valid)
        return "neznámá";
    return std::to_string(h.Bitrate) + " kbps, " + std::to_string(h.SampleRate) + " Hz, " +
           std::string(h.ChannelModeText()) + " " + std::string(h.ModeExtensionText()) + " ";
}

} // namespace korvan
