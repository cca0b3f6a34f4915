/*
 * Each timer tick advances a frame counter and asks for a repaint, and paintEvent draws the whole
 * picture from that counter alone. Stop therefore only has to halt the timer and reset the counter
 * to show the still picture.
 */
#include "shell/ui/FindAnimation.h"

#include <QPainter>
#include <QTimer>

#include <cmath>
#include <numbers>

namespace korvan::ui {

namespace {
// One full circle of the glass takes 16 frames of 80 ms each, which is 1.28 s.
constexpr int kFrames = 16;
constexpr int kFrameMs = 80;
} // namespace

FindAnimation::FindAnimation(QWidget* parent) : QWidget(parent), timer_(new QTimer(this))
{
    setObjectName(QStringLiteral("Animate1"));
    setFixedSize(sizeHint());
    timer_->setInterval(kFrameMs);
    connect(timer_, &QTimer::timeout, this, [this] {
        // The counter wraps from 15 back to 0, so the angle repeats without drift.
        frame_ = (frame_ + 1) % kFrames;
        update();
    });
}

void FindAnimation::Play()
{
    timer_->start();
}

void FindAnimation::Stop()
{
    timer_->stop();
    // Frame 0 gives angle 0, which puts the glass straight to the right of the sheet's centre; the
    // repaint shows it at once.
    frame_ = 0;
    update();
}

bool FindAnimation::IsPlaying() const
{
    return timer_->isActive();
}

void FindAnimation::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Everything is scaled from this inset area, which is 40 by 40 at the fixed 48 by 48 size. The
    // sheet is then 24 wide and 34 tall, and the glass radius is 7.2.
    const QRectF area = QRectF(rect()).adjusted(4, 4, -4, -4);

    // The sheet being searched, with lines of text.
    const QRectF sheet(area.left() + area.width() * 0.15, area.top(), area.width() * 0.6,
                       area.height() * 0.85);
    painter.setPen(QPen(palette().color(QPalette::Mid), 1));
    painter.setBrush(palette().color(QPalette::Base));
    painter.drawRect(sheet);
    for (int line = 1; line <= 4; ++line) {
        const qreal y = sheet.top() + sheet.height() * line / 5.0;
        painter.drawLine(QPointF(sheet.left() + 4, y), QPointF(sheet.right() - 4, y));
    }

    // The glass circles over the sheet, one turn per kFrames frames.
    const double angle = 2 * std::numbers::pi * frame_ / kFrames;
    // Y grows downward, so at frame 4 (angle π/2) the glass sits 6.8 pixels below the sheet's
    // centre.
    const QPointF centre(sheet.center().x() + std::cos(angle) * sheet.width() * 0.2,
                         sheet.center().y() + std::sin(angle) * sheet.height() * 0.2);
    const qreal radius = area.width() * 0.18;
    painter.setPen(QPen(palette().color(QPalette::Dark), 3, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(centre + QPointF(radius * 0.7, radius * 0.7),
                     centre + QPointF(radius * 1.6, radius * 1.6));
    painter.setBrush(QColor(160, 200, 255, 120));
    painter.drawEllipse(centre, radius, radius);
}

} // namespace korvan::ui
