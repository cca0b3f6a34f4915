/*
 * Implements the single-file view and edit page: a list of the folder's MP3 names, ID3v1 edit
 * fields, genre and track combos, an MPEG info group, and an ID3v2 line with marks beside fields.
 * Selecting a file loads it into the shared info_, fills the MPEG group and the fields, then reads
 * any ID3v2 tag and marks the fields whose value there differs. Save and Remove go through
 * WithWriteProtectionRule, which journals the file before the write-access rule runs the work.
 * With alsoId3v2 set and an ID3v2 tag present, save goes through the batch save instead. An event
 * filter adds double-click on Title and Enter on the list.
 */
#include "tagedit/ui/TagViewPage.h"
#include "tagedit/ui/TagFieldWidgets.h"

#include "formats/AudioInfo.h"
#include "formats/Id3v2.h"
#include "shell/ui/BusyIndicator.h"
#include "shell/ui/FileHelpers.h"
#include "shell/ui/Platform.h"
#include "shell/ui/QtText.h"
#include "tagedit/BatchTags.h"
#include "tagedit/Id3v2Notes.h"
#include "tagedit/RunJournal.h"
#include "tagedit/TagInput.h"
#include "tagedit/TagMessages.h"
#include "tagedit/WriteAccess.h"
#include "tagedit/ui/BatchRun.h"
#include "tagedit/ui/MpegInfoGroup.h"
#include "tagedit/ui/TagCombos.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvan::ui {

namespace {
// Shown when the write-access rule did not run the work, or when the batch save lists the file as
// failed.
const char* const kWriteProtected = "Soubor je chráněn proti zápisu !!";
// Beside a field whose ID3v2 value players show instead; the tooltip gives that value.
const char* const kShadowMark = "≠";
const char* const kShadowTip = "Přehrávače ukážou hodnotu z ID3v2 tagu:\n„%1“";

QComboBox* MakePickList(const char* name, QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    combo->setEditable(false);
    // A list that drops down under the box and shows maxVisibleItems rows; the default style
    // shows a pick-only list as a menu as tall as the screen, whatever that count says.
    combo->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
    return combo;
}
} // namespace

TagViewPage::TagViewPage(IPlatform& platform, IBusyIndicator& busy, TAudioInfo& audioInfo,
                         const Settings& settings, QWidget* parent)
    : QWidget(parent), platform_(platform), busy_(busy), info_(audioInfo), settings_(settings)
{
    setObjectName(QStringLiteral("TagViewPage"));
    // The MPEG group is created first so the layout can place it after the tag group.
    MpegInfo = new MpegInfoGroup(this);
    auto* layout = new QHBoxLayout(this);
    // The tag and MPEG groups keep fixed widths; the file list takes the rest. Nothing moves when
    // another file's texts are shown.
    layout->addWidget(BuildFileGroup(), 1);
    QWidget* tagGroup = BuildTagGroup();
    // Fixes the tag group at the width its contents ask for at construction.
    tagGroup->setFixedWidth(tagGroup->sizeHint().width());
    layout->addWidget(tagGroup);
    layout->addWidget(MpegInfo);

    // Only a selected file is the page's file. Focus alone moves the list's current row to the
    // first file without selecting it; that must neither load it nor make it the one "&Uložit" writes.
    connect(FileListBox1, &QListWidget::itemSelectionChanged, this, [this] {
        if (HasSelection())
            FileListBox1Click();
    });
    // Double-clicking a name plays the file, and so does Enter through eventFilter.
    connect(FileListBox1, &QListWidget::itemDoubleClicked, this, [this] { PlaySelected(); });
    connect(BitBtn1, &QPushButton::clicked, this, &TagViewPage::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TagViewPage::BitBtn2Click);
    // Every change of the year text is filtered down to digits by Edit4Change.
    connect(Edit4, &QLineEdit::textChanged, this, &TagViewPage::Edit4Change);
    // activated fires only on a user's pick, not on the programmatic selections made by
    // SelectGenreInCombo.
    connect(ComboBox1, &QComboBox::activated, this, &TagViewPage::ComboBox1Activated);
    // The filter gives the list Enter-to-play and gives Title the double-click copy of the file
    // name.
    FileListBox1->installEventFilter(this);
    Edit1->installEventFilter(this);
}

