#pragma once
// Every control carries its documented name as objectName, so tests and people find it by name.

#include <QCheckBox>
#include <QString>

namespace korvan::ui {

template <typename T> T* Named(T* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// A named check box with a UTF-8 caption, ticked or not.
inline QCheckBox* MakeCheckBox(const char* caption, const char* name, bool ticked, QWidget* parent)
{
    auto* box = Named(new QCheckBox(QString::fromUtf8(caption), parent), name);
    box->setChecked(ticked);
    return box;
}

} // namespace korvan::ui
