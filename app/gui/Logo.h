#pragma once
// The project's mark, drawn rather than shipped as a picture so that it stays
// sharp at any size and needs no resource file: a chip with an arrow going
// into it (an image being written into a device) and the product name.

#include <QIcon>
#include <QPixmap>
#include <QSize>

// The About window's banner: the mark on the left, the name beside it.
QPixmap DrawLogo(QSize size);
// The mark alone, for window icons.
QIcon DrawWindowIcon();