QWidget* TagViewPage::BuildFileGroup()
{
    auto* group = new QGroupBox(QStringLiteral("MP3 soubory"), this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    FileListBox1 = new QListWidget(group);
    FileListBox1->setObjectName(QStringLiteral("FileListBox1"));
    FileListBox1->setToolTip(QString::fromUtf8("Dvojklikem přehraj..."));
    // The list uses a font at 90% of its default size and is kept at least 190 pixels wide.
    QFont small = FileListBox1->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    FileListBox1->setFont(small);
    FileListBox1->setMinimumWidth(190);
    (new QVBoxLayout(group))->addWidget(FileListBox1);
    return group;
}

QWidget* TagViewPage::BuildTagGroup()
{
    auto* group = new QGroupBox(QStringLiteral("ID3 Tag"), this);
    group->setObjectName(QStringLiteral("GroupBox2"));
    // Each edit accepts as many characters as TagFieldWidth allows for its ID3v1 field.
    Edit1 = MakeEdit(1, TagFieldWidth(tfTitle), group);
    Edit2 = MakeEdit(2, TagFieldWidth(tfArtist), group);
    Edit3 = MakeEdit(3, TagFieldWidth(tfAlbum), group);
    Edit4 = MakeEdit(4, TagFieldWidth(tfYear), group);
    Edit5 = MakeEdit(5, TagFieldWidth(tfComment), group);
    // Title, Artist, Album and Comment are made wide enough to show their full allowed length. The
    // year edit keeps its default width.
    for (QLineEdit* edit : {Edit1, Edit2, Edit3, Edit5})
        edit->setMinimumWidth(EditWidthFor(edit, edit->maxLength()));
    Edit1->setToolTip(QString::fromUtf8("Dvojklikem se zkopíruje\nnázev souboru"));
    ComboBox1 = MakePickList("ComboBox1", group);
    FillGenreCombo(ComboBox1);
    ComboBox2 = MakePickList("ComboBox2", group);
    FillTrackCombo(ComboBox2);
    // The track combo starts on "-", its entry for no track.
    ComboBox2->setCurrentIndex(0);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Title:"), WithMark(Edit1, tfTitle));
    form->addRow(QStringLiteral("Artist:"), WithMark(Edit2, tfArtist));
    form->addRow(QStringLiteral("Album:"), WithMark(Edit3, tfAlbum));
    // The genre and track marks are registered under kShadowGenre and kShadowTrack, alongside the
    // tf field numbers the text edits use.
    form->addRow(QStringLiteral("Genre:"), WithMark(ComboBox1, kShadowGenre));
    form->addRow(QStringLiteral("Year:"), WithMark(Edit4, tfYear));
    form->addRow(QStringLiteral("Track:"), WithMark(ComboBox2, kShadowTrack));
    form->addRow(QStringLiteral("Comment:"), WithMark(Edit5, tfComment));
    Id3v2Label = new QLabel(group);
    Id3v2Label->setObjectName(QStringLiteral("Id3v2Label"));
    Id3v2Label->setTextFormat(Qt::PlainText);
    // The label keeps one line of height while empty, so showing the ID3v2 line does not shift the
    // buttons.
    Id3v2Label->setMinimumHeight(Id3v2Label->fontMetrics().height());

    BitBtn1 = new QPushButton(QString::fromUtf8("&Uložit"), group);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setToolTip(QString::fromUtf8("Uloží tag do souboru"));
    // Both buttons start disabled until a file is selected and loaded.
    BitBtn1->setEnabled(false);
    BitBtn2 = new QPushButton(QStringLiteral("&Odstranit"), group);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setToolTip(QString::fromUtf8("Odstraní tag ze souboru"));
    BitBtn2->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);

    auto* layout = new QVBoxLayout(group);
    layout->addLayout(form);
    layout->addWidget(Id3v2Label);
    layout->addStretch();
    layout->addLayout(buttons);
    return group;
}

