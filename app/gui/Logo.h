#pragma once
// The project's mark, drawn rather than shipped as a picture so that it stays
// sharp at any size and needs no resource file: a chip with an arrow going
// into it (an image being written into a device) and the product name.

#include <QIcon>
#include <QPalette>
#include <QPixmap>
#include <QSize>

// The About window's banner: the mark on the left, the name beside it, on
// the palette's background; `size` in the window's pixels, drawn at
// `devicePixelRatio` screen pixels to each.
QPixmap DrawLogo(QSize size, const QPalette& palette, qreal devicePixelRatio);
// A palette whose text is lighter than its background (a dark theme).
bool IsDarkPalette(const QPalette& palette);
// The mark alone, for window icons.
QIcon DrawWindowIcon();
