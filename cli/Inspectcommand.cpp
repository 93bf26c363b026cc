// quarnel-cli inspect: what a firmware file holds for each section, and the page
// plan a write step would follow, with the geometry from the device or the
// command line. Writes nothing.

#include <CLI/CLI.hpp>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <optional>

#include "Commands.h"
#include "Devicequery.h"
#include "Deviceregisters.h"
#include "Exitstatus.h"
#include "Filecheck.h"
#include "Filecontents.h"
#include "Firmwarecheck.h"
#include "Helpformat.h"
#include "Interruption.h"
#include "Mismatchreplies.h"
#include "Pathtext.h"
#include "Portdiagnosis.h"
#include "Profilebridge.h"
#include "Quotedtext.h"
#include "Unwrittenreport.h"
#include "Unwrittentext.h"
#include "Wireobserver.h"

namespace {
namespace R = DeviceRegisters;

SectionGeometry FromDescriptor(const std::vector<uint16_t>& d) {
  namespace W = R::DescriptorWord;
  SectionGeometry g;
  g.StartAddress = static_cast<uint32_t>(d[W::StartHigh]) << 16 | d[W::StartLow];
  g.Kind = d[W::Kind];
  g.PageSize = d[W::PageSize];
  g.PageCount = d[W::PageCount];
  return g;
}

// "Intel HEX", "S-records", "ELF", "raw binary at 0x00810000".
QString FormatTitle(const TImageReader& reader) {
  switch (reader.Format) {
    case ifHex: return QStringLiteral("Intel HEX");
    case ifSrec: return QStringLiteral("S-records");
    case ifElf: return QStringLiteral("ELF");
    case ifBin: return QStringLiteral("raw binary at 0x%1").arg(reader.Address, 8, 16, QLatin1Char('0'));
  }
  return {};
}

// Page indexes as ranges: "0-3, 7".
QString PageRanges(const std::vector<int>& pages) {
  QStringList parts;
  for (size_t i = 0; i < pages.size();) {
    size_t j = i;
    while (j + 1 < pages.size() && pages[j + 1] == pages[j] + 1) ++j;
    parts << (i == j ? QString::number(pages[i]) : QStringLiteral("%1-%2").arg(pages[i]).arg(pages[j]));
    i = j + 1;
  }
  return parts.join(QStringLiteral(", "));
}

// What a write run would leave out of the file, every range of it, and the
// addresses it gives twice; the warnings of the report say the same.
void ListFileCheck(CliOutput& out, const QString& file, const TFileCheck& check) {
  for (const TAddressRange& r : check.Unwritten)
    out.Result(QStringLiteral("not written: %1, %2 %3 that no memory of the device takes")
                   .arg(AddressRangeText(r))
                   .arg(r.Bytes())
                   .arg(r.Bytes() == 1 ? QStringLiteral("byte") : QStringLiteral("bytes")));
  const TAfterEnd& after = check.AfterEnd;
  if (after.Records > 0) {
    QStringList details{QStringLiteral("%1 %2")
                            .arg(after.Bytes)
                            .arg(after.Bytes == 1 ? QStringLiteral("byte") : QStringLiteral("bytes"))};
    if (after.Bytes > 0) details << AddressRangeText({after.Start, after.End});
    if (after.Unreadable > 0) details << QStringLiteral("%1 that cannot be read").arg(after.Unreadable);
    out.Result(QStringLiteral("not read: %1 %2 (%3) after the end record at line %4")
                   .arg(after.Records)
                   .arg(after.Records == 1 ? QStringLiteral("record") : QStringLiteral("records"))
                   .arg(details.join(QStringLiteral(", ")))
                   .arg(after.EndLine));
  }
  if (check.WrittenTwice > 0)
    out.Result(QStringLiteral("written twice: %1 %2; the later record wins")
                   .arg(check.WrittenTwice)
                   .arg(check.WrittenTwice == 1 ? QStringLiteral("byte") : QStringLiteral("bytes")));
  if (!out.Report()) return;
  for (const QString& text : {UnwrittenAccount(file, check), WrittenTwiceSentence(file, check)})
    if (!text.isEmpty()) out.Report()->AddWarning(text);
}

// The geometry of both sections from the first adapter whose device the
// profile accepts.
bool GeometryFromDevice(CliOutput& out, bool trace, SectionGeometry* flash, SectionGeometry* eeprom, QString* port) {
  FT_STATUS listStatus = FT_OK;
  const std::vector<PortSurvey> ports = SurveyPorts(false, &listStatus);
  DeviceQuery query;
  WireObserver wire(trace ? stderr : nullptr, TraceTimeOfDay);
  wire.Attach(query.Link(), "inspect");
  for (const PortSurvey& p : ports) {
    if (InterruptionSignal()) return false;
    const FT_STATUS open = query.Open(p.Index);
    if (open != FT_OK) {
      out.Warning(OpenFailureAdvice(p.Info.Path, open));
      continue;
    }
    const RegisterAnswer ident = query.ReadHoldingRegisters(R::IdentificationBlock, R::IdentificationLength);
    if (ident.Status != tsOk || ident.Values.size() < 16) continue;
    std::array<uint16_t, 16> words{};
    std::copy_n(ident.Values.begin(), 16, words.begin());
    if (const uint16_t mask = CompareWithProfile(words)) {
      out.Warning(QStringLiteral("%1: %2").arg(ShownPath(p.Info.Path), MismatchText(mask)));
      continue;
    }
    const RegisterAnswer f = query.ReadHoldingRegisters(R::FlashDescriptorBlock, R::DescriptorLength);
    const RegisterAnswer e = query.ReadHoldingRegisters(R::EepromDescriptorBlock, R::DescriptorLength);
    query.Close();
    if (f.Status != tsOk || e.Status != tsOk || f.Values.size() < R::DescriptorLength ||
        e.Values.size() < R::DescriptorLength) {
      out.Warning(QStringLiteral("%1: the section descriptors could not be read").arg(ShownPath(p.Info.Path)));
      continue;
    }
    *flash = FromDescriptor(f.Values);
    *eeprom = FromDescriptor(e.Values);
    *port = PathText(p.Info.Path);
    return true;
  }
  return false;
}

// A file that cannot be read: the error, and in the report the window's words
// with the place of a refused record.
int RefuseFile(CliOutput& out, const QString& file, const FirmwareFileCheck& checked) {
  const ReaderChoice& choice = checked.Choice;
  const FirmwareRead& check = checked.Check;
  out.Error(checked.Error);
  if (out.Report()) {
    // The window's words as the message, what stderr said as the reason.
    out.Report()->SetMessage(WindowText(checked));
    out.Report()->SetReason(checked.Error);
  }
  if (checked.Failed == FirmwareFileCheck::Failure::Refused && out.Report()) {
    QJsonObject o;
    o.insert(QStringLiteral("file"), file);
    o.insert(QStringLiteral("format"), FormatName(choice.Reader));
    o.insert(QStringLiteral("error"), check.Error);
    if (choice.Reader.Format == ifElf)
      o.insert(QStringLiteral("offset"), static_cast<qint64>(check.Offset));
    else
      o.insert(QStringLiteral("line"), check.Line);
    out.Report()->Merge(o);
  }
  return ToInt(ExitStatus::Usage);
}

// The two sections' geometry: from the command line, and what it leaves out
// from the device; false when no device the profile accepts answered.
bool ChooseGeometry(const CommonOptions& common, const InspectOptions& inspect, CliOutput& out,
                    SectionGeometry* flash, SectionGeometry* eeprom, QString* source) {
  *flash = inspect.Flash;
  *eeprom = inspect.Eeprom;
  *source = QStringLiteral("command line");
  if (inspect.HaveFlash && inspect.HaveEeprom) return true;
  ReadProfile(PathText(common.Config));
  SectionGeometry devFlash, devEeprom;
  QString port;
  if (!GeometryFromDevice(out, common.Trace, &devFlash, &devEeprom, &port)) {
    out.Error(
        QStringLiteral("no device the profile accepts answered, so the section geometry is unknown: "
                       "connect the device, or give --flash and --eeprom START:PAGESIZE:PAGECOUNT[:KIND]"));
    return false;
  }
  if (!inspect.HaveFlash) *flash = devFlash;
  if (!inspect.HaveEeprom) *eeprom = devEeprom;
  *source = QStringLiteral("device on ") + QuotedText(port);
  return true;
}

// One section's line and JSON object: its geometry, its data and the pages a
// write step would send; nothing when the file does not read for it.
std::optional<QJsonObject> ShowSection(CliOutput& out, const TFileContents& contents, const TImageReader& reader,
                                       const char* name, int number, const SectionGeometry& g) {
  const SectionContents c = InspectSection(contents, g, reader, number);
  if (!c.Read.Readable) {
    out.Error(QStringLiteral("%1 section: %2").arg(QLatin1String(name), c.Read.Problem));
    return std::nullopt;
  }
  QJsonObject s;
  s.insert(QStringLiteral("section"), QLatin1String(name));
  s.insert(QStringLiteral("start_address"), static_cast<qint64>(g.StartAddress));
  s.insert(QStringLiteral("page_size"), g.PageSize);
  s.insert(QStringLiteral("page_count"), g.PageCount);
  s.insert(QStringLiteral("kind"), g.Kind);
  s.insert(QStringLiteral("data_bytes"), static_cast<qint64>(c.DataBytes));
  QJsonArray pages;
  for (int p : c.Pages) pages.append(p);
  s.insert(QStringLiteral("pages"), pages);
  QString line = QStringLiteral("%1: start 0x%2, %3 pages of %4 bytes, kind %5: %6 data bytes, ")
                     .arg(QLatin1String(name), -7)
                     .arg(g.StartAddress, 8, 16, QLatin1Char('0'))
                     .arg(g.PageCount)
                     .arg(g.PageSize)
                     .arg(g.Kind)
                     .arg(c.DataBytes);
  if (c.DataBytes == 0)
    line += QStringLiteral("nothing to send (SKIP)");
  else
    line += QStringLiteral("%1 %2 would be sent: %3")
                .arg(c.Pages.size())
                .arg(c.Pages.size() == 1 ? QStringLiteral("page") : QStringLiteral("pages"), PageRanges(c.Pages));
  out.Result(line);
  return s;
}

}  // namespace

