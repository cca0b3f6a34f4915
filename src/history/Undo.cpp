#include "history/Undo.h"

// Placeholder bodies: nothing is listed or undone yet.

namespace korvan {

std::string_view BatchStateCode(BatchState state)
{
    switch (state) {
    case BatchState::Done:
        return "done";
    case BatchState::Stopped:
        return "stopped";
    case BatchState::Open:
        return "open";
    case BatchState::Undone:
        return "undone";
    case BatchState::PartlyUndone:
        return "partly undone";
    case BatchState::Damaged:
        return "damaged";
    }
    return {};
}

std::string_view UndoVerdictCode(UndoVerdict verdict)
{
    switch (verdict) {
    case UndoVerdict::Restore:
        return "restore";
    case UndoVerdict::Unchanged:
        return "unchanged";
    case UndoVerdict::ChangedSince:
        return "changed since";
    case UndoVerdict::Missing:
        return "missing";
    case UndoVerdict::NameTaken:
        return "name taken";
    }
    return {};
}

std::vector<BatchSummary> ListBatches(const std::filesystem::path&)
{
    return {};
}

UndoPlan PlanUndo(const JournalBatchRecord& batch)
{
    return UndoPlan{batch, {}};
}

UndoReport CarryOutUndo(const UndoPlan&, const UndoOptions&)
{
    return {};
}

} // namespace korvan
