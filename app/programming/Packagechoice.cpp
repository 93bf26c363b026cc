// A release package chosen in the main window: checked whole before it
// counts as chosen (container, signature by a trusted key, manifest,
// digest, and the product against a board already accepted). Its firmware
// is then the window's file, read by the manifest's reader, and every
// device the search or the acceptance looks at must match its product.

#include "Mainform.h"

bool TMainForm::ChoosePackage(const QString& path) {
  const bool connected = FState == csConnected;
  TReleaseChoice choice = OpenReleaseForWindow(path, connected ? std::optional(FConnection->DeviceInfo()) : std::nullopt);
  if (choice.Refusal) {
    Message(*choice.Refusal, TMsgIcon::Warning);
    return false;
  }
  if (!FRelease.Chosen()) FPlainReader = FImageReader;
  FImageReader = choice.Firmware->Reader;
  FHexFileName = choice.Firmware->FirmwarePath;
  FRelease.Choose(path, std::move(choice.Firmware));
  if (FView) FView->SetStatusText(1, path);
  emit HexFileChosen(path);
  return true;
}
