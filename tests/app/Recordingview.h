#pragma once
// A window for tests: records everything the logic shows (captions, enabled
// flags, progress, status panels, message boxes, file dialogs) and answers
// message boxes and the file dialog as the test says. Controls are recorded
// by their object names, as the window's .ui file has them.

#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "View.h"

class QEventLoop;

struct TRecordedMessage {
  TMessageId Id = TMessageId::ErrorDisplay;
  QString Text;
  QString Caption;
  TMsgIcon Icon = TMsgIcon::None;
  unsigned Buttons = 0;
  QString Details;
  TMsgButton DefaultButton = mbOK;
};

class TRecordingView : public IFormView {
 public:
  TRecordingView();
  ~TRecordingView() override;

  void SetCaption(TControl control, const QString& text) override;
  void SetEnabled(TControl control, bool enabled) override;
  void SetProgressRange(TControl bar, int minimum, int maximum) override;
  void SetProgressPosition(TControl bar, int position) override;
  void SetStatusText(int panel, const QString& text) override;
  void SetCursor(TCursor cursor) override { Cursor = cursor; }
  void SetActiveControl(TControl control) override { ActiveControl = ControlObjectName(control); }
  TModalResult MessageBox(const TFormMessage& message, const QString& caption, TMsgIcon icon, unsigned buttons,
                          TMsgButton defaultButton) override;
  std::optional<QString> ExecuteOpenDialog(const QString& fileName, const QString& filter) override;
  void ShowModal() override;
  void Close() override;
  bool IsVisible() const override { return Visible; }
  void SetItems(TControl control, const QStringList& items, int itemIndex) override;
  bool OpenUrl(const QString& url) override;

  // What was shown.
  std::map<QString, QString> Captions;
  std::vector<std::pair<QString, QString>> CaptionHistory;
  std::map<QString, bool> Enabled;
  std::map<QString, int> Positions;
  std::map<QString, std::pair<int, int>> Ranges;
  QString StatusTexts[2];
  std::vector<QString> StatusHistory;  // panel 0, every write
  std::vector<TRecordedMessage> Messages;
  std::vector<QString> OpenedUrls;
  std::map<QString, QStringList> Items;
  TCursor Cursor = TCursor::crDefault;
  QString ActiveControl;
  int DialogsOpened = 0;
  int Closes = 0;
  bool Visible = false;

  // How the test answers. A message box without an answer gets OK for an OK
  // box and No otherwise.
  std::function<TModalResult(const TRecordedMessage&)> Answer;
  std::optional<QString> DialogResult;
  // Hooks: window activation (the view's FormActivate), closing (FormClose),
  // and every caption change.
  std::function<void()> OnActivate;
  std::function<void()> OnClose;
  std::function<void(const QString& control, const QString& text)> OnCaption;

  QString Caption(const QString& control) const;
  bool IsEnabled(const QString& control) const;
  int CountMessages(const QString& text) const;
  bool HasMessage(const QString& text) const { return CountMessages(text) > 0; }
  int CountMessages(TMessageId id) const;
  bool HasMessage(TMessageId id) const { return CountMessages(id) > 0; }

 private:
  QEventLoop* FModalLoop = nullptr;
};

// Runs Qt's event loop until `condition` holds or `timeoutMs` passes;
// returns the condition.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 30000);
// Runs the event loop for a while (to show that something does NOT happen
// after an event proved the path is live).
void RunEventsFor(int ms);
