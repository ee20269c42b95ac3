// T_frmMain_Label: the main window. Its creation, first show and destruction run the program's
// start-up and shutdown steps (StartUp.h) in their order.
#pragma once

#include <QMainWindow>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace tarq {

class T_frmMain_Label : public QMainWindow {
  Q_OBJECT
 public:
  explicit T_frmMain_Label(std::vector<std::string> args, QWidget* parent = nullptr);
  ~T_frmMain_Label() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private slots:
  void btnQuitClick();
  void btnAdvancedSettingsClick();

 private:
  void FormCreate();
  void FormShow();
  void InstallWindowHooks();

  std::vector<std::string> args_;
  bool shown_ = false;
  QTreeWidget* lvPrinterList_ = nullptr;
  QLineEdit* edtProtocolType_ = nullptr;
  QPushButton* btnAdvancedSettings_ = nullptr;
  QPushButton* btnQuit_ = nullptr;
};

}  // namespace tarq
