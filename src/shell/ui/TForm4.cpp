/*
 * Builds the history dialog: a read-only plain text box holding the fixed release notes, filling
 * the whole window without margins.
 */
#include "shell/ui/TForm4.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace korvan::ui {

namespace {
// Kept as UTF-8 bytes and decoded with fromUtf8 when shown, so the accented letters survive.
const char* const kReleaseNotes =
    "Korvan 2.0\n"
    "\n"
    "2.0.0\n"
    "- Nová verze pro Linux a další systémy s Qt 6.\n"
    "- Nastavení se ukládá do souboru Dulok/Korvan2.conf v adresáři s nastavením uživatele.\n"
    "- Klávesa F12 mění aktuální adresář, kdykoli je okno programu aktivní.\n"
    "- Zachovávají se přesná přístupová práva souborů chráněných proti zápisu.\n"
    "- Nápověda se otevírá v internetovém prohlížeči.\n"
    "- Doprovodný program korvan2-cli pro skripty: informace, tagy, kontrolní součty, katalog.\n"
    "\n"
    "Úprava ID3 tagů jednoho i mnoha souborů, přejmenování souborů podle tagů a naopak,\n"
    "hledání duplicit, hledání podle vlastností a tagů, playlisty a katalog disků.\n";
} // namespace

TForm4::TForm4(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("Historie..."));
    auto* memo = new QPlainTextEdit(this);
    memo->setObjectName(QStringLiteral("Memo1"));
    memo->setReadOnly(true);
    // Always shown, so the text width stays the same whether or not the notes fit the window
    // height.
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setPlainText(QString::fromUtf8(kReleaseNotes));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(memo);
    // Only the starting size. The window stays resizable and the text box follows it through the
    // layout.
    resize(520, 360);
    // Escape in the text box reaches the dialog and rejects it.
}

} // namespace korvan::ui