int RunInspectCommand(const CommonOptions& common, const InspectOptions& inspect, CliOutput& out) {
  const QString file = PathText(AbsolutePathBytes(inspect.HexFile));
  // Read once: the check, both sections and the check of the file whole all
  // look at these bytes.
  TFileContents contents;
  contents.Load(PathBytes(file));
  const FirmwareFileCheck checked = CheckFirmwareFile(contents, file, inspect.Format);
  if (checked.Failed != FirmwareFileCheck::Failure::None) return RefuseFile(out, file, checked);
  const ReaderChoice& choice = checked.Choice;

  SectionGeometry flash, eeprom;
  QString source;
  if (!ChooseGeometry(common, inspect, out, &flash, &eeprom, &source)) return ToInt(ExitStatus::Refused);

  QJsonArray sections;
  const struct {
    const char* Name;
    const SectionGeometry* Geometry;
    int Number;
  } table[] = {{"flash", &flash, 0}, {"eeprom", &eeprom, 1}};
  out.Result(QStringLiteral("%1 (%2, geometry from the %3)").arg(QuotedText(file), FormatTitle(choice.Reader), source));
  for (const auto& row : table) {
    const std::optional<QJsonObject> section =
        ShowSection(out, contents, choice.Reader, row.Name, row.Number, *row.Geometry);
    if (!section) return ToInt(ExitStatus::Usage);
    sections.append(*section);
  }
  // The file whole, against both windows: what a write run would ask about.
  const TSectionWindow windows[] = {{flash.StartAddress, uint64_t{flash.PageCount} * flash.PageSize},
                                    {eeprom.StartAddress, uint64_t{eeprom.PageCount} * eeprom.PageSize}};
  const TFileCheck whole = CheckImageContents(contents, choice.Reader, windows);
  ListFileCheck(out, file, whole);
  if (out.Report()) {
    QJsonObject o;
    o.insert(QStringLiteral("file"), file);
    o.insert(QStringLiteral("format"), FormatName(choice.Reader));
    if (choice.Reader.Format == ifBin) o.insert(QStringLiteral("address"), static_cast<qint64>(choice.Reader.Address));
    o.insert(QStringLiteral("geometry_from"), source);
    o.insert(QStringLiteral("sections"), sections);
    o.insert(QStringLiteral("unwritten"), UnwrittenJson(whole));
    o.insert(QStringLiteral("written_twice"), static_cast<double>(whole.WrittenTwice));
    out.Report()->Merge(o);
  }
  return ToInt(ExitStatus::Ok);
}

