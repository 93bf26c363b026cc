#include "Mainwindow.h"

#include <QCloseEvent>
#include <QLabel>
#include <QStatusBar>

#include "Qtformview.h"
#include "Windowframe.h"
#include "ui_MainForm.h"

namespace {

QLabel* AddStatusPanel(QStatusBar* bar, int panel, int width, int stretch) {
  auto* label = new QLabel(bar);
  label->setObjectName(QtFormView::StatusPanelName(panel));
  label->setFrameShape(QFrame::Panel);
  label->setFrameShadow(QFrame::Sunken);
  label->setMinimumWidth(width);
  // Long texts must not widen a window of fixed size.
  label->setSizePolicy(stretch ? QSizePolicy::Ignored : QSizePolicy::Fixed, QSizePolicy::Preferred);
  if (!stretch) label->setFixedWidth(width);
  bar->addWidget(label, stretch);
  return label;
}

// The window was laid out for Tahoma. The application loads a compatible face
// where it is installed (Layoutfonts.h); its captions come within a few pixels
// of the original widths. A wider stand-in would cut right-aligned captions
// off on the left: such a caption keeps its right edge, where it meets its
// value, and grows to the left.
void KeepCaptionsWhole(QWidget* client) {
  for (QLabel* label : client->findChildren<QLabel*>()) {
    if (!(label->alignment() & Qt::AlignRight) || label->parentWidget() != client) continue;
    const int needed = label->fontMetrics().horizontalAdvance(label->text()) + 2;
    if (needed <= label->width()) continue;
    const QRect box = label->geometry();
    label->setGeometry(box.right() + 1 - needed, box.top(), needed, box.height());
  }
}

}  // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent), FUi(std::make_unique<Ui::MainForm>()) {
  FUi->setupUi(this);
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

  AddStatusPanel(FUi->StatusBar1, 0, 120, 0);
  // The file panel shows a path; it reads from the right so the name stays in view.
  QLabel* file = AddStatusPanel(FUi->StatusBar1, 1, 50, 1);
  file->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  // The controls the operator never sees stay hidden whatever the style does.
  for (QWidget* hidden : {static_cast<QWidget*>(FUi->Label12), static_cast<QWidget*>(FUi->ComboBox1),
                          static_cast<QWidget*>(FUi->Button11), static_cast<QWidget*>(FUi->Button4),
                          static_cast<QWidget*>(FUi->Button12), static_cast<QWidget*>(FUi->Panel1)})
    hidden->hide();

  KeepCaptionsWhole(FUi->centralwidget);
  FixWindowSize(this);
}

MainWindow::~MainWindow() = default;

void MainWindow::closeEvent(QCloseEvent* event) {
  emit Closing();
  event->accept();
}
