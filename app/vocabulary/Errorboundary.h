#pragma once
// The application's exception display. Errors raised inside the logic (an
// adapter status thrown as EAdapterStatus, TModbusFileError, EModbusConnection,
// any std::exception) must never reach Qt's event loop: every handler, timer
// and completion runs its work through RunGuarded, which shows what escaped
// as a modal error box and returns.

#include <QString>
#include <exception>
#include <functional>

class IFormView;
class TModbusConnection;

// A clear text for the error in `error`. `link` (may be null) names the
// adapter whose port the text mentions when the error is an adapter status.
QString DescribeError(std::exception_ptr error, const TModbusConnection* link = nullptr);

// Shows `error` as an error box (icon Error, button OK) in `view`.
void ShowError(IFormView* view, std::exception_ptr error, const TModbusConnection* link = nullptr);

// Runs `action`; returns false when it raised (the error has been shown).
bool RunGuarded(IFormView* view, const std::function<void()>& action, const TModbusConnection* link = nullptr);
