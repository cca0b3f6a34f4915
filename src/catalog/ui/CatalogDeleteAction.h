#pragma once
// "&Smazat" of the catalog tab (BitBtn25): the records of the marked rows leave the catalog file
// after a Yes to the question, and the catalog is loaded again.

#include "catalog/CatalogDelete.h"

namespace korvan::ui {

class IBusyIndicator;
class IPlatform;
class CatalogPage;

// The message when the file changed on disk since it was loaded: the marks referred to the old
// file, so the catalog is loaded anew and the user marks again.
inline constexpr const char* kCatalogChangedMessage =
    "Katalog byl mezitím změněn jiným programem a byl znovu načten.\rOznačte prosím položky ke smazání "
    "znovu.";

// The whole run of BitBtn25Click after the page's own part.
void DeleteMarkedRecords(CatalogPage& page, IPlatform& platform, IBusyIndicator& busy);

} // namespace korvan::ui
