#include <CLI/CLI.hpp>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>

#include "Application.h"
#include "Builtinsimulator.h"
#include "Commands.h"
#include "Flashsession.h"
#include "Ftd2xx.h"
#include "Helpformat.h"
#include "Hexfile.h"
#include "Memsection.h"

namespace {

// Where the bundled examples are. A program run from its build folder uses
// the sources it was built from; every other copy, installed or moved, uses
// the examples installed beside it, so it never reaches into a source tree.
QString ExamplesDir() {
  const QString exeDir = QDir(QCoreApplication::applicationDirPath()).canonicalPath();
  if (exeDir == QDir(QStringLiteral(QUARNEL_BUILD_BIN_DIR)).canonicalPath())
    return QStringLiteral(QUARNEL_SOURCE_DIR "/examples");
  return QDir::cleanPath(exeDir + QStringLiteral("/" QUARNEL_EXAMPLES_FROM_BIN));
}

struct Geometry {
  uint32_t Start = 0;
  uint16_t PageSize = 0;
  uint16_t PageCount = 0;
};

// Compares a section's memory with the file's contents for it; `detail`
// says where they first differ.
bool SameAsFile(const QString& file, const Geometry& g, const std::vector<uint8_t>& memory, QString* detail) {
  THexFile image(g.Start, g.PageCount, g.PageSize);
  if (image.Open(file.toStdString()) != 0 || image.Parse() != 0) {
    *detail = QStringLiteral("the file cannot be read again");
    return false;
  }
  image.Close();
  if (memory.size() != image.Size()) {
    *detail = QStringLiteral("the device holds %1 bytes, the section %2").arg(memory.size()).arg(image.Size());
    return false;
  }
  for (size_t i = 0; i < memory.size(); ++i) {
    if (memory[i] != image.Data()[i]) {
      *detail = QStringLiteral("first difference at 0x%1: device 0x%2, file 0x%3")
                    .arg(g.Start + i, 8, 16, QLatin1Char('0'))
                    .arg(memory[i], 2, 16, QLatin1Char('0'))
                    .arg(image.Data()[i], 2, 16, QLatin1Char('0'));
      return false;
    }
  }
  *detail = QStringLiteral("%1 bytes equal").arg(memory.size());
  return true;
}

}  // namespace

int RunDemoCommand(const CommonOptions& common, const DemoOptions& demo, CliOutput& out) {
  const QString examples = ExamplesDir();
  const auto chosen = [&](const std::string& given, const char* bundled) {
    return QFileInfo(given.empty() ? examples + QLatin1Char('/') + QLatin1String(bundled)
                                   : QString::fromStdString(given))
        .absoluteFilePath();
  };
  const QString firmware = chosen(demo.HexFile, "firmware.hex");
  const QString config = chosen(demo.Config, "setup.ini");
  if ((demo.HexFile.empty() && !QFileInfo(firmware).isFile()) || (demo.Config.empty() && !QFileInfo(config).isFile())) {
    out.Error(QStringLiteral("the bundled firmware.hex and setup.ini are not in %1; "
                             "name them with --firmware and --config")
                  .arg(examples));
    return ToInt(ExitStatus::Usage);
  }
  // Only the simulated device is listed: the demo never touches a real adapter.
  if (common.Ports.empty()) FT_SetPortPaths(std::vector<std::string>{});
  std::unique_ptr<TBuiltInSimulator> simulator = StartBuiltInSimulator(common.SimulatorLineTiming);
  if (!simulator) {
    out.Error(QStringLiteral("the built-in simulated device could not be started (no pseudo-terminal)"));
    return ToInt(ExitStatus::Refused);
  }
  out.Info(QStringLiteral("simulated device on %1; flashing %2 with the profile %3")
               .arg(QString::fromStdString(simulator->PortPath()), firmware, config));

  CommonOptions runOptions = common;
  runOptions.Config = config.toStdString();
  FlashOptions flash;
  flash.HexFile = firmware.toStdString();
  Geometry flashGeometry, eepromGeometry;
  FlashSessionHooks hooks;
  hooks.AfterRun = [&](TApplicationForms& forms) {
    // The geometry the device reported during the run.
    const TMemSection* f = forms.MainForm->FlashSection();
    const TMemSection* e = forms.MainForm->EepromSection();
    flashGeometry = {f->StartAddress, f->PageSize, f->PageCount};
    eepromGeometry = {e->StartAddress, e->PageSize, e->PageCount};
  };
  RunReport report;
  ExitStatus status = RunFlashSession(runOptions, flash, out, &report, hooks);

  if (status == ExitStatus::Ok) {
    QString flashDetail, eepromDetail;
    const bool flashSame = SameAsFile(firmware, flashGeometry, simulator->FlashMemory(), &flashDetail);
    const bool eepromSame = SameAsFile(firmware, eepromGeometry, simulator->EepromMemory(), &eepromDetail);
    report.MemoriesMatch = flashSame && eepromSame;
    out.Result(
        QStringLiteral("Simulated flash  : %1 (%2)").arg(flashSame ? "equals the file" : "DIFFERS", flashDetail));
    out.Result(
        QStringLiteral("Simulated eeprom : %1 (%2)").arg(eepromSame ? "equals the file" : "DIFFERS", eepromDetail));
    if (!*report.MemoriesMatch) {
      status = ExitStatus::StepFailed;
      report.ExitStatus = ToInt(status);
      report.Reason = QStringLiteral("the simulated device's memories differ from the file");
    }
  }
  AddToReport(report, out.Report());
  if (!out.Json())
    for (const QString& line : ResultLines(report)) out.Result(line);
  simulator.reset();
  return ToInt(status);
}

CliCommand DemoCommand() {
  CliCommand c;
  c.Register = [](CLI::App& program, CommandLine& line) {
    CLI::App* cmd = program.add_subcommand(
        "demo",
        Described("Flash the example firmware into a simulated device",
                  "Start the built-in simulated device, flash the example firmware into it and check its memories"));
    cmd->add_option(
           "--firmware", line.Demo.HexFile,
           Described("HEX file instead of examples/firmware.hex", "HEX file to flash instead of examples/firmware.hex"))
        ->type_name("FILE.hex");
    return cmd;
  };
  c.Complete = [](CommandLine& line) -> std::string {
    if (line.Given("--config")) line.Demo.Config = line.Common.Config;
    return {};
  };
  c.Needs = [](const CommandLine& line) {
    CommandNeeds needs;
    // The bundled example's profile unless one is named.
    needs.Profile = line.Given("--config");
    needs.Simulator = false;  // it starts its own
    return needs;
  };
  c.Run = [](const CommandLine& line, CliOutput& out) { return RunDemoCommand(line.Common, line.Demo, out); };
  return c;
}
