// tarq-utility: the desktop program.
#include <QApplication>
#include <QGuiApplication>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "FormMain_Label.h"
#include "Prompt.h"
#include "QtPrompt.h"
#include "StartUp.h"

int main(int argc, char* argv[]) {
  std::vector<std::string> args(argv, argv + argc);
  std::unique_ptr<QApplication> app;
  std::unique_ptr<tarq::T_frmMain_Label> mainWindow;

  tarq::ProgramWindowSystem windows;
  windows.Initialise = [&] {
    app = std::make_unique<QApplication>(argc, argv);
    QApplication::setApplicationName("tarq-utility");
    tarq::SetPrompt(std::make_shared<tarq::QtPrompt>());
    if (QGuiApplication::platformName() == "vnc") {
      std::fprintf(stderr, "tarq-utility: serving the window over VNC (see QT_QPA_PLATFORM)\n");
    }
  };
  windows.CreateWindows = [&] {
    mainWindow = std::make_unique<tarq::T_frmMain_Label>(args);
    mainWindow->show();
  };
  windows.RunMessageLoop = [&] { return QApplication::exec(); };
  windows.DestroyWindows = [&] { mainWindow.reset(); };

  const int result = tarq::RunProgram(args, windows);
  tarq::SetPrompt(nullptr);
  return result;
}
