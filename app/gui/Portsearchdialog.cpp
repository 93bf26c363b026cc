#include "Portsearchdialog.h"

#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QToolButton>

#include "Detailsbox.h"
#include "Windowframe.h"
#include "ui_PortSearchForm.h"

namespace {
const QSize kFoldedSize(390, 126);
// The form's places (PortSearchForm.ui) at its folded width.
constexpr int kButton1X = 110;
constexpr int kButton2X = 205;
constexpr int kDetailsButtonX = 300;
constexpr int kDetailsMargin = 8;
}  // namespace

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
  // Its columns line up, and its lines keep their breaks.
  FUi->Details->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  FUi->Details->setLineWrapMode(QPlainTextEdit::NoWrap);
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
  if (!shown) {
    setFixedSize(kFoldedSize);
    return;
  }
  // Every line of what the search saw whole, up to a screenful; then it scrolls.
  QPlainTextEdit* details = FUi->Details;
  const QSize area = AreaSizeForLines(details, details->toPlainText(), qRound(details->document()->documentMargin()),
                                      MostDetailsWidth(this));
  const QSize unfolded(qMax(kFoldedSize.width(), area.width() + 2 * kDetailsMargin),
                       kFoldedSize.height() + area.height() + kDetailsMargin);
  setMinimumSize(unfolded);
  setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  resize(unfolded.expandedTo(size()));
  LayOut();
  KeepOnScreen(this);
}

void PortSearchDialog::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  LayOut();
}

void PortSearchDialog::LayOut() {
  // The form's places are for its folded width; a wider window moves them
  // along so that they stay centred.
  const int shift = (width() - kFoldedSize.width()) / 2;
  for (QLabel* label : {FUi->Label2, FUi->Label3}) label->setGeometry(0, label->y(), width(), label->height());
  const struct {
    QWidget* Widget;
    int X;
  } buttons[] = {{FUi->Button1, kButton1X}, {FUi->Button2, kButton2X}, {FUi->DetailsButton, kDetailsButtonX}};
  for (const auto& b : buttons) b.Widget->move(b.X + shift, b.Widget->y());
  FUi->Details->setGeometry(kDetailsMargin, kFoldedSize.height(), width() - 2 * kDetailsMargin,
                            height() - kFoldedSize.height() - kDetailsMargin);
}

PortSearchDialog::~PortSearchDialog() = default;

void PortSearchDialog::showEvent(QShowEvent* event) {
  CentreOnScreen(this);
  QDialog::showEvent(event);
}
