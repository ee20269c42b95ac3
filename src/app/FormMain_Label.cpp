/*
 * The utility's main window: it builds its controls with fixed geometry and fills them through the
 * shared start-up hooks. The constructor installs each hook as a lambda on this window and then
 * runs the main-window creation; the destructor runs shutdown and clears the same hooks. The
 * system options are rows in sysRows_, whose LayOut call gives the panel its height, and the
 * visibility of the language rows is decided again each time the texts load. Texts come from
 * LookupText for named keys and from TableText for "Lang_All_" keys.
 */
#include "app/FormMain_Label.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTreeWidget>

#include "catalog/mdlOemClass.h"
#include "core/mdlGlobalVar.h"
#include "core/mdlTarqVar.h"
#include "core/Roles.h"
#include "core/Settings.h"
#include "core/StartUp.h"
#include "core/SystemLanguage.h"
#include "language/NumberedTexts.h"
#include "language/TextTable.h"
#include "ui/LanguageFont.h"
#include "ui/QtText.h"

namespace tarq {

namespace {


// Pixel sizes for the side buttons beside the printer list, the bottom row, and the label and row
// height of the system-option rows.
constexpr int kSideButtonWidth = 122;
constexpr int kSideButtonHeight = 32;
constexpr int kBottomButtonWidth = 110;
constexpr int kRowLabelWidth = 130;
constexpr int kRowHeight = 24;

// The function buttons in layout order (the order of the layout table).
constexpr const char* kFunctionButtons[] = {
    "btnPrinterInformation", "btnPrintText", "btnPrintConfigInfo", "btnStartLearn",
    "btnFrontLearn", "btnParameterSetting", "btnFactorySetting", "Button2", "btnModelTest",
    "Button3", "Button1", "btnCommandTest", "Button4", "btnScanTest", "btnAdvancedSettings",
    "btnRfidSet"};

}  // namespace

T_frmMain_Label::T_frmMain_Label(std::vector<std::string> args, MainWindowServices services,
                                 QWidget* parent)
    : QMainWindow(parent), args_(std::move(args)), services_(std::move(services)) {
  setObjectName("frmMain_Label");
  // lists_ is set before FormCreate, so it is in place before any hook runs.
  lists_ = ModelListSource::Program();
  FormCreate();
}

T_frmMain_Label::~T_frmMain_Label() {
  // Shutdown runs while the hooks are still set; they are cleared afterwards because each one
  // captures this and would point to a destroyed window.
  RunShutdown();
  auto& hooks = StartUpHooks();
  hooks.CreateLayoutObjects = nullptr;
  hooks.LoadWindowIcon = nullptr;
  hooks.ShowInitialProtocol = nullptr;
  hooks.LayoutSystemOptions = nullptr;
  hooks.LoadMainWindowTexts = nullptr;
  hooks.ClearSystemInfoBoxes = nullptr;
  hooks.LoadPrinterList = nullptr;
  hooks.ApplyLanguageFont = nullptr;
  hooks.ApplyStoredLanguage = nullptr;
}

std::string T_frmMain_Label::TableText(const std::string& key) const { return LookupTableText(key); }

void T_frmMain_Label::InstallWindowHooks() {
  auto& hooks = StartUpHooks();
  // Each lambda captures this, so a hook is valid only while the window lives.
  hooks.CreateLayoutObjects = [this] { CreateControls(); };
  hooks.LoadWindowIcon = [this] {
    const QIcon icon(Q(Module().IconsFolder + "icon.ico"));
    setWindowIcon(icon);
    QApplication::setWindowIcon(icon);
  };
  hooks.ShowInitialProtocol = [this] { ShowProtocol("InitProtocolType"); };
  hooks.LayoutSystemOptions = [this] {
    // LayOut returns the bottom of the last row, which becomes the panel height; the width is
    // always kMargin * 2 + 400.
    const int bottom = sysRows_.LayOut(kMargin);
    sysParaPanel_->resize(kMargin * 2 + 400, bottom);
  };
  hooks.LoadMainWindowTexts = [this] { LoadTexts(); };
  hooks.ClearSystemInfoBoxes = [this] {
    for (QLineEdit* box : {edtInfo_PrtName_, edtInfo_PrtVpid_, txtPrtVpidS_}) {
      box->setReadOnly(true);
      box->clear();
    }
    mmoInfo_->setReadOnly(true);
    mmoInfo_->clear();
  };
  hooks.LoadPrinterList = [this] {
    // The flag is set to true here and is not reset by this hook; row 0 is selected after the
    // reload.
    suppressRestore_ = true;
    ReloadPrinterList(0);
  };
  hooks.ApplyLanguageFont = [this] {
    ApplyLanguageFont(this);
    PlaceControls();  // labels sized themselves to their text; the status line spans the window
  };
  hooks.ApplyStoredLanguage = [this] {
    const std::string id = ApplyStoredLanguage(languages_);
    // An empty ID leaves the chooser as it is; an ID not in the chooser makes findData return -1,
    // which leaves it with no selection.
    if (!id.empty()) cmbToolLang_->setCurrentIndex(cmbToolLang_->findData(Q(id)));
  };
}

void T_frmMain_Label::FormCreate() {
  InstallWindowHooks();
  // The hooks are installed first, so they are in place when the creation runs.
  RunMainWindowCreation(args_);
}

void T_frmMain_Label::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // showEvent arrives on every show; the flag lets FormShow run on the first one only.
  if (!shown_) {
    shown_ = true;
    FormShow();
  }
}

