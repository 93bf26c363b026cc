#include "Errorboundary.h"

#include <QCoreApplication>
#include <cstdint>
#include <new>

#include "Ftd2xx.h"
#include "Layertexts.h"
#include "Modbusconnection.h"
#include "Modbusfile.h"
#include "Pathtext.h"
#include "Quotedtext.h"
#include "View.h"

namespace {

// What the operator can do about an adapter status.
QString StatusHint(FT_STATUS status) {
  switch (status) {
    case FT_PERMISSION_DENIED:
      return QCoreApplication::translate("Errors", "add yourself to the dialout group and log in again");
    case FT_DEVICE_BUSY:
      return QCoreApplication::translate("Errors", "another program holds the port; close it and try again");
    case FT_DEVICE_NOT_FOUND: return QCoreApplication::translate("Errors", "check that the adapter is plugged in");
    case FT_IO_ERROR: return QCoreApplication::translate("Errors", "the adapter stopped working; plug it in again");
    default: return {};
  }
}

QString DescribeStatus(FT_STATUS status, const TModbusConnection* link) {
  const QString text = AdapterStatusText(status);
  QString message = !text.isEmpty() ? text : QCoreApplication::translate("Errors", "adapter error %1").arg(status);
  if (link) {
    FT_PortInfo info;
    const int index = link->DeviceId();
    if (FT_GetPortInfo(index, &info) == FT_OK && !info.Path.empty())
      message = QCoreApplication::translate("Errors", "%1 on %2").arg(message, QuotedText(PathText(info.Path)));
    else
      message = QCoreApplication::translate("Errors", "%1 on adapter %2").arg(message).arg(index);
  }
  const QString hint = StatusHint(status);
  if (!hint.isEmpty()) message += QStringLiteral(": ") + hint;
  return message;
}

}  // namespace

QString DescribeError(std::exception_ptr error, const TModbusConnection* link) {
  try {
    if (error) std::rethrow_exception(error);
    return {};
  } catch (EAdapterStatus status) {
    return DescribeStatus(status, link);
  } catch (TModbusFileError e) {
    return e == feDataIndex ? QCoreApplication::translate("Errors", "File record error: register index out of range")
                            : QCoreApplication::translate("Errors", "File record error: record index out of range");
  } catch (const std::bad_alloc&) {
    return QCoreApplication::translate("Errors", "Out of memory");
  } catch (const std::exception& e) {
    const QString what = QString::fromUtf8(e.what());
    return what.isEmpty() ? QCoreApplication::translate("Errors", "Unexpected error") : what;
  } catch (...) {
    return QCoreApplication::translate("Errors", "Unexpected error");
  }
}

void ShowError(IFormView* view, std::exception_ptr error, const TModbusConnection* link) {
  if (!view) return;
  const QString text = DescribeError(error, link);
  try {
    view->MessageBox(FormMessage(TMessageId::ErrorDisplay, text), QString(), TMsgIcon::Error, mbOK, mbOK);
  } catch (...) {
    // A view that fails to show the error has nowhere else to put it.
  }
}

bool RunGuarded(IFormView* view, const std::function<void()>& action, const TModbusConnection* link) {
  try {
    action();
    return true;
  } catch (...) {
    ShowError(view, std::current_exception(), link);
    return false;
  }
}
