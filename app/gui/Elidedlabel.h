#pragma once
// A label that shows as much of a long text as its width holds, cut with
// "..." on one side, and cuts it again whenever its width changes: a text
// cut once, before the window was laid out, would stay short though the
// label has room for it.

#include <QLabel>
#include <QString>

class ElidedLabel : public QLabel {
  Q_OBJECT

 public:
  // `mode` says where the cut goes: Qt::ElideLeft keeps a path's file name.
  explicit ElidedLabel(Qt::TextElideMode mode, QWidget* parent = nullptr);

  void SetFullText(const QString& text);
  const QString& FullText() const { return FFullText; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void Elide();

  Qt::TextElideMode FMode;
  QString FFullText;
};
