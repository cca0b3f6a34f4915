/*
 * Provides two status-bar widgets. Led paints a filled circle that is red while busy and green
 * otherwise. PercentBar is a borderless progress bar over 0..102 whose percent text appears only
 * once a position arrives after ShowText.
 */
#include "shell/ui/StatusIndicators.h"

#include <QPainter>

namespace korvan::ui {

Led::Led(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("LED1"));
    setToolTip(QString::fromUtf8("Zelená = připraven\nČervená = pracuji"));
    setFixedSize(16, 16);
}

void Led::SetBusy(bool busy)
{
    // Repaints only on a real change, so repeated calls with the same state cost nothing.
    if (busy_ != busy) {
        busy_ = busy;
        update();
    }
}

void Led::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::darkGray, 1));
    painter.setBrush(busy_ ? QColor(230, 0, 0) : QColor(0, 200, 0));
    // Inset by 2 pixels on each side, so on the fixed 16x16 widget the circle is 12x12 and the
    // 1-pixel pen is not clipped at the edge.
    painter.drawEllipse(rect().adjusted(2, 2, -2, -2));
}

PercentBar::PercentBar(QWidget* parent) : QProgressBar(parent)
{
    setObjectName(QStringLiteral("ALProgressBar1"));
    // SetPosition rejects values outside this same range.
    setRange(0, 102);
    setValue(0);
    setTextVisible(false);
    // An empty format, so nothing is drawn even once text is made visible.
    ShowPercent(false);
    setAlignment(Qt::AlignCenter);
    // No border, the window's colour behind it: idle, the bar is not seen.
    setStyleSheet(QStringLiteral("QProgressBar { border: none; background: palette(window); }"
                                 " QProgressBar::chunk { background: #3a78d8; }"));
}

void PercentBar::SetPosition(int position)
{
    if (position < 0 || position > 102)
        return;
    setValue(position);
    // Any accepted position switches the format to "%v%", which shows the raw value, so 102 reads
    // as "102%".
    if (isTextVisible())
        ShowPercent(true);
}

void PercentBar::ShowText(bool shown)
{
    setTextVisible(shown);
    ShowPercent(false);
}

void PercentBar::ShowPercent(bool shown)
{
    setFormat(shown ? QStringLiteral("%v%") : QString());
}

} // namespace korvan::ui
