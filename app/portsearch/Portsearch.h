#pragma once
// The port search window's logic (unit Portsearch): tries every adapter the
// adapter library lists, asks the device behind it for its identification
// registers, and accepts the first whose device matches the device profile;
// then counts down five seconds and closes. The main window reads FFound and
// the DeviceId of this window's link afterwards.

#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

#include "Component.h"
#include "Modbusclientext.h"
#include "Modbusconnection.h"
#include "Searchowner.h"
#include "View.h"

class QTimer;

class TPortSearchForm : public QObject, public TComponent {
  Q_OBJECT

 public:
  explicit TPortSearchForm(QObject* parent = nullptr);
  ~TPortSearchForm() override;

  void SetView(IFormView* view);
  IFormView* View() const { return FView; }
  void SetMainForm(ISearchOwner* form) { FMainForm = form; }
  // Searches adapter `index` alone instead of every adapter (a station, where
  // each adapter is examined by its own search); -1: every adapter.
  void SetOnlyAdapter(int32_t index) { FOnlyAdapter = index; }

  // Shows the window modally; returns when it has closed.
  void ShowModal();
  bool IsVisible() const;

  // Handlers.
  void FormActivate();
  void FormClose();  // the window closed, whatever closed it
  void Button1Click();
  void Button2Click();
  void Timer1Timer();

  // Operations.
  void StartSearch();
  void TryNextAdapter();
  void RequestIdentification();
  void ModbusClientExt1HoldingRegistersRead(TComponent* Sender, const TTransactionInfo& Info, uint16_t StartReg,
                                            uint16_t RegCount, const TRegValues& RegValues);
  void ReportMismatch(uint16_t mask);
  void ShowFound();
  void ShowNotFound();

  // Results and components.
  bool FFound = false;
  bool Found() const { return FFound; }
  // The identification words of the device last probed.
  const std::array<uint16_t, 16>& DeviceInfo() const { return FDeviceInfo; }
  bool Searching() const { return FSearching; }
  int32_t AdapterIndex() const { return FAdapterIndex; }
  // One line per adapter tried by the last search: its port and its answer.
  const QStringList& Journal() const { return FJournal; }
  // What the window says of the last search's end, as its labels show it:
  // "The ... is connected. " or "Unable to find the ... ", and the advice
  // under it (none after a find). The headless views report these.
  const QString& Verdict() const { return FVerdict; }
  const QString& Advice() const { return FAdvice; }
  TModbusConnection* ModbusConnection1() const { return FModbusConnection1; }
  TModbusClientExt* ModbusClientExt1() const { return FModbusClientExt1; }
  QTimer* Timer1() const { return FTimer1; }

 signals:
  void SearchFinished(bool found);

 private:
  void CloseWindow();
  bool Guard(const std::function<void()>& action);

  IFormView* FView = nullptr;
  ISearchOwner* FMainForm = nullptr;
  TModbusConnection* FModbusConnection1 = nullptr;  // owned as components
  TModbusClientExt* FModbusClientExt1 = nullptr;
  QTimer* FTimer1 = nullptr;

  int32_t FAdapterIndex = 0;
  int32_t FAdapterCount = 256;
  int32_t FOnlyAdapter = -1;
  std::array<uint16_t, 16> FDeviceInfo{};
  int32_t FCountdown = 0;
  // A search runs from StartSearch until Found or Not found; activations
  // meanwhile start nothing.
  bool FSearching = false;
  // The identification read in flight; completions of any other are stale.
  int32_t FPendingRequest = -1;
  // What each adapter of this search answered, one line each, for the
  // details area of the not-found display.
  QStringList FJournal;
  QString FVerdict;
  QString FAdvice;
};
