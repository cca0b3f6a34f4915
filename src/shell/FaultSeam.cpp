/*
 * Holds the single process-wide fault hook in an atomic pointer. InjectedFault asks that hook and
 * reports no error when none is installed.
 */
#include "shell/FaultSeam.h"

#include <atomic>

namespace korvan {

namespace {
std::atomic<FaultHook*> installed{nullptr};
} // namespace

FaultHook* InstallFaultHook(FaultHook* hook)
{
    return installed.exchange(hook);
}

std::error_code InjectedFault(FaultPoint point, std::size_t* bytes)
{
    FaultHook* hook = installed.load(std::memory_order_relaxed);
    return hook == nullptr ? std::error_code{} : hook->Before(point, bytes);
}

} // namespace korvan