void T_frmMain_Label::FormShow() { RunFirstShow(); }

// Buttons are created hidden at a fixed size and registered by name; LoadTexts reaches them
// through functionButtons_.at(), which throws std::out_of_range for a name not registered here.
QPushButton* T_frmMain_Label::FunctionButton(const char* name) {
  auto* button = new QPushButton(gpbFunction_);
  button->setObjectName(name);
  button->setFixedSize(kFunctionButtonWidth, kFunctionButtonHeight);
  button->hide();
  functionButtons_[name] = button;
  return button;
}

void T_frmMain_Label::CreateControls() {
  auto* central = new QWidget(this);
  central->setObjectName("pnlMain");
  setCentralWidget(central);

  lblPrinterList_ = new QLabel(central);
  lblPrinterList_->setObjectName("lblPrinterList");
  lblPrinterList_->setGeometry(kMargin, 8, kListWidth, 20);

  lvPrinterList_ = new QTreeWidget(central);
  lvPrinterList_->setObjectName("lvPrinterList");
  lvPrinterList_->setGeometry(kMargin, kListTop, kListWidth, kListHeight);
  // The five columns hold name, kind, port, notes and version, filled in by ReloadPrinterList.
  lvPrinterList_->setColumnCount(5);
  lvPrinterList_->setHeaderHidden(true);
  lvPrinterList_->setRootIsDecorated(false);
  lvPrinterList_->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvPrinterList_->setSelectionMode(QAbstractItemView::SingleSelection);
  lvPrinterList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The window draws the rows: the selected row white on navy, the others black on white.
  lvPrinterList_->setStyleSheet(
      "QTreeWidget { background: white; color: black; }"
      "QTreeWidget::item { color: black; background: white; }"
      "QTreeWidget::item:selected { color: white; background: navy; }");
  lvPrinterList_->installEventFilter(this);
  connect(lvPrinterList_, &QTreeWidget::itemClicked, this, [this] { lvPrinterListClick(); });

  const int sideLeft = kMargin + kListWidth + 8;
  int sideTop = kListTop;
  // The four buttons stack downwards 40 px apart (32 high plus an 8 px gap), starting level with
  // the list's top.
  for (auto [member, name] : {std::pair{&btnAddPrinter_, "btnAddPrinter"},
                              std::pair{&btnModifyPrinter_, "btnModifyPrinter"},
                              std::pair{&btnDeletePrinter_, "btnDeletePrinter"},
                              std::pair{&btnConnectTest_, "btnConnectTest"}}) {
    *member = new QPushButton(central);
    (*member)->setObjectName(name);
    (*member)->setGeometry(sideLeft, sideTop, kSideButtonWidth, kSideButtonHeight);
    sideTop += kSideButtonHeight + 8;
  }
  connect(btnDeletePrinter_, &QPushButton::clicked, this, &T_frmMain_Label::btnDeletePrinterClick);
  connect(btnAddPrinter_, &QPushButton::clicked, this, &T_frmMain_Label::btnAddPrinterClick);
  connect(btnModifyPrinter_, &QPushButton::clicked, this, &T_frmMain_Label::btnModifyPrinterClick);
  connect(btnConnectTest_, &QPushButton::clicked, this, &T_frmMain_Label::btnConnectTestClick);

  scrollboxA_ = new QWidget(central);
  scrollboxA_->setObjectName("scrollboxA");
  sbtnFunction_ = new QPushButton(scrollboxA_);
  sbtnFunction_->setObjectName("sbtnFunction");
  sbtnSysPara_ = new QPushButton(scrollboxA_);
  sbtnSysPara_->setObjectName("sbtnSysPara");
  // Both buttons share the parent scrollboxA_, so auto-exclusive checking makes them one pair of
  // tabs: checking one unchecks the other.
  for (QPushButton* tab : {sbtnFunction_, sbtnSysPara_}) {
    tab->setFlat(true);
    tab->setCheckable(true);
    tab->setAutoExclusive(true);
  }
  sbtnFunction_->setGeometry(0, 0, 140, kStripHeight);
  sbtnSysPara_->setGeometry(144, 0, 140, kStripHeight);
  sbtnFunction_->setChecked(true);
  connect(sbtnFunction_, &QPushButton::clicked, this, &T_frmMain_Label::sbtnFunctionClick);
  connect(sbtnSysPara_, &QPushButton::clicked, this, &T_frmMain_Label::sbtnSysParaClick);

  gpbFunction_ = new QGroupBox(central);
  gpbFunction_->setObjectName("gpbFunction");
  for (const char* name : kFunctionButtons) {
    QPushButton* button = FunctionButton(name);
    const std::string key(name);
    // Routing by name: parameter settings and advanced settings have their own slots, ten names go
    // to MouseClick, and the remaining four (btnCommandTest, Button4, btnScanTest, btnRfidSet) go
    // to OpenFormButtonClick.
    if (key == "btnParameterSetting") {
      connect(button, &QPushButton::clicked, this, &T_frmMain_Label::btnParameterSettingClick);
    } else if (key == "btnAdvancedSettings") {
      connect(button, &QPushButton::clicked, this, &T_frmMain_Label::btnAdvancedSettingsClick);
    } else if (key == "btnPrintConfigInfo" || key == "btnStartLearn" || key == "btnFrontLearn" ||
               key == "btnModelTest" || key == "btnFactorySetting" ||
               key == "btnPrinterInformation" || key == "btnPrintText" || key == "Button1" ||
               key == "Button2" || key == "Button3") {
      connect(button, &QPushButton::clicked, this, &T_frmMain_Label::MouseClick);
    } else {
      connect(button, &QPushButton::clicked, this, &T_frmMain_Label::OpenFormButtonClick);
    }
  }

  sboxSysPara_ = new QScrollArea(central);
  sboxSysPara_->setObjectName("sboxSysPara");
  // The panel is created without a parent; setWidget reparents it into the scroll area. With
  // widget resizing off, it keeps the size that LayOut's bottom gives it, and the area scrolls it.
  sysParaPanel_ = new QWidget();
  sysParaPanel_->setObjectName("pnlSysPara");
  sboxSysPara_->setWidget(sysParaPanel_);
  sboxSysPara_->setWidgetResizable(false);
  sboxSysPara_->hide();
  CreateSystemOptionRows();

  btnDFU_ = new QPushButton(central);
  btnDFU_->setObjectName("btnDFU");
  btnDFU2_ = new QPushButton(central);
  btnDFU2_->setObjectName("btnDFU2");
  btnQuit_ = new QPushButton(central);
  btnQuit_->setObjectName("btnQuit");
  btnMore_ = new QPushButton("+", central);
  btnMore_->setObjectName("btnMore");
  // The bottom buttons are only sized here; their positions are not set in this function.
  for (QPushButton* button : {btnDFU_, btnDFU2_, btnQuit_}) {
    button->resize(kBottomButtonWidth, kBottomButtonHeight);
  }
  btnMore_->resize(kBottomButtonHeight, kBottomButtonHeight);
  // The status line under the bottom row: what the last fixed command sent, or its error.
  lblStatus_ = new QLabel(central);
  lblStatus_->setObjectName("lblStatus");
  lblStatus_->setFrameShape(QFrame::StyledPanel);
  lblStatus_->setFrameShadow(QFrame::Sunken);
  lblStatus_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  connect(btnDFU_, &QPushButton::clicked, this, &T_frmMain_Label::OpenFormButtonClick);
  connect(btnDFU2_, &QPushButton::clicked, this, &T_frmMain_Label::OpenFormButtonClick);
  connect(btnQuit_, &QPushButton::clicked, this, &T_frmMain_Label::btnQuitClick);
  connect(btnMore_, &QPushButton::clicked, this, &T_frmMain_Label::btnMoreClick);

  PMenuMore_ = new QMenu(this);
  PMenuMore_->setObjectName("PMenuMore");
  // The menu titles are literal and not taken from the language texts.
  mitemTest_ = PMenuMore_->addMenu("Test");
  mitemTest_->setObjectName("mitemTest");
  QAction* basName = mitemTest_->addAction("GetPrtBasName");
  basName->setObjectName("mitemGetPrtBasName");
  connect(basName, &QAction::triggered, this, &T_frmMain_Label::mitemGetPrtBasNameClick);

  LayoutWindow(0);
}

