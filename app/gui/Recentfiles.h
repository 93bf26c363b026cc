#pragma once
// The firmware files the operator chose lately and the folder of the last
// one, kept in the user's configuration folder (QSettings: quarnel/quarnel.conf
// under $XDG_CONFIG_HOME or ~/.config), so the next start offers them again.
// Every call reads or writes the settings afresh: two windows open at once
// share one list.

#include <QString>
#include <QStringList>

class RecentFiles {
 public:
  static constexpr int kMaxFiles = 5;

  // Newest first, at most kMaxFiles, each an absolute path.
  QStringList Files() const;
  // The folder the Open dialog starts in: the last chosen file's, or empty.
  QString LastFolder() const;
  // Puts `path` first (once), forgets the oldest beyond kMaxFiles, and makes
  // its folder the last folder.
  void Add(const QString& path);
  void Remove(const QString& path);
  void Clear();
};
