#pragma once
// A window without widgets: the command line's and a station bay's views of
// the main window and the port search window. They follow a run by what the
// forms announce (TMainForm's signals, the search's verdict), not by the
// controls' names, so every control call is empty here; a headless view
// overrides the calls it answers (its messages, the file dialog, showing and
// closing).

#include "View.h"

class THeadlessView : public IFormView {
 public:
  void SetCaption(TControl, const QString&) override {}
  void SetEnabled(TControl, bool) override {}
  void SetProgressRange(TControl, int, int) override {}
  void SetProgressPosition(TControl, int) override {}
  void SetStatusText(int, const QString&) override {}
  void SetCursor(TCursor) override {}
  void SetActiveControl(TControl) override {}
  std::optional<QString> ExecuteOpenDialog(const QString&, const QString&) override { return std::nullopt; }
  void ShowModal() override {}
};
