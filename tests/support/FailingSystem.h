#pragma once
// Makes one system operation fail while it lives, as a failing medium would: at a point (an I/O
// error by default), or the writes of a replacing file once a number of bytes is through (a full
// disk, as MemoryStream::FailWritesAfter). Works through FaultSeam; one at a time.

#include "shell/FaultSeam.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <system_error>

namespace korvan::test {

class FailingSystem final : public FaultHook {
public:
    struct Faults {
        std::optional<FaultPoint> failAt;
        std::error_code error = std::make_error_code(std::errc::io_error);
        int64_t failWritesAfter = -1; // bytes written before ENOSPC; -1 for no limit
    };

    explicit FailingSystem(const Faults& faults) : faults_(faults), previous_(InstallFaultHook(this)) {}
    ~FailingSystem() override { InstallFaultHook(previous_); }
    FailingSystem(const FailingSystem&) = delete;
    FailingSystem& operator=(const FailingSystem&) = delete;

    std::error_code Before(FaultPoint point, std::size_t* bytes) override
    {
        if (faults_.failAt == point)
            return faults_.error;
        if (point != FaultPoint::Write || bytes == nullptr || faults_.failWritesAfter < 0)
            return {};
        const auto allowed =
            static_cast<std::size_t>(std::max<int64_t>(0, faults_.failWritesAfter - written_));
        if (*bytes <= allowed) {
            written_ += static_cast<int64_t>(*bytes);
            return {};
        }
        *bytes = allowed;
        written_ += static_cast<int64_t>(allowed);
        return std::make_error_code(std::errc::no_space_on_device);
    }

private:
    Faults faults_;
    FaultHook* previous_;
    int64_t written_ = 0;
};

} // namespace korvan::test
