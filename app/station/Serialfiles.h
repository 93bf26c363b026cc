#pragma once
// The files a number source keeps, handled so that no number is given twice.
// A path is followed through symbolic links to the file it leads to, and that
// file is what is locked, read and replaced: stations that reach one counter
// by different names share its lock, and the replacement goes into the
// file's own folder, so that a link stays a link. A file of more than one
// name (hard links) is refused, since a replacement would part the names.
// The lock beside the file also keeps the mark that numbers have been taken
// from it, so that a state that has gone missing is told from one never made.

#include <optional>
#include <string>

// `path` made absolute against the working folder.
std::string AbsoluteSourcePath(const std::string& path);

// The file `path` leads to through symbolic links (the path itself when it
// is none, or names nothing yet); nothing, with the reason, when the links
// cannot be followed.
std::optional<std::string> FollowSourceLinks(const std::string& path, std::string* error);

// The exclusive lock (flock) on FILE.lock for the life of the object.
class TSourceLock {
 public:
  explicit TSourceLock(const std::string& file);
  ~TSourceLock();
  TSourceLock(const TSourceLock&) = delete;
  TSourceLock& operator=(const TSourceLock&) = delete;

  bool Held() const { return FFd >= 0; }
  const std::string& Error() const { return FError; }
  const std::string& Path() const { return FPath; }
  // Whether a number has been taken from the file since the lock file was
  // made; MarkInUse says so, on the disk, before the first is taken.
  bool InUse() const;
  bool MarkInUse(std::string* error);

 private:
  int FFd = -1;
  std::string FPath;
  std::string FError;
};

// The whole file; nothing with an empty `error` when it does not exist, or
// with the reason when it cannot be read, is no regular file, is larger than
// a source's file can be, or has more than one name.
std::optional<std::string> ReadSourceFile(const std::string& path, std::string* error);

// Replaces `path` with `text` so that a crash at any moment leaves either the
// old file or the new one, and the new one is on the disk when this returns:
// `path`.tmp is written, synced and renamed over it, and the folder synced.
bool ReplaceSourceFile(const std::string& path, const std::string& text, std::string* error);
