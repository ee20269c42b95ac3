// T_frmMain_Label: the main window. Its creation, first show and destruction run the program's
// start-up and shutdown steps (StartUp.h) in their order. It shows the printer list, manages it,
// resolves the selected printer and offers the model's functions as a two-column button group;
// a second page holds the system options.
#pragma once

#include <QMainWindow>
#include <QSize>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/MainWindowServices.h"
#include "core/FunctionDispatch.h"
#include "core/PrinterList.h"
#include "language/LanguageChoice.h"
#include "params/LayoutRows.h"
#include "ui/WidgetRowControl.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTreeWidget;
class QWidget;

namespace tarq {

class T_frmPrinterManage_Label;

class T_frmMain_Label : public QMainWindow {
  Q_OBJECT
 public:
  explicit T_frmMain_Label(std::vector<std::string> args, MainWindowServices services = {},
                           QWidget* parent = nullptr);
  ~T_frmMain_Label() override;

  // Geometry constants of the window.
  static constexpr int kMargin = 12;
  static constexpr int kFunctionButtonWidth = 200;
  static constexpr int kFunctionButtonHeight = 30;
  // The printer list at its natural size (it grows with the window), the page strip, the
  // bottom buttons and the status line under them.
  static constexpr int kListWidth = 369;
  static constexpr int kListHeight = 168;
  static constexpr int kListTop = 30;
  static constexpr int kStripHeight = 28;
  static constexpr int kBottomButtonHeight = 30;
  static constexpr int kStatusHeight = 22;

  // The texts step (also run when the language changes).
  void LoadTexts();
  // The selection of the list's current row (lvPrinterListClick).
  void lvPrinterListClick();
  // Reloads the list from the file (LoadPrinterList) and selects a row.
  void ReloadPrinterList(int selectRow);
  int RememberedIndex() const { return rememberedIndex_; }
  // The printer entry dialog of the run (created after the main window, lives as long).
  void SetPrinterDialog(T_frmPrinterManage_Label* dialog) { printerDialog_ = dialog; }

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private slots:
  void btnQuitClick();
  void btnAdvancedSettingsClick();
  void btnConnectTestClick();
  void btnDeletePrinterClick();
  void btnAddPrinterClick();
  void btnModifyPrinterClick();
  void btnParameterSettingClick();
  void btnGetProtocolTypeClick();
  void btnSetToolLangOrOtherClick();
  void btnGetToolLangOrOtherClick();
  void btnMoreClick();
  void mitemGetPrtBasNameClick();
  void sbtnFunctionClick();
  void sbtnSysParaClick();
  void MouseClick();
  void OpenFormButtonClick();

 private:
  void FormCreate();
  void FormShow();
  void CreateControls();
  void CreateSystemOptionRows();
  void InstallWindowHooks();
  QPushButton* FunctionButton(const char* name);
  void LayoutFunctionButtons();
  void SetBtnPosi(QPushButton* button);
  void LayoutWindow(int shownButtons);
  void PlaceControls();
  bool RestoreSelectionWhenNone();
  bool RunIdentityPreCheck();
  void ShowOpenError(int code);
  // "name (port string)" of the selected printer, as the status line and the questions name it.
  std::string PrinterDescription() const;
  // The question text with "{0}" replaced by the printer (or the printer on a line of its own).
  static std::string NamingThePrinter(std::string text, const std::string& printer);
  // The status line after a fixed command: what was sent to which printer, or the error.
  void ShowStatus(const std::string& button, const std::string& error);
  void RunFixedCommand(const std::string& button);
  // The firmware button: the method step and the DFU decision, then a window or the tool.
  void FirmwareButtonClick();
  void ShowProtocol(const char* marker);
  // Runs a printer exchange away from the window thread with the busy line and Cancel; false
  // when the user cancelled it.
  bool AwayFromWindow(const std::function<void()>& work);
  SelectedPrinter CurrentPrinter() const;
  std::string TableText(const std::string& key) const;
  void RebuildLanguageChooser();

  std::vector<std::string> args_;
  MainWindowServices services_;
  T_frmPrinterManage_Label* printerDialog_ = nullptr;
  ModelListSource lists_;
  bool shown_ = false;

  // Window state.
  int rememberedIndex_ = 0;
  bool suppressRestore_ = false;
  bool rebuilding_ = false;
  int buttonCounter_ = 0;
  int shownButtons_ = 0;
  QSize naturalSize_;
  std::string deleteQuestion_;
  std::string restoreQuestion_;
  std::string portString_ = "USB";
  std::string portKind_ = "USB";
  FeatureForce frontLearnForce_ = FeatureForce::None;
  FeatureForce commandTestForce_ = FeatureForce::None;
  InterfaceLanguageList languages_;

  // Printer list.
  QLabel* lblPrinterList_ = nullptr;
  QTreeWidget* lvPrinterList_ = nullptr;
  QPushButton* btnAddPrinter_ = nullptr;
  QPushButton* btnModifyPrinter_ = nullptr;
  QPushButton* btnDeletePrinter_ = nullptr;
  QPushButton* btnConnectTest_ = nullptr;
  // Page switch.
  QWidget* scrollboxA_ = nullptr;
  QPushButton* sbtnFunction_ = nullptr;
  QPushButton* sbtnSysPara_ = nullptr;
  // Function page.
  QGroupBox* gpbFunction_ = nullptr;
  std::map<std::string, QPushButton*> functionButtons_;
  // System options page.
  QScrollArea* sboxSysPara_ = nullptr;
  QWidget* sysParaPanel_ = nullptr;
  TObj_Ult_PrtParaManage sysRows_;
  std::vector<std::unique_ptr<WidgetRowControl>> rowControls_;
  QLabel* txtlbl_PrtBasName_ = nullptr;
  QLineEdit* edtPrtBasName_ = nullptr;
  QPlainTextEdit* mmoInfo_ = nullptr;
  QLineEdit* edtInfo_PrtName_ = nullptr;
  QLabel* txtlbl_ToolLang_ = nullptr;
  QComboBox* cmbToolLang_ = nullptr;
  QLabel* txtlbl_LangID_ = nullptr;
  QLineEdit* txtLangID_ = nullptr;
  QLineEdit* edtInfo_PrtVpid_ = nullptr;
  QLabel* txtLbl_PrtVpidS_ = nullptr;
  QLineEdit* txtPrtVpidS_ = nullptr;
  QLabel* txtLbl_PrtVpidTemp_ = nullptr;
  QLineEdit* txtPrtVpidTemp_ = nullptr;
  QPushButton* btnVpidMg_ = nullptr;
  QLabel* txtlbl_Map_ = nullptr;
  QLineEdit* txtMap_ = nullptr;
  QLabel* txtlbl_ProtocolType_ = nullptr;
  QLineEdit* txtProtocolType_ = nullptr;
  QPushButton* btnGetProtocolType_ = nullptr;
  QWidget* pnlSetOrOther_ = nullptr;
  QPushButton* btnSetToolLangOrOther_ = nullptr;
  QPushButton* btnGetToolLangOrOther_ = nullptr;
  // Bottom row.
  QPushButton* btnDFU_ = nullptr;
  QPushButton* btnDFU2_ = nullptr;
  QPushButton* btnQuit_ = nullptr;
  QPushButton* btnMore_ = nullptr;
  QMenu* PMenuMore_ = nullptr;
  QMenu* mitemTest_ = nullptr;
  QLabel* lblStatus_ = nullptr;
};

}  // namespace tarq