void T_frmMain_Label::CreateSystemOptionRows() {
  QWidget* p = sysParaPanel_;
  // Labels and edits are made at y 0; only their horizontal place and size are fixed here.
  auto label = [p](QLabel** member, const char* name) {
    *member = new QLabel(p);
    (*member)->setObjectName(name);
    (*member)->setGeometry(kMargin, 0, kRowLabelWidth, kRowHeight);
    return *member;
  };
  auto edit = [p](QLineEdit** member, const char* name, bool readOnly) {
    *member = new QLineEdit(p);
    (*member)->setObjectName(name);
    (*member)->setGeometry(kMargin + kRowLabelWidth + 6, 0, 220, kRowHeight);
    (*member)->setReadOnly(readOnly);
    return *member;
  };
  // Each control is wrapped in a WidgetRowControl owned by rowControls_, and the row keeps only a
  // raw pointer, so rowControls_ must outlive any use of sysRows_.
  auto row = [this](const char* name, int height, bool visible, std::initializer_list<QWidget*> controls) {
    TObj_Ult_PrtPara* r = sysRows_.Add();
    r->Name = name;
    r->Height = height;
    r->Visible = visible;
    for (QWidget* c : controls) {
      rowControls_.push_back(std::make_unique<WidgetRowControl>(c));
      r->AddControl(rowControls_.back().get());
    }
  };
  // Rows that depend on the marker (PrtBasName, VpidMg, Map, ProtocolType) show only with it; the
  // Info, PrtName and Vpid rows start hidden. The visibility of ToolLang and LangID is later
  // replaced by RebuildLanguageChooser.
  const bool real = HasRealMarker();

  row("PrtBasName", kRowHeight, real,
      {label(&txtlbl_PrtBasName_, "txtlbl_PrtBasName"), edit(&edtPrtBasName_, "edtPrtBasName", true)});
  mmoInfo_ = new QPlainTextEdit(p);
  mmoInfo_->setObjectName("mmoInfo");
  mmoInfo_->setGeometry(kMargin, 0, 360, 60);
  row("Info", 60, false, {mmoInfo_});
  row("PrtName", kRowHeight, false, {edit(&edtInfo_PrtName_, "edtInfo_PrtName", true)});
  cmbToolLang_ = new QComboBox(p);
  cmbToolLang_->setObjectName("cmbToolLang");
  cmbToolLang_->setGeometry(kMargin + kRowLabelWidth + 6, 0, 220, kRowHeight);
  row("ToolLang", kRowHeight, true, {label(&txtlbl_ToolLang_, "txtlbl_ToolLang"), cmbToolLang_});
  row("LangID", kRowHeight, true, {label(&txtlbl_LangID_, "txtlbl_LangID"), edit(&txtLangID_, "txtLangID", true)});
  row("PrtVpid", kRowHeight, false, {edit(&edtInfo_PrtVpid_, "edtInfo_PrtVpid", true)});
  row("PrtVpidS", kRowHeight, false,
      {label(&txtLbl_PrtVpidS_, "txtLbl_PrtVpidS"), edit(&txtPrtVpidS_, "txtPrtVpidS", true)});
  row("PrtVpidTemp", kRowHeight, false,
      {label(&txtLbl_PrtVpidTemp_, "txtLbl_PrtVpidTemp"), edit(&txtPrtVpidTemp_, "txtPrtVpidTemp", false)});
  btnVpidMg_ = new QPushButton(p);
  btnVpidMg_->setObjectName("btnVpidMg");
  btnVpidMg_->setGeometry(kMargin, 0, 220, kRowHeight + 4);
  // This button is connected to btnGetProtocolTypeClick, the same slot as btnGetProtocolType_.
  connect(btnVpidMg_, &QPushButton::clicked, this, &T_frmMain_Label::btnGetProtocolTypeClick);
  row("VpidMg", kRowHeight + 4, real, {btnVpidMg_});
  row("Map", kRowHeight, real, {label(&txtlbl_Map_, "txtlbl_Map"), edit(&txtMap_, "txtMap", true)});
  btnGetProtocolType_ = new QPushButton(p);
  btnGetProtocolType_->setObjectName("btnGetProtocolType");
  // The edit ends at kMargin + 136 + 220 = kMargin + 356, so kMargin + 362 puts this button 6 px
  // to the right of it.
  btnGetProtocolType_->setGeometry(kMargin + kRowLabelWidth + 232, 0, 90, kRowHeight);
  connect(btnGetProtocolType_, &QPushButton::clicked, this, &T_frmMain_Label::btnGetProtocolTypeClick);
  row("ProtocolType", kRowHeight, real,
      {label(&txtlbl_ProtocolType_, "txtlbl_ProtocolType"),
       edit(&txtProtocolType_, "txtProtocolType", true), btnGetProtocolType_});
  pnlSetOrOther_ = new QWidget(p);
  pnlSetOrOther_->setObjectName("pnlSetOrOther");
  pnlSetOrOther_->setGeometry(kMargin, 0, 360, 32);
  btnSetToolLangOrOther_ = new QPushButton(pnlSetOrOther_);
  btnSetToolLangOrOther_->setObjectName("btnSetToolLangOrOther");
  // These coordinates are inside pnlSetOrOther_: Set starts at 136 and Get at 246, 10 px after
  // Set's 100 px width.
  btnSetToolLangOrOther_->setGeometry(kRowLabelWidth + 6, 2, 100, 28);
  btnGetToolLangOrOther_ = new QPushButton(pnlSetOrOther_);
  btnGetToolLangOrOther_->setObjectName("btnGetToolLangOrOther");
  btnGetToolLangOrOther_->setGeometry(kRowLabelWidth + 116, 2, 100, 28);
  connect(btnSetToolLangOrOther_, &QPushButton::clicked, this,
          &T_frmMain_Label::btnSetToolLangOrOtherClick);
  connect(btnGetToolLangOrOther_, &QPushButton::clicked, this,
          &T_frmMain_Label::btnGetToolLangOrOtherClick);
  row("SetOrOther", 32, true, {pnlSetOrOther_});
}

