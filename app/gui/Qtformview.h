#pragma once
// The view of one Qt window: each control of the logic is the widget loaded
// from the window's .ui file under the control's object name.

#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>
#include <optional>

#include "View.h"

class QtFormView : public IFormView {
 public:
  explicit QtFormView(QWidget* window);

  void SetCaption(TControl control, const QString& text) override;
  void SetEnabled(TControl control, bool enabled) override;
  void SetProgressRange(TControl bar, int minimum, int maximum) override;
  void SetProgressPosition(TControl bar, int position) override;
  void SetStatusText(int panel, const QString& text) override;
  void SetCursor(TCursor cursor) override;
  void SetActiveControl(TControl control) override;
  TModalResult MessageBox(const TFormMessage& message, const QString& caption, TMsgIcon icon, unsigned buttons,
                          TMsgButton defaultButton) override;
  std::optional<QString> ExecuteOpenDialog(const QString& fileName, const QString& filter) override;
  void ShowModal() override;
  void Close() override;
  bool IsVisible() const override;
  void SetItems(TControl control, const QStringList& items, int itemIndex) override;
  bool OpenUrl(const QString& url) override;

  QWidget* Window() const { return FWindow; }
  // Where the Open dialog starts; the working folder when empty or gone.
  void SetOpenFolder(const QString& folder) { FOpenFolder = folder; }
  // Object names of controls the logic used that the window has no widget
  // for; empty when the logic and the .ui file agree.
  const QSet<QString>& UnknownControls() const { return FUnknownControls; }

  // Object names of the status bar panels (QLabels in the window's QStatusBar).
  static QString StatusPanelName(int panel);

 private:
  QObject* Find(TControl control);
  QObject* FindNamed(const QString& name);

  QPointer<QWidget> FWindow;
  QSet<QString> FUnknownControls;
  QString FOpenFolder;
};
