#pragma once
// The application's windows in their order of creation: the main window
// first, then the About window, then the port search window, wired to each
// other. A front end creates one, gives each form its view, and runs Qt's
// event loop until the main window closes.

#include <QString>
#include <memory>

#include "About.h"
#include "Mainform.h"
#include "Portsearch.h"

constexpr const char* kApplicationTitle = "Quarnel";

struct TApplicationForms {
  TApplicationForms();
  ~TApplicationForms();

  std::unique_ptr<TMainForm> MainForm;
  std::unique_ptr<TAboutForm> AboutForm;
  std::unique_ptr<TPortSearchForm> PortSearchForm;
};
