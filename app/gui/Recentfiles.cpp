#include "Recentfiles.h"

#include <QFileInfo>
#include <QSettings>

namespace {

const QString kFilesKey = QStringLiteral("files/recent");
const QString kFolderKey = QStringLiteral("files/lastFolder");

struct Settings : QSettings {
  Settings()
      : QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("quarnel"), QStringLiteral("quarnel")) {
  }
};

QStringList Limited(QStringList files) {
  files.removeAll(QString());
  files.removeDuplicates();
  while (files.size() > RecentFiles::kMaxFiles) files.removeLast();
  return files;
}

}  // namespace

QStringList RecentFiles::Files() const { return Limited(Settings().value(kFilesKey).toStringList()); }

QString RecentFiles::LastFolder() const { return Settings().value(kFolderKey).toString(); }

void RecentFiles::Add(const QString& path) {
  if (path.isEmpty()) return;
  const QFileInfo file(path);
  const QString absolute = file.absoluteFilePath();
  QStringList files = Files();
  files.removeAll(absolute);
  files.prepend(absolute);
  Settings settings;
  settings.setValue(kFilesKey, Limited(files));
  settings.setValue(kFolderKey, file.absolutePath());
}

void RecentFiles::Remove(const QString& path) {
  QStringList files = Files();
  files.removeAll(path);
  Settings().setValue(kFilesKey, files);
}

void RecentFiles::Clear() { Settings().remove(kFilesKey); }
