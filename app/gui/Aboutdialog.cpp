#include "Aboutdialog.h"

#include <QMouseEvent>

#include "Logo.h"
#include "Windowframe.h"
#include "ui_AboutForm.h"

#ifndef QUARNEL_ABOUT_HOST
#error "QUARNEL_ABOUT_HOST must name the web address shown in the About window"
#endif

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent), FUi(std::make_unique<Ui::AboutForm>()) {
  FUi->setupUi(this);
  UseDialogFrame(this);
  setWindowIcon(DrawWindowIcon());
  FUi->Image1->setPixmap(DrawLogo(FUi->Image1->size()));
  FUi->Label1->setText(QStringLiteral(QUARNEL_ABOUT_HOST));
  SetPixelSize(FUi->Label1, 16);
  for (QWidget* line : {FUi->Label2, FUi->Label4, FUi->Label3}) SetPixelSize(line, 13);
  FUi->Label1->installEventFilter(this);
  setFixedSize(288, 261);
}

AboutDialog::~AboutDialog() = default;

bool AboutDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == FUi->Label1 && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    emit AddressClicked();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void AboutDialog::showEvent(QShowEvent* event) {
  CentreOnScreen(this);
  QDialog::showEvent(event);
}
