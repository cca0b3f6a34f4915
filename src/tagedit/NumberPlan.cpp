#include "tagedit/NumberPlan.h"

namespace korvan {

int NumbersLeft(int start)
{
    return start < 1 || start > kLastTrack ? 0 : kLastTrack - start + 1;
}

NumberPlan PlanNumbering(const std::vector<BatchFile>&, const NumberOptions& options, TAudioInfo&,
                         const BatchRunOptions&)
{
    return {options, {}, {}};
}

std::vector<PreviewRow> NumberPreviewRows(const NumberPlan&)
{
    return {};
}

BatchReport CarryOutNumbering(NumberPlan&, TAudioInfo&, const BatchRunOptions&)
{
    return {};
}

} // namespace korvan
