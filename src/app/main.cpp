// tarq-utility: the desktop program.
#include <QApplication>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/FormMain_Label.h"
#include "app/FormPrinterManage_Label.h"
#include "app/ProgramServices.h"
#include "core/Prompt.h"
#include "core/StartUp.h"
#include "ui/QtPrompt.h"
#include "ui/QuitAfterFirstPaint.h"

int main(int argc, char* argv[]) {
  // The arguments are copied before QApplication exists, because QApplication may remove the Qt
  // options it recognises from argv. args therefore keeps the full command line.
  std::vector<std::string> args(argv, argv + argc);
  // The application and the windows are created only inside the callbacks, so RunProgram decides
  // when, and whether, they exist.
  std::unique_ptr<QApplication> app;
  std::unique_ptr<tarq::T_frmMain_Label> mainWindow;
  std::unique_ptr<tarq::T_frmPrinterManage_Label> printerDialog;

  tarq::InstallProgramModules();

  tarq::ProgramWindowSystem windows;
  windows.Initialise = [&] {
    app = std::make_unique<QApplication>(argc, argv);
    QApplication::setApplicationName("tarq-utility");
    tarq::SetPrompt(std::make_shared<tarq::QtPrompt>());
  };
  windows.CreateWindows = [&] {
    // The main window first, so it is the application's main window; then the printer entry
    // dialog, hidden, which lives for the whole run.
    mainWindow = std::make_unique<tarq::T_frmMain_Label>(args, tarq::ProgramMainWindowServices());
    printerDialog = std::make_unique<tarq::T_frmPrinterManage_Label>(
        tarq::ProgramPrinterDialogServices(), mainWindow.get());
    mainWindow->SetPrinterDialog(printerDialog.get());
    if (std::getenv("TARQ_QUIT_AFTER_FIRST_PAINT") != nullptr) {
      mainWindow->installEventFilter(new tarq::QuitAfterFirstPaint());
    }
    mainWindow->show();
  };
  windows.RunMessageLoop = [&] { return QApplication::exec(); };
  // The dialog is released first because its Qt parent is the main window. Destroying the main
  // window first would delete the dialog through Qt, and the unique_ptr would then delete it a
  // second time.
  windows.DestroyWindows = [&] {
    printerDialog.reset();
    mainWindow.reset();
  };

  const int result = tarq::RunProgram(args, windows);
  // The prompt is released before main returns.
  tarq::SetPrompt(nullptr);
  return result;
}