CliCommand InspectCommand() {
  CliCommand c;
  c.Register = [](CLI::App& program, CommandLine& line) {
    CLI::App* cmd = program.add_subcommand(
        "inspect", Described("Show the pages the FIRMWARE file would send",
                             "Show what the FIRMWARE file holds for each section and which pages would "
                             "be sent; writes nothing"));
    cmd->add_option(
           "FIRMWARE", line.Inspect.HexFile,
           Described("The firmware file to read", "The firmware file to read: Intel HEX, S-record, ELF or raw binary"))
        ->required()
        ->type_name("");
    cmd->add_option("--flash", line.FlashGeometry,
                    Described("Flash geometry instead of asking the device",
                              "Flash section geometry instead of asking the device"))
        ->type_name("START:PAGESIZE:PAGECOUNT[:KIND]");
    cmd->add_option("--eeprom", line.EepromGeometry,
                    Described("EEPROM geometry instead of asking the device",
                              "EEPROM section geometry instead of asking the device"))
        ->type_name("START:PAGESIZE:PAGECOUNT[:KIND]");
    return cmd;
  };
  c.Complete = [](CommandLine& line) -> std::string {
    std::string error;
    InspectOptions& inspect = line.Inspect;
    if (!line.FlashGeometry.empty()) {
      inspect.HaveFlash = ParseSectionGeometry(line.FlashGeometry, &inspect.Flash, &error);
      if (!inspect.HaveFlash) return "--flash: " + error;
    }
    if (!line.EepromGeometry.empty()) {
      inspect.HaveEeprom = ParseSectionGeometry(line.EepromGeometry, &inspect.Eeprom, &error);
      if (!inspect.HaveEeprom) return "--eeprom: " + error;
    }
    return {};
  };
  c.Run = [](const CommandLine& line, CliOutput& out) { return RunInspectCommand(line.Common, line.Inspect, out); };
  return c;
}
