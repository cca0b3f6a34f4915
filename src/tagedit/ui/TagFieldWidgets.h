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

// A width that shows `characters` letters of the edit's font whole, frame and cursor included: the
// edit's own size hint is made for 17 letters "x"; those are swapped for the characters wanted, each
// as wide as the mean letter of Czech text in both cases (the font's average character is narrower
// than the letters of a title, which cut a 30-letter title to about 24).
inline int EditWidthFor(const QLineEdit* edit, int characters)
{
    static const QString letters = QString::fromUtf8("aábcčdďeéěfghiíjklmnňoópqrřsštťuúůvwxyýzž"
                                                     "AÁBCČDĎEÉĚFGHIÍJKLMNŇOÓPQRŘSŠTŤUÚŮVWXYÝZŽ");
    const QFontMetrics metrics = edit->fontMetrics();
    const int x = metrics.horizontalAdvance(QLatin1Char('x'));
    const int letter = (metrics.horizontalAdvance(letters) + letters.size() - 1) / letters.size();
    const int cursor = 2;
    return edit->sizeHint().width() - 17 * x +
           characters * std::max({x, metrics.averageCharWidth(), letter}) + cursor;
}

} // namespace korvan::ui
