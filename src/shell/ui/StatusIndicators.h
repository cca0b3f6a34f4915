#pragma once
// The two status-bar indicators of the busy-state convention: the round busy LED and the percent
// bar that runs from 0 to 102.

#include <QProgressBar>
#include <QWidget>

namespace korvan::ui {

class Led : public QWidget {
    Q_OBJECT
public:
    explicit Led(QWidget* parent = nullptr);
    void SetBusy(bool busy);
    bool IsBusy() const { return busy_; }
    QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool busy_ = false;
};

class PercentBar : public QProgressBar {
    Q_OBJECT
public:
    explicit PercentBar(QWidget* parent = nullptr);
    // Positions outside 0..102 are ignored: the bar keeps the one it has.
    void SetPosition(int position);
    // Shown, the text stays empty until the work sets its first position: a walk that cannot know
    // its end shows no "0%" for its whole length.
    void ShowText(bool shown);

private:
    void ShowPercent(bool shown);
};

} // namespace korvan::ui
