#include "Clioutput.h"

void CliOutput::Line(std::FILE* out, const QString& text) {
  if (FProgress) FProgress->BreakLine();
  std::fputs(text.toLocal8Bit().constData(), out);
  std::fputc('\n', out);
  std::fflush(out);
}

void CliOutput::WindowMessage(const QString& text, TMsgIcon icon, const QString& details) {
  // The window's texts keep their own spacing and line breaks; only the
  // surrounding blanks of "    No file selected.    " are trimmed for a line.
  const QString shown = text.trimmed();
  switch (icon) {
    case TMsgIcon::Error:
      if (FReport) FReport->NoteError(shown);
      Line(stderr, QStringLiteral("error: ") + shown);
      break;
    case TMsgIcon::Warning:
      if (FReport) FReport->AddWarning(shown);
      Line(stderr, QStringLiteral("warning: ") + shown);
      break;
    default:
      // Plain boxes carry failures too ("Device not respond"); they go to
      // stderr like the others so that stdout holds only the report.
      Line(stderr, shown);
      break;
  }
  if (details.isEmpty()) return;
  for (const QString& line : details.split(QLatin1Char('\n'))) Line(stderr, QStringLiteral("  ") + line);
}

void CliOutput::Answer(const QString& question, const QString& answer) {
  if (FQuiet) return;
  Line(stderr, question.trimmed() + QStringLiteral(" -> ") + answer);
}

void CliOutput::Error(const QString& text) {
  if (FReport) FReport->NoteError(text);
  Line(stderr, QStringLiteral("error: ") + text);
}

void CliOutput::Warning(const QString& text) {
  if (FReport) FReport->AddWarning(text);
  Line(stderr, QStringLiteral("warning: ") + text);
}

void CliOutput::Info(const QString& text) {
  if (!FQuiet) Line(stderr, text);
}

void CliOutput::Result(const QString& text) {
  if (!FJson) Line(stdout, text);
}
