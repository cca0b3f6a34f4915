#pragma once
// The find-file animation of the searching windows (Animate1): a magnifying glass circling over a
// sheet while a walk runs. It draws itself, so it needs no video file; idle it shows the still
// picture, or nothing at all when the window hides it.

#include <QWidget>

class QTimer;

namespace korvan::ui {

class FindAnimation : public QWidget {
    Q_OBJECT
public:
    explicit FindAnimation(QWidget* parent = nullptr);

    void Play();
    // Stops on the still picture.
    void Stop();
    bool IsPlaying() const;

    QSize sizeHint() const override { return {48, 48}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer* timer_ = nullptr;
    int frame_ = 0;
};

} // namespace korvan::ui
