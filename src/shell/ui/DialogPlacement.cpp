/*
 * Geometry and key helpers for dialogs. A caption width comes from font metrics and is reserved
 * through a fixed spacer in the layout. Centring clamps the window into the screen's available
 * area. An Esc handler routes the key to a cancel button.
 */
#include "shell/ui/DialogPlacement.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QSpacerItem>
#include <QWidget>

#include <algorithm>

namespace korvan::ui {

int TitleBarWidth(const QWidget& window)
{
    QFont bold = window.font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    // The icon and three buttons, each about a title bar high (one and a half lines), and margins.
    const int height = metrics.height();
    return metrics.horizontalAdvance(window.windowTitle()) + 7 * height;
}

void ReserveTitleWidth(QWidget& window, QBoxLayout& layout)
{
    // A fixed-width, zero-height spacer widens what the layout computes, so the room survives the
    // layout fixing the window's size.
    layout.addItem(new QSpacerItem(TitleBarWidth(window), 0, QSizePolicy::Fixed, QSizePolicy::Minimum));
}

void CentreOverParent(QWidget& window)
{
    const QWidget* parent = window.parentWidget() != nullptr ? window.parentWidget()->window() : nullptr;
    QScreen* screen = parent != nullptr ? parent->screen() : window.screen();
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    QRect area = window.geometry();
    if (parent != nullptr && parent->isVisible())
        area.moveCenter(parent->geometry().center());
    else if (screen != nullptr)
        area.moveCenter(screen->availableGeometry().center());
    if (screen != nullptr) {
        const QRect available = screen->availableGeometry();
        // Clamped so the right edge stays inside; the max is applied last, so a window wider than
        // the area keeps its left edge visible.
        area.moveLeft(std::max(available.left(), std::min(area.left(), available.right() - area.width())));
        area.moveTop(std::max(available.top(), std::min(area.top(), available.bottom() - area.height())));
    }
    window.setGeometry(area);
}

bool EscapePressesCancel(QKeyEvent& event, QAbstractButton& cancel)
{
    if (event.key() != Qt::Key_Escape)
        return false;
    if (cancel.isEnabled())
        cancel.click();
    // Accepted and reported as handled even when cancel is disabled, so the caller does not hand
    // Esc on.
    event.accept();
    return true;
}

} // namespace korvan::ui
