#include "Application.h"

TApplicationForms::TApplicationForms() {
  MainForm = std::make_unique<TMainForm>();
  AboutForm = std::make_unique<TAboutForm>();
  PortSearchForm = std::make_unique<TPortSearchForm>();
  MainForm->SetAboutForm(AboutForm.get());
  MainForm->SetPortSearchForm(PortSearchForm.get());
  PortSearchForm->SetMainForm(MainForm.get());
}

TApplicationForms::~TApplicationForms() {
  // The port search refers to the main window and the main window to both.
  PortSearchForm.reset();
  AboutForm.reset();
  MainForm.reset();
}
