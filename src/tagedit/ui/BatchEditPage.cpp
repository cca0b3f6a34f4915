#include "tagedit/ui/BatchEditPage.h"
#include "tagedit/ui/TagFieldWidgets.h"

#include "formats/ID3Tags.h"
#include "shell/ui/BusyIndicator.h"
#include "shell/ui/FileHelpers.h"
#include "shell/ui/Platform.h"
#include "shell/ui/QtText.h"
#include "shell/ui/TForm5.h"
#include "tagedit/BatchTags.h"
#include "tagedit/TagInput.h"
#include "tagedit/WriteAccess.h"
#include "tagedit/ui/FileCheckList.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace korvan::ui {

namespace {
const char* const kFieldCaptions[7] = {"Title:", "Artist:", "Album:", "Genre:", "Year:", "Track:", "Comment:"};

QComboBox* MakeEditableCombo(const char* name, QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    return combo;
}

QPushButton* MakeButton(const char* caption, int number, const char* hint, QWidget* parent)
{
    auto* button = new QPushButton(QString::fromUtf8(caption), parent);
    button->setObjectName(QStringLiteral("BitBtn%1").arg(number));
    if (hint != nullptr)
        button->setToolTip(QString::fromUtf8(hint));
    button->setEnabled(false);
    return button;
}

// The combo can only offer list names, so a typed name the list does not know stores 255.
int GenreOfText(const QComboBox* combo)
{
    return ParseGenreText(ToCp1250(combo->currentText().trimmed())).value_or(NoGenre);
}

// The validator lets through only what ParseTrackText takes.
int TrackOfText(const QComboBox* combo)
{
    return ParseTrackText(ToCp1250(combo->currentText().trimmed())).value_or(0);
}
} // namespace

BatchEditPage::BatchEditPage(IPlatform& platform, IBusyIndicator& busy, TAudioInfo& workingInfo,
                               const TForm5& settings, FileCheckList& list, QWidget* parent)
    : QWidget(parent), platform_(platform), busy_(busy), info_(workingInfo), settings_(settings), list_(list)
{
    setObjectName(QStringLiteral("BatchEditPage"));
    auto* right = new QVBoxLayout;
    right->addWidget(BuildFieldGroup());
    right->addStretch();
    right->addWidget(BuildButtons());
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(&list_, 1);
    layout->addLayout(right, 1);

    connect(&list_, &FileCheckList::ChecksChanged, this, &BatchEditPage::ListChecksChanged);
    connect(&list_, &FileCheckList::NoneChecked, this, &BatchEditPage::ListNoneChecked);
    connect(Edit9, &QLineEdit::textChanged, this, &BatchEditPage::Edit9Change);
    connect(BitBtn3, &QPushButton::clicked, this, &BatchEditPage::BitBtn3Click);
    connect(BitBtn7, &QPushButton::clicked, this, &BatchEditPage::BitBtn7Click);
    connect(BitBtn31, &QPushButton::clicked, this, [this] {
        if (openPlaylist_)
            openPlaylist_();
    });
}

QWidget* BatchEditPage::BuildFieldGroup()
{
    auto* group = new QGroupBox(this);
    group->setObjectName(QStringLiteral("GroupBox5"));
    Edit6 = MakeEdit(6, 30, group);
    Edit7 = MakeEdit(7, 30, group);
    Edit8 = MakeEdit(8, 30, group);
    ComboBox3 = MakeEditableCombo("ComboBox3", group);
    FillGenreCombo(ComboBox3);
    Edit9 = MakeEdit(9, 4, group);
    ComboBox4 = MakeEditableCombo("ComboBox4", group);
    FillTrackCombo(ComboBox4);
    ComboBox4->setCurrentIndex(-1);
    // A track is "-", empty, or a number a tag can hold.
    ComboBox4->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("-|[0-9]{0,2}|1[0-9][0-9]|2[0-4][0-9]|25[0-5]")), ComboBox4));
    Edit10 = MakeEdit(10, 30, group);
    QWidget* editors[7] = {Edit6, Edit7, Edit8, ComboBox3, Edit9, ComboBox4, Edit10};

    auto* grid = new QGridLayout(group);
    for (int i = 0; i < 7; ++i) {
        CheckBox[i] = new QCheckBox(QString::fromLatin1(kFieldCaptions[i]), group);
        CheckBox[i]->setObjectName(QStringLiteral("CheckBox%1").arg(i + 1));
        Editor[i] = editors[i];
        Editor[i]->setEnabled(false);
        grid->addWidget(CheckBox[i], i, 0);
        grid->addWidget(Editor[i], i, 1);
        connect(CheckBox[i], &QCheckBox::clicked, this, [this, i] { FieldTicked(i); });
    }
    return group;
}

