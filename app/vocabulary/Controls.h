#pragma once
// Every control the application logic shows something in, for each window:
// the logic names a control by this enum, so a misspelt or missing control
// is a compile error. The Qt windows find the widget by its object name in
// the window's .ui file (ControlObjectName); views without widgets ignore
// the controls.

#include <QString>
#include <array>

enum class TControl {
  // The main window (MainForm.ui).
  Button1,      // connect / disconnect
  ButtonWrite,  // start programming
  File1,        // the "File" menu
  ComboBox1,    // the hidden device address list
  Label1,       // identification values: vendor name ... application
  Label2,
  Label3,
  Label4,
  Label5,
  Label6,
  Label7,
  ProgressBar1,  // page progress of the four steps
  ProgressBar2,
  ProgressBar3,
  ProgressBar4,
  ResultFlashWrite,  // result of each step: "OK", "FALSE", "SKIP" or "---"
  ResultEepromWrite,
  ResultFlashVerify,
  ResultEepromVerify,
  LabPage,  // the hidden transfer counters
  LabRetries,
  LabStatus,  // the status number of the last write acknowledgement
  LabErrRetries,

  // The port search window (PortSearchForm.ui).
  SearchButton,   // Button1: Start, OK or Retry
  SearchVerdict,  // Label2
  SearchAdvice,   // Label3
  SearchDetails,  // the details area under the not-found texts

  // The About window (AboutForm.ui).
  AboutWebAddress,  // Label1
  AboutProduct,     // Label2
  AboutVersion,     // Label4

  // The station window (StationForm.ui).
  LabelFile,
  LabelStatus,
  ButtonStart,
  ButtonStop,
  ButtonFile,
  SettingsPanel,
  ActionStart,
  ActionStop,
  ActionOpen,
  FigureStarted,
  FigurePassed,
  FigureFailed,
  FigureWritten,
  FigureYield,
  FigureRate,
  FigureMean,
};

// The main window's values of the seven identification objects, by object id.
constexpr std::array<TControl, 7> kIdentificationLabels = {TControl::Label1, TControl::Label2, TControl::Label3,
                                                           TControl::Label4, TControl::Label5, TControl::Label6,
                                                           TControl::Label7};

// The bar and the result label of each programming step, by step number
// (TRunStep): flash write, EEPROM write, flash verify, EEPROM verify.
struct TStepControls {
  TControl Bar;
  TControl Result;
};
constexpr std::array<TStepControls, 4> kStepControls = {{
    {TControl::ProgressBar1, TControl::ResultFlashWrite},
    {TControl::ProgressBar2, TControl::ResultEepromWrite},
    {TControl::ProgressBar3, TControl::ResultFlashVerify},
    {TControl::ProgressBar4, TControl::ResultEepromVerify},
}};

// The object name of the control's widget in its window's .ui file.
QString ControlObjectName(TControl control);
