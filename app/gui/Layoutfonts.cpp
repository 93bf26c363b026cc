#include "Layoutfonts.h"

#include <QFileInfo>
#include <QFontDatabase>

const QStringList& TahomaFaceFiles() {
  static const QStringList files = {QStringLiteral("/usr/share/wine/fonts/tahoma.ttf"),
                                    QStringLiteral("/usr/share/wine/fonts/tahomabd.ttf")};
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
