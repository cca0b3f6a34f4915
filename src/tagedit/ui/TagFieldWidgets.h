#pragma once
// Widgets the tag pages build alike.

#include <QFontMetrics>
#include <QLineEdit>
#include <QString>

#include <algorithm>

namespace korvan::ui {

// A text edit named "Edit<number>" that takes at most maxLength typed characters.
inline QLineEdit* MakeEdit(int number, int maxLength, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QStringLiteral("Edit%1").arg(number));
    edit->setMaxLength(maxLength);
    return edit;
}

// A width that shows `characters` average characters of the edit's font whole, frame included:
// the edit's own size hint is made for 17 letters "x"; those are swapped for the characters wanted.
inline int EditWidthFor(const QLineEdit* edit, int characters)
{
    const QFontMetrics metrics = edit->fontMetrics();
    const int x = metrics.horizontalAdvance(QLatin1Char('x'));
    return edit->sizeHint().width() - 17 * x + characters * std::max(x, metrics.averageCharWidth());
}

} // namespace korvan::ui
