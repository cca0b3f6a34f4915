/*
 * Builds the fixed-size About dialog: an icon and a column of centred labels on black, a clickable
 * link and an OK button that accepts. Only the build label is kept as a member, so SetBuildLabel
 * can change its text after construction.
 */
#include "shell/ui/TForm3.h"

#include <QApplication>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace korvan::ui {

namespace {
// Adds a centred label to the layout. A pointSize of 0 or less keeps the label's default size.
// Bold is set either way, so false clears any inherited bold.
QLabel* AddLine(QVBoxLayout* layout, const QString& text, int pointSize = 0, bool bold = false)
{
    auto* label = new QLabel(text);
    label->setAlignment(Qt::AlignCenter);
    QFont font = label->font();
    if (pointSize > 0)
        font.setPointSize(pointSize);
    font.setBold(bold);
    label->setFont(font);
    layout->addWidget(label);
    return label;
}
} // namespace

TForm3::TForm3(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QString::fromUtf8("O aplikaci Korvan..."));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    // White on black; a rich-text link takes its colour from the palette's Link role, whose default
    // dark blue cannot be read on black.
    QPalette colours = palette();
    colours.setColor(QPalette::Window, Qt::black);
    colours.setColor(QPalette::WindowText, Qt::white);
    colours.setColor(QPalette::Link, QColor(0x7f, 0xbf, 0xff));
    colours.setColor(QPalette::LinkVisited, QColor(0xc0, 0x9f, 0xff));
    setPalette(colours);
    // Makes the dialog paint its Window colour, black here, behind its children.
    setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(this);
    auto* icon = new QLabel;
    icon->setAlignment(Qt::AlignCenter);
    // windowIcon() falls back to the application's icon. When neither is set, a standard style
    // icon is shown instead, at 48x48 either way.
    icon->setPixmap(windowIcon().isNull() ? style()->standardIcon(QStyle::SP_MediaVolume).pixmap(48, 48)
                                          : windowIcon().pixmap(48, 48));
    layout->addWidget(icon);
    AddLine(layout, QStringLiteral("Korvan 2"), 28, true);
    AddLine(layout, QStringLiteral("freeware"));
    AddLine(layout, QString::fromUtf8("...editor ID3 tagů"), 12, true);
    // The one label kept. It reads "build" until SetBuildLabel replaces the text.
    BuildLabel = AddLine(layout, QStringLiteral("build"));
    BuildLabel->setObjectName(QStringLiteral("Label5"));
    AddLine(layout, QString::fromUtf8("Datum vydání: 15. 12. 2026"));
    AddLine(layout, QString::fromUtf8("Nejnovější verze a další informace  na:"));
    QLabel* link = AddLine(layout, QStringLiteral("<a href=\"https://dulok.example/korvan2\">"
                                                  "https://dulok.example/korvan2</a>"));
    link->setObjectName(QStringLiteral("Label7"));
    // Lets a click open the address in the desktop's browser; without it the label only emits
    // linkActivated.
    link->setOpenExternalLinks(true);
    AddLine(layout, QString::fromUtf8("© 2026 Dulok. Šiřte volně, beze změn a bez záruky."));

    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("OKButton"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignCenter);
    // Fixes the dialog at its layout's size hint. It refits when the build text grows and the user
    // cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TForm3::SetBuildLabel(const QString& text)
{
    BuildLabel->setText(text);
}

} // namespace korvan::ui
