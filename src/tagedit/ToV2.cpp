#include "tagedit/ToV2.h"

namespace korvan {

Id3v2TextEdit Id3v2EditOf(const TID3v1Tag&, const std::vector<int>&)
{
    return {};
}

ToV2Plan PlanToV2(const std::vector<BatchFile>&, const ToV2Options& options)
{
    return {options, {}};
}

std::vector<PreviewRow> ToV2PreviewRows(const ToV2Plan&)
{
    return {};
}

BatchReport CarryOutToV2(ToV2Plan&, const BatchRunOptions&)
{
    return {};
}

} // namespace korvan
