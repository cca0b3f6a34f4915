#include "tagedit/ui/playlist.h"

#include "shell/ui/WidgetNames.h"

#include "shell/ui/DialogPlacement.h"
#include "shell/ui/Help.h"
#include "shell/ui/Platform.h"
#include "shell/ui/QtText.h"
#include "tagedit/Playlist.h"

#include <QDir>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace korvan::ui {

TForm11::TForm11(IPlatform& platform, QWidget* parent) : QDialog(parent), platform_(platform)
{
    InstallHelpKey(*this, platform_, kHelpPlaylist);
    setObjectName(QStringLiteral("Form11"));
    setWindowTitle(FromUtf8("Vytvoření playlistu..."));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowMinimizeButtonHint);
    setModal(true);

    auto* layout = new QGridLayout(this);
    layout->addWidget(BuildGroup(GroupBox1, "GroupBox1", "Typ playlistu", RadioButton1, "RadioButton1", "M3U",
                                 RadioButton2, "RadioButton2", "PLS"),
                      0, 0);
    layout->addWidget(BuildGroup(GroupBox2, "GroupBox2", "Odkazy", RadioButton3, "RadioButton3", "relativní",
                                 RadioButton4, "RadioButton4", "absolutní"),
                      0, 1);

    GroupBox3 = Named(new QGroupBox(FromUtf8("Název"), this), "GroupBox3");
    auto* nameLayout = new QVBoxLayout(GroupBox3);
    Edit1 = Named(new QLineEdit(GroupBox3), "Edit1");
    Label1 = Named(new QLabel(FromUtf8("Název zadejte bez přípony - bude doplněna automaticky."), GroupBox3),
                   "Label1");
    Label1->setWordWrap(true);
    nameLayout->addWidget(Edit1);
    nameLayout->addWidget(Label1);
    layout->addWidget(GroupBox3, 1, 0, 1, 2);

    BitBtn1 = Named(new QPushButton(FromUtf8("&Proveď"), this), "BitBtn1");
    BitBtn1->setEnabled(false);
    BitBtn1->setDefault(true);
    layout->addWidget(BitBtn1, 2, 0, 1, 2, Qt::AlignHCenter);
    setFixedSize(QSize(294, 186).expandedTo(sizeHint()));

    connect(Edit1, &QLineEdit::textChanged, this, &TForm11::Edit1Change);
    connect(BitBtn1, &QPushButton::clicked, this, &TForm11::BitBtn1Click);
}

QGroupBox* TForm11::BuildGroup(QGroupBox*& group, const char* name, const char* caption, QRadioButton*& first,
                               const char* firstName, const char* firstCaption, QRadioButton*& second,
                               const char* secondName, const char* secondCaption)
{
    group = Named(new QGroupBox(FromUtf8(caption), this), name);
    first = Named(new QRadioButton(FromUtf8(firstCaption), group), firstName);
    second = Named(new QRadioButton(FromUtf8(secondCaption), group), secondName);
    first->setChecked(true);
    auto* box = new QVBoxLayout(group);
    box->addWidget(first);
    box->addWidget(second);
    return group;
}

void TForm11::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormActivate();
    CentreOverParent(*this);
}

void TForm11::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TForm11::FormActivate()
{
    Edit1->setFocus();
}

void TForm11::Edit1Change()
{
    BitBtn1->setEnabled(!Edit1->text().isEmpty());
}

void TForm11::BitBtn1Click()
{
    const PlaylistFormat format = RadioButton2->isChecked() ? PlaylistFormat::Pls : PlaylistFormat::M3u;
    const PlaylistEntries entries =
        RadioButton4->isChecked() ? PlaylistEntries::Absolute : PlaylistEntries::Relative;
    const PlaylistResult result =
        WritePlaylist(Edit1->text().toStdString(), format, entries, ToPath(QDir::currentPath()));
    if (!result.created) {
        platform_.ShowMessage(this, FromUtf8("Došlo k problémům při zápisu.Pravděpodobně\r     jste zadali "
                                             "neplatný název souboru !!"));
        Edit1->setFocus();
        return;
    }
    if (result.error) {
        platform_.ShowMessage(this, FromPath(result.path) + QStringLiteral(": ") +
                                        FromUtf8(result.error.message()));
        return;
    }
    // A folder whose MP3 files vanished meanwhile gets an empty playlist and the window stays.
    if (result.entries > 0)
        accept();
}

} // namespace korvan::ui
