// quarnel-cli serials import FILE --serial-list postgresql://...#NAME: a
// list of numbers (MAC addresses, pre-printed labels) loaded once into the
// line's database, for every station to take from with --serial-list URL.

#include <CLI/CLI.hpp>
#include <QJsonObject>

#include "Commands.h"
#include "Databaseserials.h"
#include "Exitstatus.h"
#include "Helpformat.h"
#include "Serialfiles.h"
#include "Seriallist.h"

namespace {

int Refuse(CliOutput& out, ExitStatus status, const std::string& error) {
  const QString text = QString::fromStdString(error);
  out.Error(text);
  if (out.Report()) {
    out.Report()->SetMessage(text);
    out.Report()->SetReason(text);
  }
  return ToInt(status);
}

int RunSerialsImport(const CommandLine& line, CliOutput& out) {
  const std::string& target = *line.Serial.List;
  if (!TDatabaseSerialSource::Names(target))
    return Refuse(out, ExitStatus::Usage,
                  "serials import loads a list into a database: --serial-list postgresql://user@host:port/dbname"
                  "[#NAME] (a list file needs no loading: --serial-list FILE takes from it as it is)");
  std::string error;
  const std::optional<std::string> text = ReadSourceFile(line.SerialsFile, &error);
  if (!text)
    return Refuse(out, ExitStatus::Usage, error.empty() ? "the list " + line.SerialsFile + " does not exist" : error);
  std::vector<TListValue> values;
  if (!ParseSerialList(line.SerialsFile, *text, &values, &error)) return Refuse(out, ExitStatus::Usage, error);
  if (values.empty()) return Refuse(out, ExitStatus::Usage, "the list " + line.SerialsFile + " holds no number");
  bool duplicates = false;
  const std::optional<size_t> loaded = ImportSerialList(target, values, &error, &duplicates);
  // A list holding some of them already is refused whole, as a line expects
  // of numbers it must never give twice.
  if (!loaded) return Refuse(out, duplicates ? ExitStatus::Refused : ExitStatus::ReportUnwritable, error);
  TDatabaseSerialSource source;
  std::string ignored;
  source.OpenList(target, &ignored);
  const QString shown = QString::fromStdString(source.Path());
  if (out.Report())
    out.Report()->Merge({{QStringLiteral("list"), shown}, {QStringLiteral("loaded"), static_cast<qint64>(*loaded)}});
  if (!out.Json()) out.Result(QStringLiteral("loaded %1 numbers into the list %2").arg(*loaded).arg(shown));
  return ToInt(ExitStatus::Ok);
}

}  // namespace

CliCommand SerialsCommand() {
  CliCommand c;
  c.Register = [](CLI::App& program, CommandLine& line) {
    CLI::App* cmd = program.add_subcommand(
        "serials", Described("Load a list of numbers into the line's database",
                             "Load a list of numbers (MAC addresses, pre-printed labels) into the line's database "
                             "once, for the stations' --serial-list postgresql://...#NAME"));
    cmd->require_subcommand(1);
    CLI::App* import = cmd->add_subcommand(
        "import", Described("Load FILE as the list --serial-list URL#NAME",
                            "Load FILE (one number a line, each once) as the list --serial-list URL[#NAME] names; a "
                            "list that holds any of them already is refused (exit 3) and nothing is loaded"));
    import->add_option("FILE", line.SerialsFile,
                       Described("The list file", "The list file: one value a line, decimal or 0x hex"))
        ->required()
        ->type_name("");
    return cmd;
  };
  c.Complete = [](CommandLine& line) -> std::string {
    if (!line.Serial.List) return "serials import needs --serial-list postgresql://user@host:port/dbname[#NAME]";
    return {};
  };
  c.Needs = [](const CommandLine&) {
    CommandNeeds needs;
    needs.Profile = false;
    needs.SerialList = true;
    needs.FirmwareOptions = false;
    needs.Simulator = false;
    needs.Progress = false;
    return needs;
  };
  c.Run = [](const CommandLine& line, CliOutput& out) { return RunSerialsImport(line, out); };
  return c;
}
