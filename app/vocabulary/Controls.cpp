#include "Controls.h"

QString ControlObjectName(TControl control) {
  // No default: a control added to the enum without its name does not compile cleanly.
  switch (control) {
    case TControl::Button1: return QStringLiteral("Button1");
    case TControl::ButtonWrite: return QStringLiteral("ButtonWrite");
    case TControl::File1: return QStringLiteral("File1");
    case TControl::ComboBox1: return QStringLiteral("ComboBox1");
    case TControl::Label1: return QStringLiteral("Label1");
    case TControl::Label2: return QStringLiteral("Label2");
    case TControl::Label3: return QStringLiteral("Label3");
    case TControl::Label4: return QStringLiteral("Label4");
    case TControl::Label5: return QStringLiteral("Label5");
    case TControl::Label6: return QStringLiteral("Label6");
    case TControl::Label7: return QStringLiteral("Label7");
    case TControl::ProgressBar1: return QStringLiteral("ProgressBar1");
    case TControl::ProgressBar2: return QStringLiteral("ProgressBar2");
    case TControl::ProgressBar3: return QStringLiteral("ProgressBar3");
    case TControl::ProgressBar4: return QStringLiteral("ProgressBar4");
    case TControl::ResultFlashWrite: return QStringLiteral("ResultFlashWrite");
    case TControl::ResultEepromWrite: return QStringLiteral("ResultEepromWrite");
    case TControl::ResultFlashVerify: return QStringLiteral("ResultFlashVerify");
    case TControl::ResultEepromVerify: return QStringLiteral("ResultEepromVerify");
    case TControl::LabPage: return QStringLiteral("LabPage");
    case TControl::LabRetries: return QStringLiteral("LabRetries");
    case TControl::LabStatus: return QStringLiteral("LabStatus");
    case TControl::LabErrRetries: return QStringLiteral("LabErrRetries");
    case TControl::SearchButton: return QStringLiteral("Button1");
    case TControl::SearchVerdict: return QStringLiteral("Label2");
    case TControl::SearchAdvice: return QStringLiteral("Label3");
    case TControl::SearchDetails: return QStringLiteral("Details");
    case TControl::AboutWebAddress: return QStringLiteral("Label1");
    case TControl::AboutProduct: return QStringLiteral("Label2");
    case TControl::AboutVersion: return QStringLiteral("Label4");
    case TControl::LabelFile: return QStringLiteral("LabelFile");
    case TControl::LabelStatus: return QStringLiteral("LabelStatus");
    case TControl::ButtonStart: return QStringLiteral("ButtonStart");
    case TControl::ButtonStop: return QStringLiteral("ButtonStop");
    case TControl::ButtonFile: return QStringLiteral("ButtonFile");
    case TControl::SettingsPanel: return QStringLiteral("SettingsPanel");
    case TControl::ActionStart: return QStringLiteral("ActionStart");
    case TControl::ActionStop: return QStringLiteral("ActionStop");
    case TControl::ActionOpen: return QStringLiteral("ActionOpen");
    case TControl::FigureStarted: return QStringLiteral("FigureStarted");
    case TControl::FigurePassed: return QStringLiteral("FigurePassed");
    case TControl::FigureFailed: return QStringLiteral("FigureFailed");
    case TControl::FigureWritten: return QStringLiteral("FigureWritten");
    case TControl::FigureYield: return QStringLiteral("FigureYield");
    case TControl::FigureRate: return QStringLiteral("FigureRate");
    case TControl::FigureMean: return QStringLiteral("FigureMean");
  }
  return QString();
}
