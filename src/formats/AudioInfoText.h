#pragma once
// Texts derived from a TAudioInfo: the "MPEG Info" panel of the main window and the quality text of
// the listings. These are program texts, UTF-8.

#include "formats/AudioInfo.h"

#include <string>

namespace korvan {

struct MpegInfoPanelTexts {
    std::string Label9;  // version and layer
    std::string Label10; // playing time
    std::string Label11; // bit rate and sampling rate, or the error word
    std::string Label12; // header flags, or the first error line
    std::string Label13; // channel mode and mode extension
    std::string Label14; // frame length and count, or the second error line
    std::string Label15; // file size
    bool XingVisible = false;
};

inline constexpr const char* kXingNotice = "Xing VBR formát !!";

MpegInfoPanelTexts MpegInfoPanel(const TAudioInfo& info);

// "h:nn:ss": hours without a leading zero, counting modulo 24 like a time of day.
std::string ClockText(int64_t seconds);

// "h:nn:ss (N sekund)", hours wrapping at 24.
std::string DurationText(int64_t durationMs);

enum class QualityForm {
    // "128 kbps, 44100 Hz, Joint Stereo MS " or "neznámá": listings, search rows, the info command.
    Listing,
    // "128 kbps, 44100 Hz Joint Stereo MS", with " VBR" after "kbps" for a Xing file; every mode
    // other than joint stereo leaves a space at the end. A catalog holds it only for a valid header.
    Catalog,
};
std::string QualityText(const TAudioInfo& info, QualityForm form = QualityForm::Listing);

// "N bytes (X.Y MB)", or " ?? " for an empty file.
std::string FileSizeText(int64_t bytes);

} // namespace korvan
