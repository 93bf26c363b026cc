#pragma once
// The release package a window has chosen for its firmware: the package
// checked and opened, its file's path, and, while it is chosen, every
// device compared with its product as well as with the profile (the search,
// the acceptance). Choosing another file, or the window's end, ends that.

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "Operatormessages.h"
#include "Profilebridge.h"
#include "Releasefirmware.h"

class TChosenRelease {
 public:
  TChosenRelease() = default;
  TChosenRelease(const TChosenRelease&) = delete;
  TChosenRelease& operator=(const TChosenRelease&) = delete;
  ~TChosenRelease();

  bool Chosen() const { return FFirmware != nullptr; }
  const TReleaseFirmware* Firmware() const { return FFirmware.get(); }
  // The package file the operator chose; empty when none is.
  const QString& Path() const { return FPath; }
  void Choose(const QString& path, std::unique_ptr<TReleaseFirmware> firmware);
  void Clear();

  // "version 1.2.0, signer 0123456789abcdef": what the title says of it.
  QString Summary() const;
  // "Release: version 1.2.0, signer 0123456789abcdef": for the details of a box.
  QString DetailsLine() const;

 private:
  std::unique_ptr<TReleaseFirmware> FFirmware;
  QString FPath;
};

// Opens the package at `path` as the windows do (the trusted-keys folder's
// keys); when it opens and `device` is given (a device already accepted),
// the device is compared with the package's product too. Failed, the
// message says which check failed and its details say why.
struct TReleaseChoice {
  std::unique_ptr<TReleaseFirmware> Firmware;  // null when refused
  std::optional<TFormMessage> Refusal;
};
TReleaseChoice OpenReleaseForWindow(const QString& path, const std::optional<TIdentificationWords>& device);
