#include "About.h"

#include <QCoreApplication>
#include <new>

#include "Errorboundary.h"

#ifndef QUARNEL_ABOUT_HOST
#define QUARNEL_ABOUT_HOST "quarnel.example.org"
#endif

TAboutForm::TAboutForm(QObject* parent)
    : QObject(parent),
      TComponent(nullptr),
      FResource(BuiltInVersionResource()),
      FWebAddress(QStringLiteral(QUARNEL_ABOUT_HOST)) {
  Name = "AboutForm";
  TComponent::LoadOwned(this);
}

TAboutForm::~TAboutForm() = default;

void TAboutForm::SetView(IFormView* view) {
  FView = view;
  if (FView) Guard([&] { FView->SetCaption(TControl::AboutWebAddress, FWebAddress); });
}

void TAboutForm::SetWebAddress(const QString& address) {
  FWebAddress = address;
  if (FView) Guard([&] { FView->SetCaption(TControl::AboutWebAddress, FWebAddress); });
}

bool TAboutForm::Guard(const std::function<void()>& action) { return RunGuarded(FView, action); }

void TAboutForm::ShowModal() {
  Guard([&] {
    if (FView) FView->ShowModal();
  });
}

void TAboutForm::ShowStepError(const QString& step) {
  if (FView)
    FView->MessageBox(FormMessage(TMessageId::VersionInfoError, step), QCoreApplication::translate("About", "ERROR"),
                      TMsgIcon::None, mbOK, mbOK);
}

void TAboutForm::FormActivate() {
  Guard([&] {
    std::unique_ptr<VersionInfo> info = LoadVersionInfo();
    FLabel2 = GetVersionString(*info, QStringLiteral("ProductName"));
    if (FView) FView->SetCaption(TControl::AboutProduct, FLabel2);
    FLabel4 = QCoreApplication::translate("About", "Version ");
    FLabel4 += GetVersionString(*info, QStringLiteral("FileVersion"));
    if (FView) FView->SetCaption(TControl::AboutVersion, FLabel4);
  });
}

void TAboutForm::Label1Click() {
  // A failing default handler shows nothing.
  Guard([&] {
    if (FView) FView->OpenUrl(QStringLiteral("http://") + FWebAddress);
  });
}

void TAboutForm::Button1Click() {
  Guard([&] {
    if (FView) FView->Close();
  });
}

std::unique_ptr<VersionInfo> TAboutForm::LoadVersionInfo() {
  auto info = std::make_unique<VersionInfo>();
  if (!FResource) {
    ShowStepError(QStringLiteral("GetModuleFileName"));
    return info;
  }
  std::optional<std::string> path = FResource->ModuleFileName();
  if (!path || path->empty()) {
    ShowStepError(QStringLiteral("GetModuleFileName"));
    return info;
  }
  // The version information is asked for under the program's file name.
  std::string fileName = *path;
  const auto slash = fileName.find_last_of("/\\");
  if (slash != std::string::npos) fileName = fileName.substr(slash + 1);

  const uint32_t size = FResource->VersionInfoSize(fileName);
  if (size == 0) {
    ShowStepError(QStringLiteral("resource_size"));
    return info;
  }
  try {
    info->Block = std::make_unique<TVersionBlock>();
  } catch (const std::bad_alloc&) {
    ShowStepError(QStringLiteral("resource_data_"));
    return info;
  }
  std::optional<TVersionBlock> block = FResource->VersionInfoBlock(fileName);
  if (!block) {
    info->Block.reset();
    ShowStepError(QStringLiteral("GetFileVersionInfo"));
    return info;
  }
  *info->Block = std::move(*block);
  info->Translation = info->Block->FirstTranslation();
  // Without a translation table there is no path to any entry.
  if (!info->Translation) info->Block.reset();
  return info;
}

QString TAboutForm::GetVersionString(const VersionInfo& info, const QString& name) {
  if (!info.Block || !info.Translation) {
    ShowStepError(QStringLiteral("resource_data_"));
    return {};
  }
  const std::string path = StringFileInfoPath(*info.Translation, name.toStdString());
  std::optional<std::string> value = info.Block->QueryValue(path);
  if (!value) {
    ShowStepError(QStringLiteral("VerQueryValue"));
    return {};
  }
  return QString::fromStdString(*value);
}
