#pragma once
// The view of one Qt window: control names of the logic are the object names
// of the widgets loaded from the window's .ui file.

#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>
#include <optional>

#include "View.h"

class QtFormView : public IFormView {
 public:
  explicit QtFormView(QWidget* window);

  void SetCaption(const QString& control, const QString& text) override;
  void SetEnabled(const QString& control, bool enabled) override;
  void SetProgressRange(const QString& bar, int minimum, int maximum) override;
  void SetProgressPosition(const QString& bar, int position) override;
  void SetStatusText(int panel, const QString& text) override;
  void SetCursor(TCursor cursor) override;
  void SetActiveControl(const QString& control) override;
  TModalResult MessageBox(const TFormMessage& message, const QString& caption, TMsgIcon icon, unsigned buttons,
                          TMsgButton defaultButton) override;
  std::optional<QString> ExecuteOpenDialog(const QString& fileName, const QString& filter) override;
  void ShowModal() override;
  void Close() override;
  bool IsVisible() const override;
  void SetItems(const QString& control, const QStringList& items, int itemIndex) override;
  bool OpenUrl(const QString& url) override;

  QWidget* Window() const { return FWindow; }
  // Where the Open dialog starts; the working folder when empty or gone.
  void SetOpenFolder(const QString& folder) { FOpenFolder = folder; }
  // Names the logic used that the window has no control for; empty when the
  // logic and the .ui file agree.
  const QSet<QString>& UnknownControls() const { return FUnknownControls; }

  // Object names of the status bar panels (QLabels in the window's QStatusBar).
  static QString StatusPanelName(int panel);

 private:
  QObject* Find(const QString& control);

  QPointer<QWidget> FWindow;
  QSet<QString> FUnknownControls;
  QString FOpenFolder;
};
