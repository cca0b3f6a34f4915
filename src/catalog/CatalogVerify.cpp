#include "catalog/CatalogVerify.h"

namespace korvan {

std::string_view CatalogVerifyProblemName(CatalogVerifyProblem problem)
{
    switch (problem) {
    case CatalogVerifyProblem::Missing:
        return "missing";
    case CatalogVerifyProblem::Unreadable:
        return "unreadable";
    case CatalogVerifyProblem::ChecksumDiffers:
        return "checksum differs";
    case CatalogVerifyProblem::NoChecksum:
        return "no checksum";
    }
    return {};
}

std::string_view CatalogVerifyProblemText(CatalogVerifyProblem problem)
{
    switch (problem) {
    case CatalogVerifyProblem::Missing:
        return "chybí";
    case CatalogVerifyProblem::Unreadable:
        return "nelze přečíst";
    case CatalogVerifyProblem::ChecksumDiffers:
        return "jiný kontrolní součet";
    case CatalogVerifyProblem::NoChecksum:
        return "bez kontrolního součtu";
    }
    return {};
}

bool CatalogVerifyResult::AnyDiffer() const
{
    for (const CatalogVerifyRow& row : rows)
        if (row.problem != CatalogVerifyProblem::NoChecksum)
            return true;
    return false;
}

CatalogVerifyResult VerifyCatalogDisk(const std::filesystem::path&, const CatalogVerifyOptions&)
{
    return {};
}

std::string CatalogVerifyMessage(const CatalogVerifyResult&, bool)
{
    return {};
}

} // namespace korvan
