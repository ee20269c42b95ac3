// A bare Qt window holding the same kinds and number of widgets as the main window, for the
// start-up benchmark's comparison. It ends right after its first paint.
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTreeWidget>

#include "ui/QuitAfterFirstPaint.h"

// Every widget is created before show(), so the whole tree exists when the first paint happens.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  // Each widget gets a parent (window, central, group or panel), and Qt deletes children with
  // their parent, so none is deleted by hand.
  auto* central = new QWidget(&window);
  window.setCentralWidget(central);
  auto* list = new QTreeWidget(central);
  list->setGeometry(12, 30, 369, 168);
  list->setColumnCount(5);
  list->setHeaderHidden(true);
  auto* item = new QTreeWidgetItem(list);
  item->setText(0, "M01");
  item->setText(2, "NET,127.0.0.1:9100");
  new QLabel("Printers", central);
  for (int i = 0; i < 4; ++i) new QPushButton("Side", central);
  auto* group = new QGroupBox(central);
  group->setGeometry(12, 240, 499, 320);
  for (int i = 0; i < 16; ++i) {
    auto* button = new QPushButton("Function", group);
    // i % 2 picks the column and i / 2 the row, 49 px apart: button 15 lands at x 266, y 368.
    button->setGeometry(33 + (i % 2) * 233, 25 + (i / 2) * 49, 200, 30);
  }
  auto* scroll = new QScrollArea(central);
  auto* panel = new QWidget();
  scroll->setWidget(panel);
  // The area is hidden, so its panel's widgets are built but not drawn in the first paint.
  scroll->hide();
  for (int i = 0; i < 9; ++i) new QLabel("Row", panel);
  for (int i = 0; i < 8; ++i) new QLineEdit(panel);
  new QComboBox(panel);
  new QPlainTextEdit(panel);
  for (int i = 0; i < 5; ++i) new QPushButton("Row button", panel);
  for (int i = 0; i < 4; ++i) new QPushButton("Bottom", central);
  window.resize(523, 642);
  // The filter goes in before show() so it sees the first paint event.
  window.installEventFilter(new tarq::QuitAfterFirstPaint());
  window.show();
  // exec's return value becomes the process exit status.
  return QApplication::exec();
}
