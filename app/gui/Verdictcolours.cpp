#include "Verdictcolours.h"

#include "Logo.h"

QColor PassedColour(const QPalette& palette) {
  return IsDarkPalette(palette) ? QColor(0x7d, 0xd8, 0x7d) : QColor(0x14, 0x6c, 0x14);
}

QColor FailedColour(const QPalette& palette) {
  return IsDarkPalette(palette) ? QColor(0xff, 0x7a, 0x8a) : QColor(0xb0, 0x00, 0x20);
}
