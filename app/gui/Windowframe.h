#pragma once
// Window frames shared by the three windows: a fixed size that the operator
// cannot change, only the buttons the window needs, centred on the screen.

class QWidget;

// Fixes the window at its current size (the client area of its .ui file).
void FixWindowSize(QWidget* window);
void CentreOnScreen(QWidget* window);
// Moves a window that has grown past the screen's edge back onto it.
void KeepOnScreen(QWidget* window);
// A dialog's frame: title, system menu and close button only (no minimise or maximise).
void UseDialogFrame(QWidget* dialog);
// A .ui file gives fonts in points; some texts are sized in pixels.
void SetPixelSize(QWidget* widget, int pixels);
