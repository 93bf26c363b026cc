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
  FUi->Label1->setText(QStringLiteral(QUARNEL_ABOUT_HOST));
  FollowPalette();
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
  // The screen, and with it its pixel ratio, is known now.
  FollowPalette();
  QDialog::showEvent(event);
}

void AboutDialog::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange) FollowPalette();
  QDialog::changeEvent(event);
}

void AboutDialog::FollowPalette() {
  FUi->Image1->setPixmap(DrawLogo(FUi->Image1->size(), palette(), devicePixelRatioF()));
  // The address is a link: blue on a light palette, as it has always been;
  // on a dark one, plain blue would hardly read, so it takes the palette's link colour.
  QPalette link;  // only the text's colour is the address's own
  link.setColor(QPalette::WindowText, IsDarkPalette(palette()) ? palette().color(QPalette::Link) : QColor(Qt::blue));
  FUi->Label1->setPalette(link);
}
