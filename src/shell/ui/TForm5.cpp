#include "shell/ui/TForm5.h"

#include "shell/ui/Settings.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace korvan::ui {

namespace {
constexpr int kHelpContext = 13;

const char* const kCaptions[5] = {
    "Dotazovat se před smazáním jednotlivých tagů",
    "Pokusit se automaticky změnit atributy u souborů chráněných proti zápisu",
    "Pamatovat si naposledy navštívený adresář",
    "Zobrazovat bublinkovou nápovědu",
    "Vždy zobrazovat nejprve náhled (pouze u funkcí s náhledem)",
};
} // namespace

TForm5::TForm5(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form5"));
    setWindowTitle(QString::fromUtf8("Nastavení"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setWindowModality(Qt::ApplicationModal);

    auto* settingsGroup = new QGroupBox(this);
    auto* settingsLayout = new QVBoxLayout(settingsGroup);
    for (int i = 0; i < 5; ++i) {
        CheckBox[i] = new QCheckBox(QString::fromUtf8(kCaptions[i]), settingsGroup);
        CheckBox[i]->setObjectName(QStringLiteral("CheckBox%1").arg(i + 1));
        settingsLayout->addWidget(CheckBox[i]);
    }
    auto* eraseGroup = new QGroupBox(this);
    Button1 = new QPushButton(QString::fromUtf8("Odstranit z registrů všechny údaje uložené Korvanem"),
                              eraseGroup);
    Button1->setObjectName(QStringLiteral("Button1"));
    (new QVBoxLayout(eraseGroup))->addWidget(Button1);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OKBtn"));
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(QString::fromUtf8("Zrušit"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("CancelBtn"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(settingsGroup);
    layout->addWidget(eraseGroup);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(Button1, &QPushButton::clicked, this, &TForm5::Button1Click);
    connect(this, &QDialog::finished, this, &TForm5::Closed);
    connect(new QShortcut(QKeySequence::HelpContents, this), &QShortcut::activated, this,
            [this] { emit HelpRequested(kHelpContext); });
    ApplySettingsString(kDefaultSettingsString);
    before_ = kDefaultSettingsString;
}

QString TForm5::BuildSettingsString() const
{
    QString s;
    for (const QCheckBox* box : CheckBox)
        s += box->isChecked() ? QLatin1Char('1') : QLatin1Char('0');
    return s;
}

void TForm5::ApplySettingsString(const QString& settings)
{
    for (int i = 0; i < 5; ++i)
        CheckBox[i]->setChecked(SettingTicked(settings, i + 1));
}

bool TForm5::AskBeforeDeletingTag() const { return CheckBox[0]->isChecked(); }
bool TForm5::ChangeAttributesAutomatically() const { return CheckBox[1]->isChecked(); }
bool TForm5::RememberDirectory() const { return CheckBox[2]->isChecked(); }
bool TForm5::ShowHints() const { return CheckBox[3]->isChecked(); }
bool TForm5::PreviewFirst() const { return CheckBox[4]->isChecked(); }

void TForm5::OpenSettings()
{
    before_ = BuildSettingsString();
    open();
}

void TForm5::Button1Click()
{
    EraseSettings();
    reject();
}

void TForm5::Closed(int result)
{
    if (result != QDialog::Accepted)
        ApplySettingsString(before_);
}

} // namespace korvan::ui
