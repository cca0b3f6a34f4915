/*
 * One application-wide event filter recolours all tool tips and decides every tooltip event. While
 * disabled it swallows them; while enabled it shows the widget's own tip itself with a 4.5 s
 * timeout.
 */
#include "shell/ui/HintSwitch.h"

#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>
#include <QWidget>

namespace korvan::ui {

namespace {
constexpr int kHideAfterMs = 4500;
}

HintSwitch::HintSwitch(QObject* parent) : QObject(parent)
{
    QPalette palette = QToolTip::palette();
    palette.setColor(QPalette::ToolTipBase, QColor(255, 255, 144));
    palette.setColor(QPalette::ToolTipText, Qt::black);
    QToolTip::setPalette(palette);
    qApp->installEventFilter(this);
}

bool HintSwitch::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return false;
    if (!enabled_)
        return true;
    auto* widget = qobject_cast<QWidget*>(watched);
    // Non-widgets and widgets without a tip are left to Qt's default handling.
    if (widget == nullptr || widget->toolTip().isEmpty())
        return false;
    const auto* help = static_cast<QHelpEvent*>(event);
    QToolTip::showText(help->globalPos(), widget->toolTip(), widget, QRect(), kHideAfterMs);
    return true;
}

} // namespace korvan::ui
