#include "Qtformview.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QUrl>

#include "Detailsbox.h"
#include "Dialogfilter.h"
#include "Elidedlabel.h"

namespace {

QMessageBox::Icon ToQtIcon(TMsgIcon icon) {
  switch (icon) {
    case TMsgIcon::Information: return QMessageBox::Information;
    case TMsgIcon::Warning: return QMessageBox::Warning;
    case TMsgIcon::Error: return QMessageBox::Critical;
    case TMsgIcon::Question: return QMessageBox::Question;
    case TMsgIcon::None: break;
  }
  return QMessageBox::NoIcon;
}

struct ButtonPair {
  TMsgButton Ours;
  QMessageBox::StandardButton Qt;
  TModalResult Result;
};

constexpr ButtonPair kButtons[] = {
    {mbOK, QMessageBox::Ok, TModalResult::mrOk},
    {mbYes, QMessageBox::Yes, TModalResult::mrYes},
    {mbNo, QMessageBox::No, TModalResult::mrNo},
    {mbCancel, QMessageBox::Cancel, TModalResult::mrCancel},
};

}  // namespace

QtFormView::QtFormView(QWidget* window) : FWindow(window) {}

QString QtFormView::StatusPanelName(int panel) { return QStringLiteral("StatusPanel%1").arg(panel); }

QObject* QtFormView::Find(TControl control) { return FindNamed(ControlObjectName(control)); }

QObject* QtFormView::FindNamed(const QString& name) {
  if (!FWindow) return nullptr;
  if (QObject* found = FWindow->findChild<QObject*>(name)) return found;
  if (!FUnknownControls.contains(name)) {
    FUnknownControls.insert(name);
    qWarning("Window %s has no control named %s", qPrintable(FWindow->objectName()), qPrintable(name));
  }
  return nullptr;
}

void QtFormView::SetCaption(TControl control, const QString& text) {
  QObject* target = Find(control);
  if (auto* label = qobject_cast<QLabel*>(target)) {
    label->setText(text);
  } else if (auto* button = qobject_cast<QAbstractButton*>(target)) {
    button->setText(text);
  } else if (auto* action = qobject_cast<QAction*>(target)) {
    action->setText(text);
  } else if (auto* menu = qobject_cast<QMenu*>(target)) {
    menu->setTitle(text);
  } else if (auto* area = qobject_cast<QPlainTextEdit*>(target)) {
    area->setPlainText(text);
  }
}

void QtFormView::SetEnabled(TControl control, bool enabled) {
  QObject* target = Find(control);
  if (auto* menu = qobject_cast<QMenu*>(target)) {
    // A disabled menu must also refuse to open from the menu bar.
    menu->menuAction()->setEnabled(enabled);
    menu->setEnabled(enabled);
  } else if (auto* action = qobject_cast<QAction*>(target)) {
    action->setEnabled(enabled);
  } else if (auto* widget = qobject_cast<QWidget*>(target)) {
    widget->setEnabled(enabled);
  }
}

namespace {

// A bar reads "12 / 40" once a page of its step is done; a bar reset to its
// start, or without pages, shows no figures left over from a run before.
void ShowPagesAsText(QProgressBar* progress, bool pages) {
  progress->setTextVisible(pages && progress->value() > progress->minimum());
}

}  // namespace

void QtFormView::SetProgressRange(TControl bar, int minimum, int maximum) {
  auto* progress = qobject_cast<QProgressBar*>(Find(bar));
  if (!progress) return;
  if (maximum <= minimum) {
    // An empty range (a section without pages) is an empty, still bar; Qt
    // would show it as its busy animation, as if work were going on.
    progress->setRange(minimum, minimum + 1);
    progress->setValue(minimum);
    progress->setProperty("pages", false);
    ShowPagesAsText(progress, false);
    return;
  }
  progress->setRange(minimum, maximum);
  progress->setProperty("pages", true);
  ShowPagesAsText(progress, true);
}

