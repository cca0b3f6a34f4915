#pragma once
// Where and how wide the program's own dialog windows open, and what Esc does in them.

class QAbstractButton;
class QBoxLayout;
class QKeyEvent;
class QWidget;

namespace korvan::ui {

// The width a title bar needs to show the window's whole caption: the text in a bold face (as
// window managers commonly draw titles), with room for the icon and the buttons beside it.
int TitleBarWidth(const QWidget& window);

// Keeps a window whose layout fixes its size at least TitleBarWidth wide. The layout decides a
// fixed size, so a minimum width set on the window would be overruled: the room is reserved in it.
void ReserveTitleWidth(QWidget& window, QBoxLayout& layout);

// Centres the window over its parent's window (the screen when it has none), kept inside the
// screen. Placed by its client area at every opening, it opens at the same place each time,
// whatever frame offset the window system remembered from the previous showing.
void CentreOverParent(QWidget& window);

// Esc as the cancel button's key, never a way of closing: it presses cancel when that is enabled
// and does nothing otherwise, so a running walk is never cut off by a stray key. True when event
// was Esc (and is accepted); a window's keyPressEvent hands every other key on.
bool EscapePressesCancel(QKeyEvent& event, QAbstractButton& cancel);

} // namespace korvan::ui
