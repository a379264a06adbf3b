#pragma once
// A window kept above the others, and moved with the pointer.

class QWidget;

namespace mosvel {

// Keeps the window above ordinary windows, without moving or resizing it.
void SetTopmost(QWidget *window);
// With the left button (1): starts the window system's own move of the window.
void DragWindow(QWidget *window, int button);

} // namespace mosvel
