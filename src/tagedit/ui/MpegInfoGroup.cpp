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
enum { L9, L10, L11, L12, L13, L14, L15, L16 };
}

MpegInfoGroup::MpegInfoGroup(QWidget* parent) : QGroupBox(QStringLiteral("MPEG Info"), parent)
{
    setObjectName(QStringLiteral("GroupBox3"));
    auto* layout = new QVBoxLayout(this);
    // Shown top to bottom in the order a reader wants them, not by number.
    const int order[] = {L9, L11, L13, L12, L14, L10, L15, L16};
    for (int i = 0; i < 8; ++i) {
        Label[i] = new QLabel(this);
        Label[i]->setObjectName(QStringLiteral("Label%1").arg(9 + i));
        // The texts change with every file; they must never change the width of the group.
        Label[i]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    // The header flags are the one line longer than the group: it breaks between words.
    Label[L12]->setWordWrap(true);
    for (int i : order)
        layout->addWidget(Label[i]);
    layout->addStretch();
    QFont bold = Label[L16]->font();
    bold.setBold(true);
    Label[L16]->setFont(bold);
    Label[L16]->setStyleSheet(QStringLiteral("color: #b00000;"));
    Label[L16]->hide();

    // A fixed width that holds the longest one-line texts whole, whatever file is shown.
    int widest = 0;
    for (const char* sample : {"Možná se nejedná o MPEG soubor !!", "Frame length=2881, 999999 frames",
                               "2147483647 bytes (2048.0 MB)", "99:59:59 (359999 sekund)",
                               "Joint Stereo MS/Intensity ", "Xing VBR formát !!"}) {
        widest = std::max(widest, Label[L16]->fontMetrics().horizontalAdvance(QString::fromUtf8(sample)));
    }
    const QMargins margins = layout->contentsMargins();
    setFixedWidth(widest + margins.left() + margins.right() + 8);
}

void MpegInfoGroup::Fill(const TAudioInfo& info)
{
    const MpegInfoPanelTexts texts = MpegInfoPanel(info);
    Label[L16]->setText(QString::fromUtf8(kXingNotice));
    Label[L16]->setVisible(texts.XingVisible);
    Label[L9]->setText(FromUtf8(texts.Label9));
    Label[L10]->setText(FromUtf8(texts.Label10));
    Label[L11]->setText(FromUtf8(texts.Label11));
    Label[L12]->setText(FromUtf8(texts.Label12));
    Label[L13]->setText(FromUtf8(texts.Label13));
    Label[L14]->setText(FromUtf8(texts.Label14));
    Label[L15]->setText(FromUtf8(texts.Label15));
}

void MpegInfoGroup::Clear()
{
    for (int i = L9; i <= L15; ++i)
        Label[i]->clear();
    Label[L16]->clear();
    Label[L16]->hide();
}

void MpegInfoGroup::ShowFileSize(int64_t bytes)
{
    Label[L15]->setText(FromUtf8(FileSizeText(bytes)));
}

} // namespace korvan::ui