// Pairs an editor with a mark label in one row and stores the mark in shadowMarks_ under the field
// number, so that ShowId3v2 can find it. The editor takes the spare width and the mark keeps a
// fixed width.
QWidget* TagViewPage::WithMark(QWidget* editor, int field)
{
    auto* mark = new QLabel(editor->parentWidget());
    mark->setObjectName(QStringLiteral("ShadowMark%1").arg(field));
    mark->setTextFormat(Qt::PlainText);
    mark->setAlignment(Qt::AlignCenter);
    // As wide as the mark whether it shows or not, so a marked file moves nothing.
    mark->setFixedWidth(mark->fontMetrics().horizontalAdvance(QString::fromUtf8(kShadowMark)) + 6);
    mark->setStyleSheet(QStringLiteral("color: #995500; font-weight: bold;"));
    shadowMarks_[static_cast<std::size_t>(field)] = mark;
    auto* row = new QWidget(editor->parentWidget());
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(editor, 1);
    layout->addWidget(mark);
    return row;
}

void TagViewPage::ShowDirectory(const QString& folder, bool reread)
{
    // The same folder is not listed again unless reread is asked for.
    if (!reread && folder == folder_)
        return;
    folder_ = folder;
    // With signals blocked, clearing and refilling the list does not run the selection handler,
    // and no row is left current or selected.
    const QSignalBlocker block(FileListBox1);
    FileListBox1->clear();
    FileListBox1->addItems(Mp3FileNames(folder));
    FileListBox1->setCurrentRow(-1);
}

// Remembers the selected name, re-reads the folder, and selects the same name again if it still
// exists. setCurrentItem also selects the item in a selectable list. TabChanged then loads that
// file, or clears the view if the name is gone.
void TagViewPage::ReloadDirectory(const QString& folder)
{
    const QListWidgetItem* item = SelectedItem();
    const QString chosen = item == nullptr ? QString() : item->text();
    ShowDirectory(folder, true);
    if (!chosen.isEmpty()) {
        const QList<QListWidgetItem*> found = FileListBox1->findItems(chosen, Qt::MatchExactly);
        // Blocked so the reselection does not load the file a first time before TabChanged does.
        const QSignalBlocker block(FileListBox1);
        if (!found.isEmpty())
            FileListBox1->setCurrentItem(found.front());
    }
    TabChanged();
}

QListWidgetItem* TagViewPage::SelectedItem() const
{
    const QList<QListWidgetItem*> items = FileListBox1->selectedItems();
    return items.isEmpty() ? nullptr : items.front();
}

bool TagViewPage::HasSelection() const
{
    return SelectedItem() != nullptr;
}

// Gives the selected name joined to folder_ as an absolute path, or an empty string when nothing
// is selected. Callers treat empty as nothing to do.
QString TagViewPage::SelectedFile() const
{
    const QListWidgetItem* item = SelectedItem();
    return item == nullptr ? QString() : QDir(folder_).absoluteFilePath(item->text());
}

// Returns whether a file is still selected after the folder is shown. Uložit is enabled only then,
// while Odstranit is left as it was.
bool TagViewPage::AfterDirectoryChange(const QString& folder)
{
    ShowDirectory(folder, false);
    BitBtn1->setEnabled(false);
    if (!HasSelection()) {
        BitBtn2->setEnabled(false);
        ClearView();
        return false;
    }
    BitBtn1->setEnabled(true);
    return true;
}

// Reloads the selected file into the page, or clears the view and disables both buttons when there
// is none.
void TagViewPage::TabChanged()
{
    if (HasSelection()) {
        FileListBox1Click();
        return;
    }
    ClearView();
    // With no file chosen there is nothing to write to.
    BitBtn1->setEnabled(false);
    BitBtn2->setEnabled(false);
}

void TagViewPage::ClearView()
{
    ClearId3v2();
    ClearMpegInfo();
    ClearEdits();
    SelectGenreInCombo(ComboBox1, NoGenre);
    // Clearing puts the track combo back on "-", while loading a file starts it with no selection.
    ComboBox2->setCurrentIndex(0);
}

void TagViewPage::ClearMpegInfo()
{
    MpegInfo->Clear();
}

void TagViewPage::ClearEdits()
{
    for (QLineEdit* edit : {Edit1, Edit2, Edit3, Edit4, Edit5})
        edit->clear();
}