void T_frmMain_Label::LoadTexts() {
  auto text = [](const char* key) { return Q(LookupText(key)); };
  // Caption: the edition's own version text when it sets one, else the language file's.
  const TOemClass* edition = CurrentEdition();
  // An edition with VersionMode 1 supplies its own version text; otherwise it is read from the
  // language file's "Global" section, key "_Version".
  const std::string version = (edition != nullptr && edition->VersionMode == 1)
                                  ? edition->VersionText
                                  : ReadCatalog(Module().LanguageFileName, "Global", "_Version");
  // With CaptionMode 1 the title is the display name and a space (left out when the name is
  // empty), the table text, the edition suffix, two spaces and the version.
  if (edition != nullptr && edition->CaptionMode == 1) {
    std::string caption;
    if (!edition->DisplayName.empty()) caption = edition->DisplayName + " ";
    caption += TableText("Lang_All_00210171_11");
    caption += edition->EditionSuffix();
    setWindowTitle(Q(caption + "  " + version));
  } else {
    setWindowTitle(Q(LookupText("FormMain_Label_Caption") + "  " + version));
  }

  lblPrinterList_->setText(text("FormMain_Label_lblPrinterList"));
  btnAddPrinter_->setText(text("FormMain_Label_btnAddPrinter"));
  btnModifyPrinter_->setText(text("FormMain_Label_btnModifyPrinter"));
  btnDeletePrinter_->setText(text("FormMain_Label_btnDeletePrinter"));
  btnConnectTest_->setText(text("FormMain_Label_btnConnectTest"));
  // The group box gets no title; its text is shown on the sbtnFunction_ tab instead.
  gpbFunction_->setTitle(QString());
  // btnRfidSet is missing from this map and takes its text from the numbered texts below.
  const std::map<std::string, std::string> keys = {
      {"btnPrinterInformation", "FormMain_Label_btnPrinterInformation"},
      {"btnPrintText", "FormMain_Label_btnPrintText"},
      {"btnPrintConfigInfo", "Lang_All_00210337_11"},
      {"btnStartLearn", "Lang_All_00210338_11"},
      {"btnFrontLearn", "Lang_All_00210339_11"},
      {"btnModelTest", "FormMain_Label_btnModelTest"},
      {"btnParameterSetting", "FormMain_Label_btnParameterSetting"},
      {"btnFactorySetting", "FormMain_Label_btnFactorySetting"},
      {"Button1", "FormMain_Label_btnDLF"},
      {"Button2", "FormMain_Label_btnDLFile"},
      {"Button3", "FormMain_Label_btnDLUF"},
      {"Button4", "FormMain_Label_btnPrinterStatus"},
      {"btnCommandTest", "FormMain_Label_btnCommandTest"},
      {"btnAdvancedSettings", "Lang_All_00210172_14"},
      {"btnScanTest", "FormMain_Label_btnScanTest"},
  };
  for (const auto& [name, key] : keys) {
    // rfind with start 0 is a prefix test: "Lang_All_" keys go to the text table, all others to
    // LookupText.
    const bool tableKey = key.rfind("Lang_All_", 0) == 0;
    functionButtons_.at(name)->setText(Q(tableKey ? TableText(key) : LookupText(key)));
  }
  btnDFU_->setText(text("FormMain_Label_btnDFU"));
  btnQuit_->setText(text("FormMain_Label_btnQuit"));
  // The numbered texts are read once here and kept for the windows that show them.
  LoadNumberedTexts();
  // NumberedText is read only after LoadNumberedTexts has run just above.
  functionButtons_.at("btnRfidSet")->setText(Q(NumberedText(14)));
  btnDFU2_->setText(Q(NumberedText(24)));
  sbtnFunction_->setText(text("FormMain_Label_gpbFunction"));
  sbtnSysPara_->setText(Q(TableText("Lang_All_00210073_11")));
  const std::string toolLang = TableText("Lang_All_00210180_12");
  txtlbl_ToolLang_->setText(Q(toolLang));
  txtlbl_LangID_->setText(Q(toolLang + " ID"));
  btnGetProtocolType_->setText(Q(TableText("Lang_All_00210102_11")));
  btnGetToolLangOrOther_->setText(Q(TableText("Lang_All_00210102_11")));
  btnSetToolLangOrOther_->setText(Q(TableText("Lang_All_00210102_16")));

  // Diagnostic labels.
  const bool real = HasRealMarker();
  const std::string colon = TableText("Lang_All_00010002_11");
  // Without the marker each label is the bare word, such as "MAP"; with it, the tag and the colon
  // text are added.
  const std::string realTag = real ? "(TEST_DBGF1OFREALISY)" : "";
  txtlbl_Map_->setText(Q("MAP" + realTag + (real ? colon : "")));
  txtlbl_ProtocolType_->setText(Q("ProtocolType" + realTag + (real ? colon : "")));
  txtlbl_PrtBasName_->setText(Q("PRTBASNAME" + realTag + (real ? colon : "")));
  // Unlike the three labels above, the VpidMg, VPIDS and TEMPVPID texts always get the colon text,
  // and TEMPVPID gets a further ":".
  btnVpidMg_->setText(Q(TableText("Lang_All_00210371_11") + realTag + colon));
  txtLbl_PrtVpidS_->setText(Q("VPIDS" + colon));
  txtLbl_PrtVpidTemp_->setText(Q("TEMPVPID" + colon + ":"));

  // The two questions are kept as strings for the dialogs that ask them later.
  deleteQuestion_ = LookupText("FormMain_Label_MSGDeletePrinter");
  restoreQuestion_ = LookupText("FormMain_Label_MSGRestore");
  txtLangID_->setText(Q(SystemLanguageId()));
  RebuildLanguageChooser();
  // Qt's own texts (standard buttons) follow the interface language too.
  LoadQtTranslations(Module().LanguageId);
}

