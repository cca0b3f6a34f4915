#pragma once
// Help topics by context number (1 the contents, 4..10 the main window's tabs, 11 and 12 the
// catalog's find and add windows, 13 the settings), shown in the user's browser.

#include <QString>

namespace korvan::ui {

class IPlatform;

// Unpacks the topics into a folder of the user's cache (the browser needs files it can follow
// links between) and returns the page of the context, or an empty string for an unknown one.
QString HelpPagePath(int context);
void OpenHelpTopic(IPlatform& platform, int context);

} // namespace korvan::ui