// Loads the selected file into info_. If loading fails, the message is shown and the method
// returns before the MPEG group and the fields are touched. The combos are emptied first, so a
// file without a tag shows no genre and no track. ShowId3v2 runs last because its text and marks
// compare against the ID3v1 tag just loaded.
void TagViewPage::FileListBox1Click()
{
    BitBtn1->setEnabled(true);
    busy_.SetActivity(QString());
    ClearId3v2();
    if (ReportFailure(SelectedFile(), info_.LoadFromFile(ToPath(SelectedFile()))))
        return;
    MpegInfo->Fill(info_);
    ClearEdits();
    SelectGenreInCombo(ComboBox1, NoGenre);
    ComboBox2->setCurrentIndex(-1);
    if (info_.Tag.HasTag) {
        BitBtn2->setEnabled(true);
        ShowTag();
    } else {
        busy_.SetActivity(QString::fromUtf8(kNoTagText));
        BitBtn2->setEnabled(false);
    }
    ShowId3v2(SelectedFile());
}

void TagViewPage::ClearId3v2()
{
    Id3v2Label->clear();
    Id3v2Label->setToolTip(QString());
    // Entries are null for fields that never got a mark from WithMark, so they are skipped.
    for (QLabel* mark : shadowMarks_) {
        if (mark != nullptr) {
            mark->clear();
            mark->setToolTip(QString());
        }
    }
}

void TagViewPage::ShowId3v2(const QString& path)
{
    ClearId3v2();
    // hasId3v2_ is what decides whether Uložit uses the combined ID3v1/ID3v2 save.
    hasId3v2_ = false;
    // An ID3v2 tag that cannot be read only goes unmarked: the ID3v1 tag is what the page edits.
    std::error_code error;
    const std::optional<Id3v2Fields> v2 = ReadId3v2(ToPath(path), error);
    if (!v2)
        return;
    hasId3v2_ = true;
    // The wording depends on whether the file also has an ID3v1 tag.
    Id3v2Label->setText(QString::fromUtf8(info_.Tag.HasTag ? "Má i ID3v2 tag (%1)" : "Má jen ID3v2 tag (%1)")
                            .arg(FromUtf8(v2->version)));
    Id3v2Label->setToolTip(QString::fromUtf8("Přehrávače dávají přednost ID3v2 tagu; pole označená %1 v něm "
                                             "mají jinou hodnotu.")
                               .arg(QString::fromUtf8(kShadowMark)));
    // Only the fields ShadowedFields reports as differing get a mark. Its tooltip shows the ID3v2
    // value players would show.
    for (const int field : ShadowedFields(info_.Tag, *v2)) {
        QLabel* mark = shadowMarks_.at(static_cast<std::size_t>(field));
        if (mark == nullptr)
            continue;
        mark->setText(QString::fromUtf8(kShadowMark));
        mark->setToolTip(QString::fromUtf8(kShadowTip).arg(FromUtf8(ShownId3v2Value(*v2, field))));
    }
}

// Tag texts are decoded from CP1250. Each cursor goes to position 0 so long texts show their
// beginning.
void TagViewPage::ShowTag()
{
    const TID3v1Tag& tag = info_.Tag;
    Edit1->setText(FromCp1250(tag.Title));
    Edit2->setText(FromCp1250(tag.Artist));
    Edit3->setText(FromCp1250(tag.Album));
    Edit4->setText(FromCp1250(tag.Year));
    Edit5->setText(FromCp1250(tag.Comment));
    for (QLineEdit* edit : {Edit1, Edit2, Edit3, Edit4, Edit5})
        edit->setCursorPosition(0);
    SelectReloadedGenreAndTrack();
}

// Used both when a file is shown and after a save reloads it, so the combos match what the file
// now holds.
void TagViewPage::SelectReloadedGenreAndTrack()
{
    SelectGenreInCombo(ComboBox1, info_.Tag.Genre);
    SelectTrackInCombo(ComboBox2, info_.Tag.NoTrack, info_.Tag.Track);
}

