#pragma once
// The application's hints (tool tips): pale yellow, shown after 1.5 s, hidden after 4.5 s, and
// switched on or off as a whole by the settings.

#include <QObject>

namespace korvan::ui {

class HintSwitch : public QObject {
    Q_OBJECT
public:
    explicit HintSwitch(QObject* parent = nullptr);
    void SetEnabled(bool enabled) { enabled_ = enabled; }
    bool IsEnabled() const { return enabled_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool enabled_ = true;
};

} // namespace korvan::ui
