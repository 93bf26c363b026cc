#pragma once
// The About window as the operator sees it (AboutForm.ui): the logo, the web
// address set at build time, product name, version and a fixed line.

#include <QDialog>
#include <memory>

namespace Ui {
class AboutForm;
}

class QLabel;

class AboutDialog : public QDialog {
  Q_OBJECT

 public:
  explicit AboutDialog(QWidget* parent = nullptr);
  ~AboutDialog() override;

  Ui::AboutForm& Form() { return *FUi; }

 signals:
  // The web address was clicked.
  void AddressClicked();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // The banner and the address's colour, for the palette and screen of now.
  void FollowPalette();

  std::unique_ptr<Ui::AboutForm> FUi;
};
