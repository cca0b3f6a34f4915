#pragma once
// Help topics by context number, shown in the user's browser: 1 the contents, 4..10 the main
// window's tabs, 11 and 12 the catalog's find and add windows, 13 the settings; the windows that
// had no topic of their own have theirs from 14 on (kHelp... below).

#include <QString>

namespace korvan::ui {

class IPlatform;

inline constexpr int kHelpPreview = 14;
inline constexpr int kHelpPlaylist = 15;
inline constexpr int kHelpCatalogInfo = 16;
inline constexpr int kHelpCatalogCompare = 17;
inline constexpr int kHelpCatalogExport = 18;
inline constexpr int kHelpCommandLine = 19;

// Unpacks the topics into a folder of the user's cache (the browser needs files it can follow
// links between) and returns the page of the context, or an empty string for an unknown one.
QString HelpPagePath(int context);
void OpenHelpTopic(IPlatform& platform, int context);

} // namespace korvan::ui
