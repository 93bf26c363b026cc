#include "Portdiagnosis.h"

#include "Porturl.h"
#include "Quotedtext.h"

const char* const kLatencyUdevRule =
    "ACTION==\"add\", SUBSYSTEM==\"usb-serial\", DRIVER==\"ftdi_sio\", ATTR{latency_timer}=\"1\"";

std::vector<PortSurvey> SurveyPorts(bool tryOpen, FT_STATUS* listStatus) {
  std::vector<PortSurvey> ports;
  uint32_t count = 0;
  const FT_STATUS st = FT_CreateDeviceInfoList(&count);
  if (listStatus) *listStatus = st;
  if (st != FT_OK) return ports;
  for (uint32_t i = 0; i < count; ++i) {
    PortSurvey p;
    p.Index = static_cast<int32_t>(i);
    p.InfoStatus = FT_GetPortInfo(p.Index, &p.Info);
    // A network port is reached by the search itself, whose details say what
    // happened; a trial open would spend the connect time-out on it twice.
    if (tryOpen && !ftd2xx_posix::LooksLikePortUrl(p.Info.Path)) {
      FT_HANDLE h = nullptr;
      p.OpenStatus = FT_Open(p.Index, &h);
      if (p.OpenStatus == FT_OK) FT_Close(h);
    }
    ports.push_back(std::move(p));
  }
  return ports;
}

QString OpenFailureAdvice(const std::string& path, FT_STATUS status) {
  const QString port = ShownPath(path);
  const QString reason = QString::fromLatin1(FT_StatusText(status));
  switch (status) {
    case FT_PERMISSION_DENIED:
      return QStringLiteral(
                 "cannot open %1: %2. Add your user to the dialout group "
                 "(sudo usermod -aG dialout $USER), then log out and in again.")
          .arg(port, reason);
    case FT_DEVICE_BUSY:
      return QStringLiteral(
                 "cannot open %1: %2. Another program holds %1; close it "
                 "(fuser -v %1 shows which) and try again.")
          .arg(port, reason);
    case FT_DEVICE_NOT_FOUND:
      return QStringLiteral("cannot open %1: %2. Check that the adapter is plugged in and the path is right.")
          .arg(port, reason);
    case FT_NOT_A_SERIAL_PORT:
      return QStringLiteral("cannot open %1: %2. Name the adapter's terminal, for example /dev/ttyUSB0.")
          .arg(port, reason);
    default: return QStringLiteral("cannot open %1: %2.").arg(port, reason);
  }
}

QString LatencyAdvice(const FT_PortInfo& info) {
  if (info.LatencyTimerMs <= 1) return {};
  return QStringLiteral(
             "%1: the FTDI latency timer is %2 ms and stays there; every reply then waits for it. "
             "Set it to 1 ms for good with a udev rule, e.g. in "
             "/etc/udev/rules.d/99-ftdi-latency.rules:\n  %3\n"
             "then run: sudo udevadm control --reload && sudo udevadm trigger "
             "(or plug the adapter in again).")
      .arg(ShownPath(info.Path))
      .arg(info.LatencyTimerMs)
      .arg(QLatin1String(kLatencyUdevRule));
}
