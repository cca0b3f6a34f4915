#pragma once
// The one place where a test makes a system operation fail as a failing medium would (a full disk,
// an I/O error, a lost lock), so that every failure point of a write can be shown to lose nothing.
// Production code never installs anything: without an installed hook every call answers "no fault".
// The hooks themselves live with the tests (tests/support/FailingSystem.h).

#include <cstddef>
#include <system_error>

namespace korvan {

enum class FaultPoint {
    Check,  // the writability checks (CheckWritableFile, CheckWritableFolder)
    Create, // a replacing file's temporary file
    Lock,   // FileLock
    Read,   // ReadFully, so every read of a file
    Write,  // a replacing file's bytes
    Flush,  // a replacing file's fsync and close
    Rename, // a replacing file renamed over its target
};

class FaultHook {
public:
    virtual ~FaultHook() = default;
    // Asked before the operation. bytes, where given, is what the call is about to transfer; the
    // hook may lower it to let only that many through before the returned error.
    virtual std::error_code Before(FaultPoint point, std::size_t* bytes) = 0;
};

// Installs hook (nullptr removes it); returns the one it replaces. Not for production code.
FaultHook* InstallFaultHook(FaultHook* hook);

// What the installed hook says about point; no error without a hook.
std::error_code InjectedFault(FaultPoint point, std::size_t* bytes = nullptr);

} // namespace korvan
