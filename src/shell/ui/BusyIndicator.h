#pragma once
// The busy-state convention of every long operation: the LED turns red, the percent bar starts at 0
// with its text shown, the activity line (status panel 1) names the step, pending window messages are
// processed after each file; at the end the LED turns green, the bar goes back to 0, its text hides
// and the activity line is cleared, before the outcome is shown. The main window implements it;
// pages receive an IBusyIndicator&.

#include <QString>

namespace korvan::ui {

class IBusyIndicator {
public:
    virtual ~IBusyIndicator() = default;
    virtual void BeginBusy(const QString& activity) = 0;
    // 0..102; positions outside that range are ignored.
    virtual void SetProgress(int position) = 0;
    virtual void SetActivity(const QString& activity) = 0;
    virtual void EndBusy() = 0;
    // QCoreApplication::processEvents() at the points where the work lets the window breathe.
    virtual void ProcessMessages() = 0;
};

// Ends the busy state on every path out of a handler.
class BusyScope {
public:
    BusyScope(IBusyIndicator& busy, const QString& activity) : busy_(busy) { busy_.BeginBusy(activity); }
    ~BusyScope() { End(); }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
    // Ends it early, before the outcome's message box.
    void End()
    {
        if (active_) {
            active_ = false;
            busy_.EndBusy();
        }
    }

private:
    IBusyIndicator& busy_;
    bool active_ = true;
};

} // namespace korvan::ui