void T_frmMain_Label::RebuildLanguageChooser() {
  // The chooser offers the named languages only (the list's leading empty entry stands for "no
  // choice", which an unselected chooser already says); each item carries its language ID, so
  // the choice survives the names changing with the language.
  const QString chosen = cmbToolLang_->currentData().toString();
  languages_ = BuildInterfaceLanguageList();
  cmbToolLang_->blockSignals(true);
  cmbToolLang_->clear();
  for (const auto& language : languages_) {
    if (language.id.empty()) continue;
    cmbToolLang_->addItem(Q(language.name), Q(language.id));
  }
  // -1 leaves no selection when nothing was chosen before or the chosen ID is no longer offered.
  cmbToolLang_->setCurrentIndex(chosen.isEmpty() ? -1 : cmbToolLang_->findData(chosen));
  cmbToolLang_->blockSignals(false);
  // The edition decides whether the language rows are shown.
  const TOemClass* edition = CurrentEdition();
  for (std::size_t i = 0; i < sysRows_.Count(); ++i) {
    TObj_Ult_PrtPara& row = sysRows_.Row(i);
    // With no edition, ToolLang is hidden but LangID is shown.
    if (row.Name == "ToolLang") row.Visible = edition != nullptr && edition->ShowLanguageRow != 0;
    if (row.Name == "LangID") row.Visible = edition == nullptr || edition->ShowLanguageIdRow != 0;
  }
  // The rows are laid out again because their visibility may have just changed.
  const int bottom = sysRows_.LayOut(kMargin);
  sysParaPanel_->resize(kMargin * 2 + 400, bottom);
}

