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

// "h:nn:ss (N sekund)", hours wrapping at 24.
std::string DurationText(int64_t durationMs);

// "128 kbps, 44100 Hz, Joint Stereo MS " or "neznámá".
std::string QualityText(const TAudioInfo& info);

} // namespace korvan
