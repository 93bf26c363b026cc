#include "Portsearchdialog.h"

#include "Windowframe.h"
#include "ui_PortSearchForm.h"

PortSearchDialog::PortSearchDialog(QWidget* parent) : QDialog(parent), FUi(std::make_unique<Ui::PortSearchForm>()) {
  FUi->setupUi(this);
  UseDialogFrame(this);
  SetPixelSize(FUi->Label2, 16);
  SetPixelSize(FUi->Label3, 13);
  // Enter presses whichever button the search made active, not always the first.
  FUi->Button1->setAutoDefault(false);
  FUi->Button2->setAutoDefault(false);
  setFixedSize(390, 126);
}

PortSearchDialog::~PortSearchDialog() = default;

void PortSearchDialog::showEvent(QShowEvent* event) {
  CentreOnScreen(this);
  QDialog::showEvent(event);
}
