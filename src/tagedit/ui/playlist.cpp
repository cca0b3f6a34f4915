/*
 * Dialog that writes a playlist for the current directory, plus a helper that updates playlists
 * after renames. The user picks M3U or PLS, relative, absolute or URI links, and a name. Each time
 * the dialog is shown it checks the names PlaylistNames reports and sets whether the URI hint
 * applies. BitBtn1Click drafts the playlist, checks its entries per player, asks before writing
 * failing ones, writes it, and closes only when the written playlist has entries.
 * UpdatePlaylistsAfterRun reports every playlist it could not update in a single message.
 */
#include "tagedit/ui/playlist.h"

#include "shell/ui/WidgetNames.h"

#include "shell/ui/DialogPlacement.h"
#include "shell/ui/Help.h"
#include "shell/ui/Platform.h"
#include "shell/ui/QtText.h"
#include "tagedit/Playlist.h"
#include "tagedit/PlaylistCheck.h"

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

namespace {
// The same text is used to size the window at construction and by UpdateUriHint, so the reserved
// room fits the hint.
QString UriHint()
{
    return FromUtf8("Některé názvy obsahují #, ?, %XX nebo znaky mimo UTF-8: odkazy URI otevře každý "
                    "přehrávač.");
}
} // namespace

TForm11::TForm11(IPlatform& platform, QWidget* parent) : QDialog(parent), platform_(platform)
{
    InstallHelpKey(*this, platform_, kHelpPlaylist);
    setObjectName(QStringLiteral("Form11"));
    setWindowTitle(FromUtf8("Vytvoření playlistu..."));
    // The window has a fixed size and a minimize button but no maximize button.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowMinimizeButtonHint);
    setModal(true);

    auto* layout = new QGridLayout(this);
    layout->addWidget(BuildGroup(GroupBox1, "GroupBox1", "Typ playlistu", RadioButton1, "RadioButton1", "M3U",
                                 RadioButton2, "RadioButton2", "PLS"),
                      0, 0);
    layout->addWidget(BuildGroup(GroupBox2, "GroupBox2", "Odkazy", RadioButton3, "RadioButton3", "relativní",
                                 RadioButton4, "RadioButton4", "absolutní"),
                      0, 1);
    // The third form, beyond the two the program always had: file URIs, which every player opens.
    RadioButton5 = Named(new QRadioButton(QStringLiteral("URI"), GroupBox2), "RadioButton5");
    GroupBox2->layout()->addWidget(RadioButton5);

    GroupBox3 = Named(new QGroupBox(FromUtf8("Název"), this), "GroupBox3");
    auto* nameLayout = new QVBoxLayout(GroupBox3);
    Edit1 = Named(new QLineEdit(GroupBox3), "Edit1");
    Label1 = Named(new QLabel(FromUtf8("Název zadejte bez přípony - bude doplněna automaticky."), GroupBox3),
                   "Label1");
    Label1->setWordWrap(true);
    nameLayout->addWidget(Edit1);
    nameLayout->addWidget(Label1);
    layout->addWidget(GroupBox3, 1, 0, 1, 2);
    // The window keeps one size: the hint's room is there whether the hint is shown or not.
    Label2 = Named(new QLabel(UriHint(), this), "Label2");
    Label2->setWordWrap(true);
    layout->addWidget(Label2, 2, 0, 1, 2);

    BitBtn1 = Named(new QPushButton(FromUtf8("&Proveď"), this), "BitBtn1");
    // The button stays disabled until the name field holds text; see Edit1Change.
    BitBtn1->setEnabled(false);
    BitBtn1->setDefault(true);
    layout->addWidget(BitBtn1, 3, 0, 1, 2, Qt::AlignHCenter);
    // For example, the size is at least 294×186 and grows if the layout, with the hint text still
    // set, needs more room.
    setFixedSize(QSize(294, 186).expandedTo(sizeHint()));
    Label2->clear();

    connect(Edit1, &QLineEdit::textChanged, this, &TForm11::Edit1Change);
    connect(BitBtn1, &QPushButton::clicked, this, &TForm11::BitBtn1Click);
    // toggled fires for the button being cleared as well as the one being checked, so the hint is
    // recomputed on every change of form.
    for (QRadioButton* form : {RadioButton3, RadioButton4, RadioButton5})
        connect(form, &QRadioButton::toggled, this, &TForm11::UpdateUriHint);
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
    std::error_code ec;
    // The flag is reset at every show, so a hint from an earlier directory does not persist; ec is
    // not inspected.
    namesWantUri_ = false;
    // One name that wants URI is enough to set the flag.
    for (const std::string& name : PlaylistNames(ToPath(QDir::currentPath()), ec))
        namesWantUri_ = namesWantUri_ || NameWantsUri(name);
    UpdateUriHint();
    QDialog::showEvent(event);
    FormActivate();
    CentreOverParent(*this);
}

void TForm11::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // The name field gets focus each time the window becomes active again, not only when it first
    // opens.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TForm11::FormActivate()
{
    Edit1->setFocus();
}

