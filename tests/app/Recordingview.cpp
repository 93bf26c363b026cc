#include "Recordingview.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

TRecordingView::TRecordingView() = default;

TRecordingView::~TRecordingView() {
  if (FModalLoop) FModalLoop->quit();
}

void TRecordingView::SetCaption(TControl control, const QString& text) {
  const QString name = ControlObjectName(control);
  Captions[name] = text;
  CaptionHistory.emplace_back(name, text);
  if (OnCaption) OnCaption(name, text);
}

void TRecordingView::SetEnabled(TControl control, bool enabled) { Enabled[ControlObjectName(control)] = enabled; }

void TRecordingView::SetProgressRange(TControl bar, int minimum, int maximum) {
  Ranges[ControlObjectName(bar)] = {minimum, maximum};
}

void TRecordingView::SetProgressPosition(TControl bar, int position) { Positions[ControlObjectName(bar)] = position; }

void TRecordingView::SetStatusText(int panel, const QString& text) {
  if (panel < 0 || panel > 1) return;
  StatusTexts[panel] = text;
  if (panel == 0) StatusHistory.push_back(text);
}

TModalResult TRecordingView::MessageBox(const TFormMessage& shown, const QString& caption, TMsgIcon icon,
                                        unsigned buttons, TMsgButton defaultButton) {
  TRecordedMessage message{shown.Id, shown.Text, caption, icon, buttons, shown.Details, defaultButton};
  Messages.push_back(message);
  if (Answer) return Answer(message);
  return buttons == mbOK ? TModalResult::mrOk : TModalResult::mrNo;
}

std::optional<QString> TRecordingView::ExecuteOpenDialog(const QString&, const QString&) {
  ++DialogsOpened;
  return DialogResult;
}

void TRecordingView::ShowModal() {
  Visible = true;
  QEventLoop loop;
  FModalLoop = &loop;
  // The window becomes active once it is shown, as a real one does.
  QTimer::singleShot(0, &loop, [this] {
    if (Visible && OnActivate) OnActivate();
  });
  if (Visible) loop.exec();
  FModalLoop = nullptr;
}

void TRecordingView::Close() {
  if (!Visible && !FModalLoop) {
    ++Closes;
    if (OnClose) OnClose();
    return;
  }
  Visible = false;
  ++Closes;
  if (OnClose) OnClose();
  if (FModalLoop) FModalLoop->quit();
}

void TRecordingView::SetItems(TControl control, const QStringList& items, int) {
  Items[ControlObjectName(control)] = items;
}

bool TRecordingView::OpenUrl(const QString& url) {
  OpenedUrls.push_back(url);
  return true;
}

QString TRecordingView::Caption(const QString& control) const {
  auto it = Captions.find(control);
  return it == Captions.end() ? QString() : it->second;
}

bool TRecordingView::IsEnabled(const QString& control) const {
  auto it = Enabled.find(control);
  return it != Enabled.end() && it->second;
}

int TRecordingView::CountMessages(const QString& text) const {
  int n = 0;
  for (const auto& m : Messages)
    if (m.Text == text) ++n;
  return n;
}

int TRecordingView::CountMessages(TMessageId id) const {
  int n = 0;
  for (const auto& m : Messages)
    if (m.Id == id) ++n;
  return n;
}

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  while (!condition()) {
    if (deadline.hasExpired()) return condition();
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
  }
  return true;
}

void RunEventsFor(int ms) {
  QDeadlineTimer deadline(ms);
  while (!deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
}