void T_frmMain_Label::ShowProtocol(const char* marker) {
  if (txtProtocolType_ == nullptr) return;
  // The box shows the protocol word, a comma and the marker, for example
  // "<word>,InitProtocolType".
  txtProtocolType_->setText(Q(ProtocolWord(Module().ProtocolCode) + "," + marker));
}

void T_frmMain_Label::ReloadPrinterList(int selectRow) {
  // rebuilding_ stays true for the whole rebuild, including the click handler's run at the end.
  rebuilding_ = true;
  lvPrinterList_->clear();
  const auto records = LoadPrinterList();
  bool first = true;
  for (const auto& record : records) {
    auto* item = new QTreeWidgetItem(lvPrinterList_);
    item->setText(0, Q(record.Name));
    item->setText(1, Q(record.Kind));
    item->setText(2, Q(record.PortString));
    item->setText(3, Q(record.Notes));
    item->setText(4, Q(record.Version));
    // The column widths are set only when at least one record exists.
    if (first) {
      first = false;
      lvPrinterList_->setColumnWidth(0, HasRealMarker() ? 300 : 120);
      lvPrinterList_->setColumnWidth(1, 40);
      lvPrinterList_->setColumnWidth(2, 140);
      lvPrinterList_->setColumnWidth(3, 140);
    }
  }
  const int count = lvPrinterList_->topLevelItemCount();
  if (count > 0) {
    // Out-of-range rows are clamped: selectRow 5 with three printers selects row 2, and a negative
    // value selects row 0. With an empty list, rememberedIndex_ keeps its old value.
    const int row = std::clamp(selectRow, 0, count - 1);
    lvPrinterList_->setCurrentItem(lvPrinterList_->topLevelItem(row));
    rememberedIndex_ = row;
  }
  lvPrinterListClick();
  rebuilding_ = false;
  // Delete is enabled only with two or more printers, so the last printer cannot be deleted with
  // this button.
  btnDeletePrinter_->setEnabled(count > 1);
}

bool T_frmMain_Label::eventFilter(QObject* watched, QEvent* event) {
  // Any key released in the list runs the click handler.
  if (watched == lvPrinterList_ && event->type() == QEvent::KeyRelease) lvPrinterListClick();
  return QMainWindow::eventFilter(watched, event);
}

void T_frmMain_Label::sbtnFunctionClick() {
  // The system-options rows are built once, with the window; switching pages only shows them.
  sbtnFunction_->setChecked(true);
  sboxSysPara_->hide();
  gpbFunction_->show();
  gpbFunction_->raise();
}

void T_frmMain_Label::sbtnSysParaClick() {
  sbtnSysPara_->setChecked(true);
  gpbFunction_->hide();
  sboxSysPara_->show();
  sboxSysPara_->raise();
}

void T_frmMain_Label::btnQuitClick() { QApplication::quit(); }

}  // namespace tarq
