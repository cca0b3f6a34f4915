#include "catalog/CatalogUpdate.h"

namespace korvan {

std::string_view CatalogUpdateClassName(CatalogUpdateClass kind)
{
    switch (kind) {
    case CatalogUpdateClass::Kept:
        return "kept";
    case CatalogUpdateClass::Removed:
        return "removed";
    case CatalogUpdateClass::Added:
        return "added";
    case CatalogUpdateClass::Moved:
        return "moved";
    case CatalogUpdateClass::TagEdited:
        return "tag edited";
    case CatalogUpdateClass::ContentChanged:
        return "content changed";
    case CatalogUpdateClass::CannotTell:
        return "cannot tell";
    }
    return {};
}

std::string_view CatalogUpdateClassText(CatalogUpdateClass kind)
{
    switch (kind) {
    case CatalogUpdateClass::Kept:
        return "beze změny";
    case CatalogUpdateClass::Removed:
        return "odstraněn";
    case CatalogUpdateClass::Added:
        return "přidán";
    case CatalogUpdateClass::Moved:
        return "přesunut";
    case CatalogUpdateClass::TagEdited:
        return "upraven tag";
    case CatalogUpdateClass::ContentChanged:
        return "změněn obsah";
    case CatalogUpdateClass::CannotTell:
        return "nelze určit";
    }
    return {};
}

std::string_view CatalogUpdateReasonName(CatalogUpdateReason)
{
    return {};
}
std::string_view CatalogUpdateReasonText(CatalogUpdateReason)
{
    return {};
}
std::string CatalogUpdateDetail(const CatalogUpdateRow&, bool)
{
    return {};
}
bool CatalogUpdateReport::HasChanges() const
{
    return false;
}
bool CatalogUpdateReport::MostRemoved() const
{
    return false;
}
std::string CatalogUpdateScanMessage(const CatalogUpdateScan&, bool)
{
    return {};
}
std::string CatalogUpdateMostRemovedText(const CatalogUpdateReport&, bool)
{
    return {};
}
CatalogUpdateScan ScanForCatalogUpdate(const std::filesystem::path&, const CatalogUpdateOptions&)
{
    return {};
}
CatalogUpdateReport ClassifyCatalogUpdate(const CatalogTable&, std::string_view, std::string_view,
                                          std::span<const FoundLine>,
                                          const std::function<std::optional<uint32_t>(const FoundFile&)>&)
{
    return {};
}
std::optional<bool> AudioMatchesRecord(const CatalogRecord&, uint32_t, CatalogUpdateReason&)
{
    return {};
}
std::error_code AudioCrcRegister(const std::filesystem::path&, uint32_t&)
{
    return {};
}
CatalogEdit CatalogUpdateEdit(std::string_view, const CatalogUpdateReport&)
{
    return {};
}
CatalogDeleteResult ApplyCatalogUpdate(const CatalogUpdateReport&, const CatalogDeleteJournal&)
{
    return {};
}

} // namespace korvan
