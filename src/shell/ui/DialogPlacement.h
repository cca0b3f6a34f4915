#pragma once
// Where and how wide the program's own dialog windows open.

class QBoxLayout;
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

} // namespace korvan::ui
