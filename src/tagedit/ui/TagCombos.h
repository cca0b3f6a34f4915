#pragma once
// The genre and track drop-down lists of the tag pages.

class QComboBox;

namespace korvan::ui {

// GenreList sorted by name, each entry carrying its number as item data.
void FillGenreCombo(QComboBox* combo);
// TrackNumberList: "-", "1" ... "30" carrying 0 ... 30, in that order.
void FillTrackCombo(QComboBox* combo);
// The first entry carrying the number, or no selection (no text) when none does.
void SelectGenreInCombo(QComboBox* combo, int number);
// "-" for no track, else the entry of the number, or no selection above 30.
void SelectTrackInCombo(QComboBox* combo, bool noTrack, int track);
// The number carried by the selected entry, or 255 when the list shows no text.
int SelectedGenre(const QComboBox* combo);

} // namespace korvan::ui
