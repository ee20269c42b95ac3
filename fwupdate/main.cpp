// The Dfu Update Tool: writes firmware to a Tarq printer in update (DFU) mode with dfu-util.
// The utility starts it, without arguments, after it has switched the printer into update mode.
#include <QApplication>

#include "fwupdate/DfuToolWindow.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setOrganizationName(QStringLiteral("Tarq"));
  QApplication::setApplicationName(QStringLiteral("Dfu Update Tool"));
  tarq::fwupdate::DfuToolWindow window;
  window.show();
  return QApplication::exec();
}