// Files with an ID3v2 tag are saved with alsoId3v2 through the batch path. All other files take
// the plain ID3v1 save under the write-protection rule.
void TagViewPage::BitBtn1Click()
{
    if (settings_.alsoId3v2 && hasId3v2_) {
        SaveWithId3v2();
        return;
    }
    WithWriteProtectionRule("page0 save", "Prohlížení / Úprava: Uložit",
                            [this](const QString& file) { return SaveTag(file); });
}

void TagViewPage::SaveWithId3v2()
{
    // The batch save of one file: it writes the ID3v2 frames with the ID3v1 record as one
    // journaled change, under the same write-protection rule.
    const QString file = SelectedFile();
    if (file.isEmpty())
        return;
    const BatchTagFields fields = EditedFields();
    BatchReport report;
    {
        BusyScope busyScope(busy_, QString());
        report = SaveBatchTags({{ToPath(file), true}}, fields, info_,
                               WindowRunOptions(settings_, busy_, "Prohlížení / Úprava: Uložit"));
    }
    // A file that was not written keeps the typed values in the fields, as the plain save does.
    if (report.journal) {
        ReportJournalStop(this, platform_, report.journal, 0);
        return;
    }
    // The checks run in order: a journal stop, then a file listed as failed, then an error. The
    // view is reloaded only after a clean save.
    if (!report.failed.empty()) {
        platform_.ShowMessage(this, QString::fromUtf8(kWriteProtected));
        return;
    }
    if (ReportFailure(file, report.error))
        return;
    // The fields show what the tags hold now, and the marks what is still hidden.
    TabChanged();
}

void TagViewPage::BitBtn2Click()
{
    WithWriteProtectionRule("page0 remove", "Prohlížení / Úprava: Odstranit",
                            [this](const QString& file) { return RemoveTag(file); });
}

// Journals the one file, asks the journal whether it may be touched, then runs the work inside
// WithWriteAccess. If the journal cannot begin or cannot prepare, the run is stopped, ended and
// reported, and the work never runs.
void TagViewPage::WithWriteProtectionRule(const char* operation, const char* action,
                                          const std::function<bool(const QString& file)>& work)
{
    const QString file = SelectedFile();
    if (file.isEmpty())
        return;
    const std::filesystem::path path = ToPath(file);
    // A batch of one file: its state is on disk before the write-protection rule touches its mode.
    RunJournal journal(WindowRunOptions(settings_, busy_, action), operation);
    bool touch = true;
    std::error_code journalError = journal.Begin({{path, JournalChange::Tail, {}}});
    if (!journalError)
        journalError = journal.BeforeTouch(0, touch);
    if (journalError) {
        JournalStop stop;
        journal.Stop(stop, journalError);
        journal.End(true, 0, 0);
        ReportJournalStop(this, platform_, stop, 0);
        return;
    }
    // A file whose state cannot be read is not touched: the rule's message says it was not written.
    bool touched = false;
    const WriteAccessResult access = !touch ? WriteAccessResult{}
                                            : WithWriteAccess(path, settings_.changeAttributesAutomatically,
                                                              [&](const std::filesystem::path&) {
                                                                  // work's result counts the file as touched.
                                                                  // RemoveTag returns false when the user declines, so
                                                                  // the journal records no change.
                                                                  touched = work(file);
                                                                  return WriteWorkResult{};
                                                              });
    // A lost "after" line leaves the change undoable: the undo compares the file with both states.
    if (touched)
        journal.AfterTouch(0, path);
    // Ends the journal with one touched file or none, and counts the file as not written when the
    // access rule did not run the work.
    journal.End(!touched, touched ? 1 : 0, access.ran ? 0 : 1);
    if (!access.ran)
        platform_.ShowMessage(this, QString::fromUtf8(kWriteProtected));
}

// Collects the edited values, encoded to CP1250. The genre is NoGenre when the combo shows no
// text, and the track is 0 when the combo text gives no number.
BatchTagFields TagViewPage::EditedFields() const
{
    return {.title = ToCp1250(Edit1->text()),
            .artist = ToCp1250(Edit2->text()),
            .album = ToCp1250(Edit3->text()),
            .year = ToCp1250(Edit4->text()),
            .comment = ToCp1250(Edit5->text()),
            .genre = SelectedGenre(ComboBox1),
            .track = ParseTrackText(ToCp1250(ComboBox2->currentText())).value_or(0)};
}

