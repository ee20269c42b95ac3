// tarq-utility: the desktop program.
#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "FormMain_Label.h"
#include "FormPrinterManage_Label.h"
#include "ProgramServices.h"
#include "Prompt.h"
#include "QtPrompt.h"
#include "StartUp.h"

namespace {

// For the start-up benchmark: with TARQ_QUIT_AFTER_FIRST_PAINT set, the program ends as soon as
// the main window has painted once.
class QuitAfterFirstPaint : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !done_) {
      done_ = true;
      QTimer::singleShot(0, [] { QApplication::quit(); });
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  bool done_ = false;
};

}  // namespace

int main(int argc, char* argv[]) {
  std::vector<std::string> args(argv, argv + argc);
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
      mainWindow->installEventFilter(new QuitAfterFirstPaint());
    }
    mainWindow->show();
  };
  windows.RunMessageLoop = [&] { return QApplication::exec(); };
  windows.DestroyWindows = [&] {
    printerDialog.reset();
    mainWindow.reset();
  };

  const int result = tarq::RunProgram(args, windows);
  tarq::SetPrompt(nullptr);
  return result;
}
