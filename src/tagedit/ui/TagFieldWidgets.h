#pragma once
// Widgets the tag pages build alike.

#include <QLineEdit>
#include <QString>

namespace korvan::ui {

// A text edit named "Edit<number>" that takes at most maxLength typed characters.
inline QLineEdit* MakeEdit(int number, int maxLength, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QStringLiteral("Edit%1").arg(number));
    edit->setMaxLength(maxLength);
    return edit;
}

} // namespace korvan::ui
