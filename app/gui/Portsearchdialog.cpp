#include "Portsearchdialog.h"

#include <QPlainTextEdit>
#include <QToolButton>

#include "Windowframe.h"
#include "ui_PortSearchForm.h"

namespace {
const QSize kFoldedSize(390, 126);
}

PortSearchDialog::PortSearchDialog(QWidget* parent) : QDialog(parent), FUi(std::make_unique<Ui::PortSearchForm>()) {
  FUi->setupUi(this);
  UseDialogFrame(this);
  SetPixelSize(FUi->Label2, 16);
  SetPixelSize(FUi->Label3, 13);
  // Enter presses whichever button the search made active, not always the first.
  FUi->Button1->setAutoDefault(false);
  FUi->Button2->setAutoDefault(false);
  // What the search saw stays folded under the texts until asked for; the
  // window keeps its size while it is folded.
  FUi->DetailsButton->setAccessibleName(tr("Port search details"));
  FUi->Details->setAccessibleName(tr("What the port search saw"));
  connect(FUi->Details, &QPlainTextEdit::textChanged, this, [this] {
    const bool any = !FUi->Details->toPlainText().isEmpty();
    FUi->DetailsButton->setVisible(any);
    if (!any) FUi->DetailsButton->setChecked(false);
  });
  connect(FUi->DetailsButton, &QToolButton::toggled, this, &PortSearchDialog::ShowDetails);
  setFixedSize(kFoldedSize);
}

void PortSearchDialog::ShowDetails(bool shown) {
  FUi->DetailsButton->setArrowType(shown ? Qt::DownArrow : Qt::RightArrow);
  FUi->Details->setVisible(shown);
  setFixedSize(shown ? QSize(kFoldedSize.width(), FUi->Details->geometry().bottom() + 9) : kFoldedSize);
}

PortSearchDialog::~PortSearchDialog() = default;

void PortSearchDialog::showEvent(QShowEvent* event) {
  CentreOnScreen(this);
  QDialog::showEvent(event);
}
