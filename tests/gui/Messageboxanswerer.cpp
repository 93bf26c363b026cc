#include "Messageboxanswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>

namespace quarnel_gui_test {

MessageBoxAnswerer::MessageBoxAnswerer(Chooser choose) : FChoose(std::move(choose)) {
  connect(&FTimer, &QTimer::timeout, this, &MessageBoxAnswerer::Look);
  FTimer.start(10);
}

bool MessageBoxAnswerer::Saw(const QString& text) const {
  for (const ShownBox& box : FShown)
    if (box.Text == text) return true;
  return false;
}

void MessageBoxAnswerer::Look() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* box = qobject_cast<QMessageBox*>(widget);
    if (!box || !box->isVisible()) continue;
    ShownBox shown{box->windowTitle(),     box->text(),           box->icon(),
                   box->standardButtons(), QMessageBox::NoButton, box->detailedText()};
    if (QPushButton* def = box->defaultButton()) shown.Default = box->standardButton(def);
    if (box != FLast) {
      FShown.push_back(shown);
      FLast = box;
    }
    const QMessageBox::StandardButton choice = FChoose(shown);
    if (choice == QMessageBox::NoButton) continue;
    if (QAbstractButton* button = box->button(choice)) {
      FLast = nullptr;
      button->click();
    }
    return;  // one box per look: pressing may open the next
  }
}

}  // namespace quarnel_gui_test
