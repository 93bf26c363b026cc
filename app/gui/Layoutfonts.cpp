#include "Layoutfonts.h"

#include <QFileInfo>
#include <QFontDatabase>

const QStringList& TahomaFaceFiles() {
  // Wine's tahomabd.ttf is drawn from Bitstream Vera Sans, not from its
  // Tahoma: bold captions set in it look like another face, and hardly
  // bold. Without it, Qt emboldens Tahoma's own outlines.
  static const QStringList files = {QStringLiteral("/usr/share/wine/fonts/tahoma.ttf")};
  return files;
}

int LoadLayoutFonts() {
  int loaded = 0;
  for (const QString& file : TahomaFaceFiles()) {
    if (!QFileInfo::exists(file)) continue;
    // A file that is there but not a font (a broken package) is passed over.
    if (QFontDatabase::addApplicationFont(file) >= 0) ++loaded;
  }
  return loaded;
}