void TForm11::Edit1Change()
{
    // Any non-empty text enables the button, including text made only of spaces.
    BitBtn1->setEnabled(!Edit1->text().isEmpty());
}

void TForm11::UpdateUriHint()
{
    // A hint, not a rule: the user may keep the form the playlist always had.
    Label2->setText(namesWantUri_ && !RadioButton5->isChecked() ? UriHint() : QString());
}

bool TForm11::ConfirmFailingEntries(const PlaylistDraft& draft)
{
    // Entries are checked against the folder the playlist will be written to, with the kind taken
    // from the chosen format.
    const PlaylistCheckResult check = CheckPlaylistText(
        draft.text, draft.format == PlaylistFormat::Pls ? PlaylistKind::Pls : PlaylistKind::M3u,
        draft.path.parent_path());
    // When no entry fails, no question is asked and writing goes ahead.
    if (check.Failing() == 0)
        return true;
    // A few lines name the entries; a folder of hundreds would make a box taller than the screen.
    constexpr int kShown = 8;
    QString text = FromUtf8("Některé odkazy přehrávače neotevřou:\r");
    int shown = 0;
    for (const EntryCheck& entry : check.entries) {
        if (!entry.Fails() || shown++ == kShown)
            continue;
        // Each failing entry gets one line for each player whose verdict has a fault, in the form
        // "entry (player): fault".
        for (const Player player : kPlayers) {
            const PlayerVerdict& verdict = entry.verdicts[static_cast<size_t>(player)];
            if (verdict.fault != EntryFault::None)
                text += FromUtf8(entry.entry.text) + QStringLiteral(" (") + FromUtf8(PlayerName(player)) +
                        QStringLiteral("): ") + FromUtf8(EntryFaultCzech(verdict.fault)) +
                        QStringLiteral("\r");
        }
    }
    // For example, 11 failing entries add "... a další: 3".
    if (check.Failing() > kShown)
        text += FromUtf8("... a další: ") + QString::number(check.Failing() - kShown) + QStringLiteral("\r");
    text += FromUtf8("Přesto playlist zapsat ?");
    // Answering no returns false, and BitBtn1Click leaves the playlist unwritten.
    return platform_.Potvrzeni(this, text);
}

void TForm11::BitBtn1Click()
{
    // M3U is the choice unless PLS is checked; for links, URI is tested first, then absolute, with
    // relative as the fallback.
    const PlaylistFormat format = RadioButton2->isChecked() ? PlaylistFormat::Pls : PlaylistFormat::M3u;
    const PlaylistEntries entries = RadioButton5->isChecked()   ? PlaylistEntries::Uri
                                    : RadioButton4->isChecked() ? PlaylistEntries::Absolute
                                                                : PlaylistEntries::Relative;
    const PlaylistDraft draft =
        DraftPlaylist(Edit1->text().toStdString(), format, entries, ToPath(QDir::currentPath()));
    if (!ConfirmFailingEntries(draft)) {
        Edit1->setFocus();
        return;
    }
    const PlaylistResult result = WritePlaylistDraft(draft);
    // A playlist that was not created keeps the window open with focus in the name field, so the
    // user can enter another name.
    if (!result.created) {
        platform_.ShowMessage(this, FromUtf8("Došlo k problémům při zápisu.Pravděpodobně\r     jste zadali "
                                             "neplatný název souboru !!"));
        Edit1->setFocus();
        return;
    }
    // The playlist was created but an error was reported: the path and the error message are
    // shown, and the window stays open.
    if (result.error) {
        platform_.ShowMessage(this, FromPath(result.path) + QStringLiteral(": ") +
                                        FromUtf8(result.error.message()));
        return;
    }
    // This is only information: the playlist was written with absolute links, and the steps below
    // still run.
    if (result.absoluteInstead)
        platform_.ShowMessage(this, FromUtf8("Relativní odkazy by ze složky playlistu nevedly ve všech "
                                             "přehrávačích k souborům: zapsány jsou absolutní."));
    // A folder whose MP3 files vanished meanwhile gets an empty playlist and the window stays.
    if (result.entries > 0)
        accept();
}

void UpdatePlaylistsAfterRun(QWidget* parent, IPlatform& platform, const std::vector<PlaylistRename>& done,
                             const BatchRunOptions& run)
{
    // Playlists that were updated successfully produce no message; each failure gets its own line
    // with its path and error text.
    const PlaylistUpdateReport report = UpdatePlaylistsAfterRenames(done, run);
    if (report.failed.empty())
        return;
    QString text = FromUtf8("Tyto playlisty nebylo možné upravit:");
    for (const PlaylistUpdateReport::Failure& failure : report.failed)
        text += QStringLiteral("\r") + FromPath(failure.path) + QStringLiteral(": ") +
                FromUtf8(failure.error.message());
    platform.ShowMessage(parent, text);
}

} // namespace korvan::ui
