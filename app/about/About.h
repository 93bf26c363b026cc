#pragma once
// The About window's logic (unit About): each activation reads the product
// name and version from the program's version information.

#include <QObject>
#include <QString>
#include <memory>

#include "Component.h"
#include "Versioninfo.h"
#include "View.h"

// A version-information reader, built for one activation.
struct VersionInfo {
  std::unique_ptr<TVersionBlock> Block;              // none when reading failed
  const TVersionTranslation* Translation = nullptr;  // into Block
};

class TAboutForm : public QObject, public TComponent {
  Q_OBJECT

 public:
  explicit TAboutForm(QObject* parent = nullptr);
  ~TAboutForm() override;

  void SetView(IFormView* view);  // also puts the web address into Label1
  IFormView* View() const { return FView; }
  void SetVersionResource(std::shared_ptr<IVersionResource> resource) { FResource = std::move(resource); }
  // Host (and path) shown in Label1, without the scheme.
  QString WebAddress() const { return FWebAddress; }
  void SetWebAddress(const QString& address);

  void ShowModal();

  // Handlers.
  void FormActivate();
  void Label1Click();
  void Button1Click();

  // Version information.
  std::unique_ptr<VersionInfo> LoadVersionInfo();
  QString GetVersionString(const VersionInfo& info, const QString& name);

 private:
  void ShowStepError(const QString& step);
  bool Guard(const std::function<void()>& action);

  IFormView* FView = nullptr;
  std::shared_ptr<IVersionResource> FResource;
  QString FWebAddress;
  QString FLabel2;
  QString FLabel4;
};
