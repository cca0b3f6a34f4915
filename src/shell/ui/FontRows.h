#pragma once
// Rows as tall as the list's font: a style may make a row only as tall as the check box or the
// font's ascent, which cuts the háček of Ž, Č, Ď on the first row. Lists of names set this once.

class QAbstractItemView;

namespace korvan::ui {

// Gives the view's rows at least the font's full height (ascent and descent) plus the style's
// margins above and below the text.
void UseFontRowHeight(QAbstractItemView& view);

} // namespace korvan::ui
