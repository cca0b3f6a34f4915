#include "tagedit/ui/MpegInfoGroup.h"

#include "formats/AudioInfoText.h"
#include "shell/TextHelpers.h"
#include "shell/ui/QtText.h"

#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace korvan::ui {

namespace {
QLabel* MakeLabel(const char* name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    // The texts change with every file; they must never change the width of the group.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}
} // namespace

MpegInfoGroup::MpegInfoGroup(QWidget* parent) : QGroupBox(QStringLiteral("MPEG Info"), parent)
{
    setObjectName(QStringLiteral("GroupBox3"));
    auto* layout = new QVBoxLayout(this);
    // Shown top to bottom in the order a reader wants them, not by number.
    Label9 = MakeLabel("Label9", this);
    Label10 = MakeLabel("Label10", this);
    Label11 = MakeLabel("Label11", this);
    Label12 = MakeLabel("Label12", this);
    Label13 = MakeLabel("Label13", this);
    Label14 = MakeLabel("Label14", this);
    Label15 = MakeLabel("Label15", this);
    Label16 = MakeLabel("Label16", this);
    // The header flags are the one line longer than the group: it breaks between words.
    Label12->setWordWrap(true);
    for (QLabel* label : {Label9, Label11, Label13, Label12, Label14, Label10, Label15, Label16})
        layout->addWidget(label);
    layout->addStretch();
    QFont bold = Label16->font();
    bold.setBold(true);
    Label16->setFont(bold);
    Label16->setStyleSheet(QStringLiteral("color: #b00000;"));
    Label16->hide();

    // A fixed width that holds the longest one-line texts whole, whatever file is shown.
    int widest = 0;
    for (const char* sample : {"Možná se nejedná o MPEG soubor !!", "Frame length=2881, 999999 frames",
                               "2147483647 bytes (2048.0 MB)", "99:59:59 (359999 sekund)",
                               "Joint Stereo MS/Intensity ", "Xing VBR formát !!"}) {
        widest = std::max(widest, Label16->fontMetrics().horizontalAdvance(QString::fromUtf8(sample)));
    }
    const QMargins margins = layout->contentsMargins();
    setFixedWidth(widest + margins.left() + margins.right() + 8);
}

void MpegInfoGroup::Fill(const TAudioInfo& info)
{
    const MpegInfoPanelTexts texts = MpegInfoPanel(info);
    Label16->setText(QString::fromUtf8(kXingNotice));
    Label16->setVisible(texts.XingVisible);
    Label9->setText(FromUtf8(texts.Label9));
    Label10->setText(FromUtf8(texts.Label10));
    Label11->setText(FromUtf8(texts.Label11));
    Label12->setText(FromUtf8(texts.Label12));
    Label13->setText(FromUtf8(texts.Label13));
    Label14->setText(FromUtf8(texts.Label14));
    Label15->setText(FromUtf8(texts.Label15));
}

void MpegInfoGroup::Clear()
{
    for (QLabel* label : {Label9, Label10, Label11, Label12, Label13, Label14, Label15})
        label->clear();
    Label16->clear();
    Label16->hide();
}

void MpegInfoGroup::ShowFileSize(int64_t bytes)
{
    Label15->setText(FromUtf8(FileSizeText(bytes)));
}

} // namespace korvan::ui
