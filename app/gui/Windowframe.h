#pragma once
// Window frames shared by the three windows: a fixed size that the operator
// cannot change, only the buttons the window needs, centred on the screen.

class QWidget;

// Fixes the window at its current size (the client area of its .ui file).
void FixWindowSize(QWidget* window);
void CentreOnScreen(QWidget* window);
