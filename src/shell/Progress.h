#pragma once
// What a long computation tells the window or the terminal, so that the core stays free of any
// user interface.

#include <functional>

namespace korvan {

// Either member may be empty. Positions are those of the percent bar (0..102); a position beyond
// its range is passed on as it is and the bar ignores it.
struct ProgressHooks {
    std::function<void()> processEvents;
    std::function<void(int position)> setPosition;

    void ProcessEvents() const
    {
        if (processEvents)
            processEvents();
    }
    void SetPosition(int position) const
    {
        if (setPosition)
            setPosition(position);
    }
    // After one item of a list: the new position first, then the window handles pending messages.
    void Step(int position) const
    {
        SetPosition(position);
        ProcessEvents();
    }
};

} // namespace korvan
