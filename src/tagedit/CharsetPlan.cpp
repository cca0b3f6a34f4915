#include "tagedit/CharsetPlan.h"

namespace korvan {

bool CharsetEntry::Changes() const
{
    return false;
}

CharsetPlan PlanCharset(const std::vector<BatchFile>&, const CharsetOptions& options, TAudioInfo&,
                        const BatchRunOptions&)
{
    return {options, {}};
}

void ChooseCharset(CharsetEntry&, std::optional<Charset>) {}

std::vector<PreviewRow> CharsetPreviewRows(const CharsetPlan&)
{
    return {};
}

BatchReport CarryOutCharset(CharsetPlan&, TAudioInfo&, const BatchRunOptions&)
{
    return {};
}

} // namespace korvan
