/*
 * Fills and reads the genre and track combo boxes. Each item carries its number as item data, so
 * selecting and reading go by that data and not by row position.
 */
#include "tagedit/ui/TagCombos.h"

#include "formats/ID3Tags.h"
#include "shell/ui/QtText.h"

#include <QComboBox>

#include <algorithm>
#include <vector>

namespace korvan::ui {

void FillGenreCombo(QComboBox* combo)
{
    std::vector<GenreEntry> genres = GenreList();
    // Genres are ordered by CP1250-decoded name, ignoring case. stable_sort keeps GenreList's
    // order for names that compare equal.
    std::stable_sort(genres.begin(), genres.end(), [](const GenreEntry& a, const GenreEntry& b) {
        return FromCp1250(a.name).compare(FromCp1250(b.name), Qt::CaseInsensitive) < 0;
    });
    combo->clear();
    for (const GenreEntry& genre : genres)
        combo->addItem(FromCp1250(genre.name), genre.number);
    // After filling, no genre is selected and the combo shows no text.
    combo->setCurrentIndex(-1);
}

void FillTrackCombo(QComboBox* combo)
{
    combo->clear();
    combo->addItem(QStringLiteral("-"), 0);
    for (int n = 1; n <= 30; ++n)
        combo->addItem(QString::number(n), n);
    combo->setMaxVisibleItems(15);
}

void SelectGenreInCombo(QComboBox* combo, int number)
{
    // findData returns -1 for a number no entry carries, which clears the selection.
    combo->setCurrentIndex(combo->findData(number));
}

void SelectTrackInCombo(QComboBox* combo, bool noTrack, int track)
{
    combo->setCurrentIndex(noTrack ? 0 : combo->findData(track));
}

int SelectedGenre(const QComboBox* combo)
{
    // With no text or no current row, the combo is read as NoGenre rather than reading item data.
    if (combo->currentText().isEmpty() || combo->currentIndex() < 0)
        return NoGenre;
    return combo->currentData().toInt();
}

} // namespace korvan::ui
