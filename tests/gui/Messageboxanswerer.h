#pragma once
// Answers the application's modal message boxes as the operator would, by
// pressing their buttons from inside their own event loop, and keeps what
// each box showed.

#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <vector>

namespace quarnel_gui_test {

struct ShownBox {
  QString Title;
  QString Text;
  QMessageBox::Icon Icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons Buttons;
  QMessageBox::StandardButton Default = QMessageBox::NoButton;
  QString Details;  // behind "Show Details..."
};

class MessageBoxAnswerer : public QObject {
 public:
  // `choose` picks the button to press for a box; NoButton leaves it open.
  using Chooser = std::function<QMessageBox::StandardButton(const ShownBox&)>;
  explicit MessageBoxAnswerer(Chooser choose);

  const std::vector<ShownBox>& Shown() const { return FShown; }
  bool Saw(const QString& text) const;

 private:
  void Look();

  Chooser FChoose;
  QTimer FTimer;
  std::vector<ShownBox> FShown;
  QMessageBox* FLast = nullptr;  // the box being answered, so it is recorded once
};

}  // namespace quarnel_gui_test
