#pragma once
// What the application logic needs of a window: captions, enabled flags,
// progress positions, status panels, message boxes with the operator's
// answer, the file dialog, and modal showing. Controls are named by TControl
// (Controls.h); the Qt windows find each one's widget in their .ui files by
// its object name, and tests record them.
// Views without widgets (the command line, a station's bays) follow a run by
// what the main window's logic announces (its steps, pages and results, see
// TMainForm's signals), not by these names.
//
// Everything is called on the thread that runs Qt's event loop.

#include <QString>
#include <QStringList>
#include <optional>

#include "Controls.h"
#include "Operatormessages.h"

enum class TMsgIcon { None, Information, Warning, Error, Question };

enum TMsgButton : unsigned { mbOK = 1u << 0, mbYes = 1u << 1, mbNo = 1u << 2, mbCancel = 1u << 3 };

enum class TModalResult { mrNone, mrOk, mrCancel, mrYes, mrNo };

enum class TCursor { crDefault, crHourGlass };

class IFormView {
 public:
  virtual ~IFormView() = default;

  virtual void SetCaption(TControl control, const QString& text) = 0;
  virtual void SetEnabled(TControl control, bool enabled) = 0;
  // Progress bars: range and position.
  virtual void SetProgressRange(TControl bar, int minimum, int maximum) = 0;
  virtual void SetProgressPosition(TControl bar, int position) = 0;
  // Status bar panel text (the main window has panels 0 and 1).
  virtual void SetStatusText(int panel, const QString& text) = 0;
  virtual void SetCursor(TCursor cursor) = 0;
  virtual void SetActiveControl(TControl control) = 0;

  // A modal message box showing `message.Text`; returns the button the
  // operator pressed. Views that answer for an operator (the command line,
  // tests) go by `message.Id`, never by the text. The event loop keeps
  // running while it is open (completions and timers go on). `caption` empty
  // means the application's title.
  virtual TModalResult MessageBox(const TFormMessage& message, const QString& caption, TMsgIcon icon, unsigned buttons,
                                  TMsgButton defaultButton) = 0;
  // The file-open dialog: the chosen path, or nothing when cancelled.
  virtual std::optional<QString> ExecuteOpenDialog(const QString& fileName, const QString& filter) = 0;

  // Modal showing of this window: returns when the logic calls Close().
  // The view calls the logic's FormActivate handler when the window becomes
  // active.
  virtual void ShowModal() = 0;
  // Closes the window. Whatever closes a window (this call, its close box),
  // the view then calls the logic's FormClose handler where the form has one.
  virtual void Close() = 0;
  virtual bool IsVisible() const = 0;

  // The items of a list control (ComboBox1) and its selected index.
  virtual void SetItems(TControl control, const QStringList& items, int itemIndex) {
    (void)control;
    (void)items;
    (void)itemIndex;
  }
  // Opens an address with the system's default handler; false when that failed.
  virtual bool OpenUrl(const QString& url) {
    (void)url;
    return false;
  }
};
