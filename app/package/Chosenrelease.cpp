#include "Chosenrelease.h"

#include <QCoreApplication>

#include "Messagedetails.h"
#include "Quotedtext.h"

TChosenRelease::~TChosenRelease() { Clear(); }

void TChosenRelease::Choose(const QString& path, std::unique_ptr<TReleaseFirmware> firmware) {
  FFirmware = std::move(firmware);
  FPath = FFirmware ? path : QString();
  SetReleaseProduct(FFirmware ? std::optional<TProduct>(FFirmware->Opened.Manifest.Product) : std::nullopt);
}

void TChosenRelease::Clear() {
  if (!FFirmware) return;
  FFirmware.reset();
  FPath.clear();
  SetReleaseProduct(std::nullopt);
}

QString TChosenRelease::Summary() const {
  if (!FFirmware) return {};
  return QCoreApplication::translate("Package", "version %1, signer %2")
      .arg(FFirmware->Version(), FFirmware->ShortSigner());
}

QString TChosenRelease::DetailsLine() const {
  if (!FFirmware) return {};
  return QCoreApplication::translate("Details", "Release: %1").arg(Summary());
}

TReleaseChoice OpenReleaseForWindow(const QString& path, const std::optional<TIdentificationWords>& device) {
  TReleaseChoice choice;
  auto firmware = std::make_unique<TReleaseFirmware>(OpenReleaseFirmware(path, {}, true));
  auto refuse = [&](const QString& check, const QStringList& why) {
    QStringList details{QCoreApplication::translate("Details", "Package: %1").arg(QuotedText(path))};
    details << why;
    choice.Refusal =
        FormMessage(TMessageId::PackageRefused).With(QuotedText(path)).With(check).WithDetails(details.join(QLatin1Char('\n')));
    return std::move(choice);
  };
  if (firmware->Failed) {
    // The reason as the command line gives it, after the file's name.
    QString reason = firmware->Error;
    const QString named = QuotedText(path) + QStringLiteral(": ");
    if (reason.startsWith(named)) reason = reason.mid(named.size());
    return refuse(PackageCheckText(firmware->FailedCheck), {reason});
  }
  if (device) {
    TDeviceInfo words;
    for (size_t i = 0; i < TDeviceInfo::kWordCount; ++i) words[i] = (*device)[i];
    const TProduct& product = firmware->Opened.Manifest.Product;
    if (const uint16_t mask = CompareWithProduct(words, product)) {
      QStringList lines;
      for (size_t i = 0; i < TDeviceInfo::kWordCount; ++i)
        if (mask & (1u << i)) lines << ProductWordLine(i, product, (*device)[i]);
      return refuse(QCoreApplication::translate("Package", "the product"), lines);
    }
  }
  choice.Firmware = std::move(firmware);
  return choice;
}
