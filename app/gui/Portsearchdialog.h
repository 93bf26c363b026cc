#pragma once
// The port search window as the operator sees it (PortSearchForm.ui).

#include <QDialog>
#include <memory>

namespace Ui {
class PortSearchForm;
}

class PortSearchDialog : public QDialog {
  Q_OBJECT

 public:
  explicit PortSearchDialog(QWidget* parent = nullptr);
  ~PortSearchDialog() override;

  Ui::PortSearchForm& Form() { return *FUi; }
  // Unfolds (or folds) the details area under the texts.
  void ShowDetails(bool shown);

 protected:
  void showEvent(QShowEvent* event) override;
  // Unfolded, the window can be widened and heightened: the texts and
  // buttons stay centred, the details fill the rest.
  void resizeEvent(QResizeEvent* event) override;

 private:
  void LayOut();

  std::unique_ptr<Ui::PortSearchForm> FUi;
};