QWidget* BatchEditPage::BuildButtons()
{
    auto* box = new QWidget(this);
    BitBtn3 = MakeButton("&Uložit", 3, "Uloží tagy do všech\nvybraných souborů", box);
    BitBtn7 = MakeButton("O&dstranit", 7, "Odstraní tagy ze všech\nvybraných souborů", box);
    BitBtn31 = MakeButton("&Playlist", 31, nullptr, box);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(BitBtn3);
    layout->addWidget(BitBtn7);
    layout->addWidget(BitBtn31);
    return box;
}

void BatchEditPage::FieldTicked(int field)
{
    Editor[field]->setEnabled(CheckBox[field]->isChecked());
    UpdateBatchEditButtons();
}

void BatchEditPage::UpdateBatchEditButtons()
{
    const int count = CountMp3Files().count;
    bool anyField = false;
    for (const QCheckBox* box : CheckBox)
        anyField = anyField || box->isChecked();
    BitBtn3->setEnabled(anyField && count > 0 && list_.AnyFileChecked());
    BitBtn31->setEnabled(count >= 1);
}

void BatchEditPage::FileListsRefreshed()
{
    const bool any = list_.Count() > 0;
    BitBtn7->setEnabled(any);
    BitBtn31->setEnabled(any);
}

void BatchEditPage::ListChecksChanged()
{
    UpdateBatchEditButtons();
    BitBtn7->setEnabled(list_.AnyFileChecked());
}

void BatchEditPage::ListNoneChecked()
{
    BitBtn3->setEnabled(false);
    BitBtn7->setEnabled(false);
}

void BatchEditPage::Edit9Change()
{
    const QString text = Edit9->text();
    const QString digits = FromUtf8(YearDigits(text.toStdString()));
    if (digits != text)
        Edit9->setText(digits);
}

template <typename Run>
void BatchEditPage::RunBatch(const QString& activity, Run run)
{
    std::vector<BatchFile> files;
    for (int row = 0; row < list_.Count(); ++row)
        files.push_back({ToPath(PathInCurrentDirectory(list_.ItemText(row))), list_.ItemChecked(row)});
    BatchRunOptions options;
    options.changeAttributes = settings_.ChangeAttributesAutomatically();
    options.progress.setPosition = [this](int position) { busy_.SetProgress(position); };
    options.progress.processEvents = [this] { busy_.ProcessMessages(); };

    BusyScope busyScope(busy_, activity);
    const BatchReport report = run(files, options);
    busy_.SetProgress(100);
    busyScope.End();
    if (report.Stopped())
        platform_.ShowMessage(this, FromUtf8(BatchErrorText(report)));
    if (!report.failed.empty()) {
        busy_.SetActivity(QString::fromUtf8(kWriteErrorActivity));
        platform_.ShowMessage(this, FromUtf8(ReportWriteErrorsText(static_cast<int>(report.failed.size()))));
        busy_.SetActivity(QString());
    }
}

void BatchEditPage::BitBtn3Click()
{
    BatchTagFields fields;
    if (CheckBox[0]->isChecked())
        fields.title = ToCp1250(Edit6->text());
    if (CheckBox[1]->isChecked())
        fields.artist = ToCp1250(Edit7->text());
    if (CheckBox[2]->isChecked())
        fields.album = ToCp1250(Edit8->text());
    if (CheckBox[3]->isChecked())
        fields.genre = GenreOfText(ComboBox3);
    if (CheckBox[4]->isChecked())
        fields.year = ToCp1250(Edit9->text());
    if (CheckBox[5]->isChecked())
        fields.track = TrackOfText(ComboBox4);
    if (CheckBox[6]->isChecked())
        fields.comment = ToCp1250(Edit10->text());
    RunBatch(QStringLiteral("Zapisuji..."), [&](const std::vector<BatchFile>& files, const BatchRunOptions& options) {
        return SaveBatchTags(files, fields, info_, options);
    });
}

void BatchEditPage::BitBtn7Click()
{
    if (!platform_.Potvrzeni(this, QStringLiteral("Opravdu smazat ID3 tagy ?")))
        return;
    RunBatch(QString::fromUtf8("Odstraňuji tagy..."),
             [](const std::vector<BatchFile>& files, const BatchRunOptions& options) {
                 return RemoveBatchTags(files, options);
             });
}

} // namespace korvan::ui