// Writes the edited fields into info_.Tag and saves them, then reloads the file so the combos and
// marks show what was stored. It returns true even after a reported failure, so the journal treats
// the file as touched.
bool TagViewPage::SaveTag(const QString& file)
{
    BusyScope busyScope(busy_, QString());
    busy_.ProcessMessages();
    TID3v1Tag& tag = info_.Tag;
    ApplyBatchFields(tag, EditedFields());
    busy_.SetProgress(50);
    busy_.ProcessMessages();
    if (ReportFailure(file, tag.SaveToFile(ToPath(file))))
        return true;
    busy_.SetProgress(100);
    busy_.ProcessMessages();
    if (ReportFailure(file, info_.LoadFromFile(ToPath(file))))
        return true;
    SelectReloadedGenreAndTrack();
    BitBtn2->setEnabled(true);
    ShowId3v2(file);
    return true;
}

// Returns false only when the user declines the confirmation. Once removal has run, the edits and
// combos are emptied before the reload.
bool TagViewPage::RemoveTag(const QString& file)
{
    if (settings_.askBeforeDeletingTag &&
        !platform_.Potvrzeni(this, QString::fromUtf8("Opravdu chcete vymazat ID3 tag ?")))
        return false;
    BusyScope busyScope(busy_, QString());
    busy_.ProcessMessages();
    if (ReportFailure(file, info_.Tag.RemoveFromFile(ToPath(file))))
        return true;
    busy_.SetProgress(50);
    busy_.ProcessMessages();
    ClearEdits();
    ComboBox1->setCurrentIndex(-1);
    ComboBox2->setCurrentIndex(-1);
    BitBtn2->setEnabled(false);
    if (ReportFailure(file, info_.LoadFromFile(ToPath(file))))
        return true;
    busy_.SetProgress(100);
    busy_.ProcessMessages();
    // Removing the tag changes the file, so only the size in the MPEG group is refreshed.
    MpegInfo->ShowFileSize(info_.FileSize);
    ShowId3v2(file);
    busyScope.End();
    // The "no tag" activity text is set after the busy scope has ended.
    busy_.SetActivity(QString::fromUtf8(kNoTagText));
    busy_.ProcessMessages();
    return true;
}

void TagViewPage::Edit1DblClick()
{
    const QListWidgetItem* item = SelectedItem();
    if (item != nullptr)
        Edit1->setText(item->text().chopped(std::min<qsizetype>(4, item->text().size())));
}

void TagViewPage::PlaySelected()
{
    const QString file = SelectedFile();
    if (!file.isEmpty())
        platform_.OpenWithAssociatedApp(file);
}

void TagViewPage::Edit4Change()
{
    const QString text = Edit4->text();
    const QString digits = FromUtf8(YearDigits(text.toStdString()));
    // setText fires textChanged again. The second call finds the text already equal to its digits
    // and stops there.
    if (digits != text)
        Edit4->setText(digits);
}

void TagViewPage::ComboBox1Activated()
{
    // Activating the combo while it shows no text selects Blues.
    if (ComboBox1->currentText().isEmpty())
        SelectGenreInCombo(ComboBox1, GenreNumberOf("Blues"));
}

// Returns true after showing the file name with the error message, so callers can return at once.
// Returns false when there is no error.
bool TagViewPage::ReportFailure(const QString& what, const std::error_code& error)
{
    if (!error)
        return false;
    platform_.ShowMessage(this, QFileInfo(what).fileName() + QStringLiteral(": ") +
                                    QString::fromLocal8Bit(error.message()));
    return true;
}

bool TagViewPage::eventFilter(QObject* watched, QEvent* event)
{
    // The double-click on Title is consumed here, so the edit does not also select a word.
    if (watched == Edit1 && event->type() == QEvent::MouseButtonDblClick) {
        Edit1DblClick();
        return true;
    }
    if (watched == FileListBox1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Return and Enter on the list play the selected file. All other keys and events go
        // through the normal handling.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            PlaySelected();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace korvan::ui
