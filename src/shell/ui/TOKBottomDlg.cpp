/*
 * Builds the modal Yes/No dialog: a bold, wrapped question in a framed panel above two centred
 * buttons. answer_ carries the result. SetQuestion resets it to false, Yes sets it true and
 * accepts, and No leaves it false and rejects. Any other way to close therefore reads as no. Ask
 * runs the halves in a blocking exec loop.
 */
#include "shell/ui/TOKBottomDlg.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvan::ui {

TOKBottomDlg::TOKBottomDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("OKBottomDlg"));
    setWindowTitle(QString::fromUtf8("Potvrzení..."));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setModal(true);

    auto* bevel = new QFrame(this);
    bevel->setFrameShape(QFrame::StyledPanel);
    Label1 = new QLabel(bevel);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setWordWrap(true);
    // With setMinimumSize below, short questions keep the base width and long ones wrap onto more
    // lines.
    Label1->setMinimumWidth(413);
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    auto* bevelLayout = new QVBoxLayout(bevel);
    bevelLayout->addWidget(Label1);

    BitBtn1 = new QPushButton(QString::fromUtf8("&Ano"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QString::fromUtf8("&Ne"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    // Enter presses Yes.
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &TOKBottomDlg::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TOKBottomDlg::BitBtn2Click);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bevel);
    layout->addLayout(buttons);
    setMinimumSize(450, 97);
}

bool TOKBottomDlg::Ask(const QString& question)
{
    SetQuestion(question);
    exec(); // Escape and the title-bar button reject and leave the answer false
    return answer_;
}

void TOKBottomDlg::SetQuestion(const QString& question)
{
    // Reset here, so an answer from an earlier question never carries over when the dialog is
    // shown without Ask.
    answer_ = false;
    Label1->setText(question);
    // Refits the dialog to the height of the new wrapped question.
    adjustSize();
}

void TOKBottomDlg::BitBtn1Click()
{
    answer_ = true;
    accept();
}

void TOKBottomDlg::BitBtn2Click()
{
    answer_ = false;
    reject();
}

} // namespace korvan::ui
