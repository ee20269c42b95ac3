/*
 * Builds the main window by installing start-up hooks that create its widgets, set its icon and
 * show the initial protocol text, then running the shared start-up sequence with the command-line
 * arguments. The first show event runs the first-show steps and fills in the translated captions.
 * Destruction runs shutdown and then resets the hooks, because each captures this window's
 * pointer.
 */
#include "FormMain_Label.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "FormAdvancedSettings.h"
#include "Settings.h"
#include "StartUp.h"
#include "mdlGlobalVar.h"

namespace tarq {

namespace {
// Converts a std::string holding UTF-8 into a QString for the widgets.
QString Q(const std::string& text) { return QString::fromStdString(text); }
}  // namespace

T_frmMain_Label::T_frmMain_Label(std::vector<std::string> args, QWidget* parent)
    : QMainWindow(parent), args_(std::move(args)) {
  setObjectName("frmMain_Label");
  // Runs in the constructor so the hooks are installed before RunMainWindowCreation can call them.
  FormCreate();
}

T_frmMain_Label::~T_frmMain_Label() {
  // Shutdown runs while the hooks still point here. Afterwards they are set to nullptr so no later
  // start-up step calls into a destroyed window.
  RunShutdown();
  auto& hooks = StartUpHooks();
  hooks.CreateLayoutObjects = nullptr;
  hooks.LoadWindowIcon = nullptr;
  hooks.ShowInitialProtocol = nullptr;
  hooks.ClearSystemInfoBoxes = nullptr;
}

void T_frmMain_Label::InstallWindowHooks() {
  auto& hooks = StartUpHooks();
  // Every widget is parented to the central widget, which Qt then owns and deletes. The printer
  // list gets stretch factor 1, so it takes any extra height when the window grows.
  hooks.CreateLayoutObjects = [this] {
    auto* central = new QWidget(this);
    central->setObjectName("pnlMain");
    auto* layout = new QVBoxLayout(central);
    auto* lblPrinterList = new QLabel(central);
    lblPrinterList->setObjectName("lblPrinterList");
    layout->addWidget(lblPrinterList);
    lvPrinterList_ = new QTreeWidget(central);
    lvPrinterList_->setObjectName("lvPrinterList");
    layout->addWidget(lvPrinterList_, 1);
    edtProtocolType_ = new QLineEdit(central);
    edtProtocolType_->setObjectName("edtProtocolType");
    edtProtocolType_->setReadOnly(true);
    layout->addWidget(edtProtocolType_);
    auto* bottom = new QHBoxLayout();
    btnAdvancedSettings_ = new QPushButton(central);
    btnAdvancedSettings_->setObjectName("btnAdvancedSettings");
    btnQuit_ = new QPushButton(central);
    btnQuit_->setObjectName("btnQuit");
    bottom->addWidget(btnAdvancedSettings_);
    bottom->addStretch(1);
    bottom->addWidget(btnQuit_);
    layout->addLayout(bottom);
    setCentralWidget(central);
    connect(btnQuit_, &QPushButton::clicked, this, &T_frmMain_Label::btnQuitClick);
    connect(btnAdvancedSettings_, &QPushButton::clicked, this,
            &T_frmMain_Label::btnAdvancedSettingsClick);
    // Initial size only; the layout still adapts when the user resizes.
    resize(560, 480);
  };
  hooks.LoadWindowIcon = [this] {
    const QIcon icon(Q(Module().IconsFolder + "icon.ico"));
    setWindowIcon(icon);
    QApplication::setWindowIcon(icon);
  };
  hooks.ShowInitialProtocol = [this] {
    // The null check keeps this hook harmless if it runs before CreateLayoutObjects has built the
    // field.
    if (edtProtocolType_ != nullptr) edtProtocolType_->setText("TSPL,InitProtocolType");
  };
  // Installed as an empty function, so the start-up step that calls it does nothing for this
  // window.
  hooks.ClearSystemInfoBoxes = [] {};
}

void T_frmMain_Label::FormCreate() {
  InstallWindowHooks();
  RunMainWindowCreation(args_);
}

void T_frmMain_Label::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // showEvent fires again each time a hidden or minimised window is shown, so shown_ limits
  // FormShow to the first show.
  if (!shown_) {
    shown_ = true;
    FormShow();
  }
}

void T_frmMain_Label::FormShow() {
  RunFirstShow();
  setWindowTitle(Q(LookupText("FormMain_Label_Caption")));
  // Dereferences the buttons without a check. This relies on CreateLayoutObjects having run during
  // creation.
  btnQuit_->setText(Q(LookupText("FormMain_Label_btnQuit")));
  btnAdvancedSettings_->setText(Q(LookupText("Lang_All_00210172_14")));
}

void T_frmMain_Label::btnQuitClick() { QApplication::quit(); }

void T_frmMain_Label::btnAdvancedSettingsClick() {
  // Runs as a modal dialog on the stack: exec blocks until it closes, and the dialog is destroyed
  // when this handler returns.
  TfrmAdvancedSettings form(this);
  form.exec();
}

}  // namespace tarq