void QtFormView::SetProgressPosition(TControl bar, int position) {
  auto* progress = qobject_cast<QProgressBar*>(Find(bar));
  if (!progress) return;
  progress->setValue(position);
  ShowPagesAsText(progress, progress->property("pages").toBool());
}

void QtFormView::SetStatusText(int panel, const QString& text) {
  auto* label = qobject_cast<QLabel*>(FindNamed(StatusPanelName(panel)));
  if (!label) return;
  label->setToolTip(text);
  // The file panel cuts a long path at its width as laid out, now and after.
  if (auto* elided = qobject_cast<ElidedLabel*>(label))
    elided->SetFullText(text);
  else
    label->setText(text);
}

void QtFormView::SetCursor(TCursor cursor) {
  if (!FWindow) return;
  if (cursor == TCursor::crHourGlass)
    FWindow->setCursor(Qt::WaitCursor);
  else
    FWindow->unsetCursor();
}

void QtFormView::SetActiveControl(TControl control) {
  if (auto* widget = qobject_cast<QWidget*>(Find(control))) {
    widget->setFocus(Qt::OtherFocusReason);
    // A default push button also answers Enter, as the active button does.
    if (auto* button = qobject_cast<QPushButton*>(widget)) button->setDefault(true);
  }
}

TModalResult QtFormView::MessageBox(const TFormMessage& message, const QString& caption, TMsgIcon icon,
                                    unsigned buttons, TMsgButton defaultButton) {
  QMessageBox::StandardButtons qtButtons;
  for (const ButtonPair& pair : kButtons)
    if (buttons & pair.Ours) qtButtons |= pair.Qt;
  if (!qtButtons) qtButtons = QMessageBox::Ok;

  QWidget* parent = FWindow && FWindow->isVisible() ? FWindow.data() : QApplication::activeWindow();
  DetailsBox box(ToQtIcon(icon), caption.isEmpty() ? QStringLiteral("Quarnel") : caption, message.Text, qtButtons,
                 parent);
  for (const ButtonPair& pair : kButtons)
    if (pair.Ours == defaultButton && (qtButtons & pair.Qt)) box.setDefaultButton(pair.Qt);
  // Behind "Show Details...": the text stays the box's own.
  if (!message.Details.isEmpty()) box.SetDetails(message.Details);
  // exec() runs a nested event loop, so completions and timers go on.
  const int answer = box.exec();
  for (const ButtonPair& pair : kButtons)
    if (answer == pair.Qt) return pair.Result;
  return TModalResult::mrCancel;  // closed without a button: Escape or the close box
}

std::optional<QString> QtFormView::ExecuteOpenDialog(const QString& fileName, const QString& filter) {
  // The folder the operator last chose from, where there is one.
  const QDir folder(FOpenFolder.isEmpty() || !QFileInfo(FOpenFolder).isDir() ? QDir::currentPath() : FOpenFolder);
  const QString start = fileName.isEmpty() ? folder.absolutePath() : folder.absoluteFilePath(fileName);
  const QString chosen = QFileDialog::getOpenFileName(FWindow, QString(), start, ToQtFileFilter(filter));
  if (chosen.isEmpty()) return std::nullopt;
  return chosen;
}

void QtFormView::ShowModal() {
  if (auto* dialog = qobject_cast<QDialog*>(FWindow.data())) {
    dialog->exec();
  } else if (FWindow) {
    FWindow->setWindowModality(Qt::ApplicationModal);
    FWindow->show();
  }
}

void QtFormView::Close() {
  if (FWindow) FWindow->close();
}

bool QtFormView::IsVisible() const { return FWindow && FWindow->isVisible(); }

void QtFormView::SetItems(TControl control, const QStringList& items, int itemIndex) {
  auto* combo = qobject_cast<QComboBox*>(Find(control));
  if (!combo) return;
  // Filling the list is not the operator's choice: no change handler runs.
  const QSignalBlocker quiet(combo);
  combo->clear();
  combo->addItems(items);
  combo->setCurrentIndex(itemIndex);
}

bool QtFormView::OpenUrl(const QString& url) { return QDesktopServices::openUrl(QUrl(url)); }
