/*
 * Arranges the named-parameter forms M08 and M09 as tabbed dialogs from the group widgets the
 * TNamedParaForm base provides, and registers an opener for each. M08 builds its pages in the
 * constructor and prepares the release-paper row, captions, lists and exit corrections in
 * FormShow. It starts a 10 ms single-shot timer that reads the parameters, reports progress in a
 * status bar and clears the message after five seconds. M09 lays out a grid, derives its tear-off
 * limit from the model and reads inside FormShow itself. In both forms Set stays disabled until
 * ReadParameters succeeds.
 */
#include "params/forms/FormParaSet_M08.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>

#include "params/FieldRules.h"
#include "params/forms/ParaFormTexts.h"
#include "ui/EditRules.h"
#include "ui/LanguageFont.h"
#include "ui/QtText.h"
#include "ui/RadioGroup.h"
#include "ui/WidgetRowControl.h"

namespace tarq {

namespace {

// Looks up a parameter text and converts it to a QString for Qt captions.
QString QT(std::string_view key) { return Q(ParaText(key)); }

// M08's tear-off limit is fixed at ±120; M09 computes its limit per model in FormShow.
constexpr WholeRange kTearOffRangeM08{-120, 120};

// Corrects an edit's text when it loses focus with a rule of the form's own.
class TextCorrection : public QObject {
 public:
  // The filter has the edit as its parent, so it is destroyed along with the edit.
  TextCorrection(std::function<std::string(const std::string&)> rule, QObject* parent)
      : QObject(parent), rule_(std::move(rule)) {}

 protected:
  // It only corrects the text and returns the base result, so the focus-out event still reaches
  // the edit.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::FocusOut) {
      // Only an edit the user changed: a value as read from the printer stays as it is.
      if (auto* edit = qobject_cast<QLineEdit*>(watched); edit && WasChangedByUser(edit)) {
        const std::string corrected = rule_(edit->text().toStdString());
        // The text is replaced only when the rule actually changed it.
        if (corrected != edit->text().toStdString()) edit->setText(QString::fromStdString(corrected));
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<std::string(const std::string&)> rule_;
};

}  // namespace

// ---- T_frmParaSet_M08 ------------------------------------------------------------------------

T_frmParaSet_M08::T_frmParaSet_M08(ModelContext context, NamedExchange exchange, QWidget* parent)
    : TNamedParaForm(NamedForm::M08, std::move(context), std::move(exchange), parent) {
  // Pages.
  auto* parameters = new QWidget;
  // Pages are later found by object name through Page(), for example when tabs are shown or
  // hidden, so these names must stay in step with those lookups.
  parameters->setObjectName("tabsUserParaA");
  auto* columns = new QHBoxLayout(parameters);
  auto* left = new QVBoxLayout;
  left->addWidget(gpbOther_);
  left->addWidget(gpbLanguage_);
  left->addStretch(1);
  auto* right = new QVBoxLayout;
  for (QWidget* group : std::initializer_list<QWidget*>{gpbAutoPosition_, gpbPrintType_,
                                                        gpbReprintWhenError_, RadioGroup1_, g5_}) {
    right->addWidget(group);
  }
  right->addStretch(1);
  columns->addLayout(left, 1);
  columns->addLayout(right, 1);
  pagecA_->addTab(parameters, QT("Lang_All_00210091_11"));

  // Each of these pages holds a single group pinned to the top by a stretch below it.
  auto single = [this](const char* name, QWidget* group, std::string_view key) {
    auto* page = new QWidget;
    page->setObjectName(name);
    auto* box = new QVBoxLayout(page);
    box->addWidget(group);
    box->addStretch(1);
    pagecA_->addTab(page, QT(key));
  };
  single("tabsEthernetSetting", gpbEthernetSetting_, "FormParaSet_M50_gpbEthernetSetting");
  single("tabsCOM", gpbCOMPortSet_, "FormParaSet_M50_gpbCOMPortSet");
  single("tabsUserParaBt", gpbBTSet_, "Lang_All_00210091_14");

  // The release-paper page: the row is placed by the layout rows, the support edit below it.
  auto* release = new QWidget;
  release->setObjectName("tabsUserParaB");
  for (QWidget* w : std::initializer_list<QWidget*>{lblReleasePaper_, cmbReleasePaper_,
                                                    txtReleasePaperTip_, txtSupport_ReleasePaper_}) {
    // The release controls are placed by absolute geometry instead of a layout, because FormShow
    // moves them again through rows_.LayOut.
    w->setParent(release);
  }
  lblReleasePaper_->move(8, 0);
  // The combo starts at x 160 and is 120 wide. The tip starts at 290 and is 360 wide, ending at
  // 650, which is inside the page's 660 minimum width.
  cmbReleasePaper_->setGeometry(160, 0, 120, cmbReleasePaper_->sizeHint().height());
  txtReleasePaperTip_->setGeometry(290, 0, 360, txtReleasePaperTip_->sizeHint().height());
  release->setMinimumSize(660, 120);
  pagecA_->addTab(release, QT("Lang_All_00210091_12"));

  StatusBar1_ = new QStatusBar(this);
  StatusBar1_->setObjectName("StatusBar1");
  StatusBar1_->setSizeGripEnabled(false);
  auto* buttons = new QHBoxLayout;
  profile_->AddTo(buttons);
  buttons->addStretch(1);
  buttons->addWidget(btnSet_);
  buttons->addWidget(btnClose_);
  auto* form = new QVBoxLayout(this);
  form->addWidget(pagecA_);
  form->addWidget(lblUnread_);
  form->addLayout(buttons);
  form->addWidget(StatusBar1_);

  // Create: timers (all stopped), pages of the model.
  tmRead_ = new QTimer(this);
  tmRead_->setObjectName("tmRead");
  // The 10 ms timer runs the read from the event loop after FormShow returns, not inside it;
  // tmReadTimer stops it, so it fires once.
  tmRead_->setInterval(10);
  connect(tmRead_, &QTimer::timeout, this, &T_frmParaSet_M08::tmReadTimer);
  tmStatusClear_ = new QTimer(this);
  tmStatusClear_->setObjectName("tmStatusClear");
  tmStatusClear_->setInterval(5000);
  connect(tmStatusClear_, &QTimer::timeout, this, &T_frmParaSet_M08::tmStatusClearTimer);
  tmA_ = new QTimer(this);
  tmA_->setObjectName("tmA");
  // In debug mode the dialog is brought to the front after 2 s instead of 50 ms.
  tmA_->setInterval(Context().debugMode ? 2000 : 50);
  connect(tmA_, &QTimer::timeout, this, &T_frmParaSet_M08::tmATimer);

  // The Ethernet tab is hidden only when the model is in both groups, and the COM tab whenever it
  // has no serial tab. A model only in M08NoEthernetTabModels therefore keeps both tabs.
  const bool noEthernet = InGroup("M08NoEthernetTabModels");
  const bool noSerial = InGroup("M08NoSerialTabModels");
  pagecA_->setTabVisible(pagecA_->indexOf(Page("tabsEthernetSetting")), !(noEthernet && noSerial));
  pagecA_->setTabVisible(pagecA_->indexOf(Page("tabsCOM")), !noSerial);
}

// Stops the timers so none fires during teardown. rows_ is cleared here, before members such as
// rowControls_ are destroyed, because its rows hold raw pointers to those WidgetRowControl
// objects.
T_frmParaSet_M08::~T_frmParaSet_M08() {
  tmRead_->stop();
  tmStatusClear_->stop();
  tmA_->stop();
  rows_.Clear();
}

void T_frmParaSet_M08::FormShow() {
  // The release-paper row.
  releaseSettable_ = NamedReleasePaperSettable(NamedForm::M08, Context());
  BuildReleasePaperList();
  // The row is rebuilt on every show. Clearing rows_ before rowControls_ drops the raw pointers
  // first and keeps repeated shows from adding duplicates.
  rows_.Clear();
  rowControls_.clear();
  TObj_Ult_PrtPara* row = rows_.Add();
  row->Name = "ReleasePaper";
  // The row is as tall as the combo. It is still added when release paper is not settable, but
  // marked invisible.
  row->Height = cmbReleasePaper_->sizeHint().height();
  row->Visible = releaseSettable_;
  for (QWidget* w : std::initializer_list<QWidget*>{lblReleasePaper_, cmbReleasePaper_,
                                                    txtReleasePaperTip_}) {
    rowControls_.push_back(std::make_unique<WidgetRowControl>(w));
    row->AddControl(rowControls_.back().get());
  }
  cmbReleasePaper_->setEnabled(releaseSettable_);
  // LayOut starts at y 8 and returns the bottom edge, and the explanation edit goes directly below
  // it.
  const int bottom = rows_.LayOut(8);
  txtSupport_ReleasePaper_->setGeometry(8, bottom, 640, txtSupport_ReleasePaper_->sizeHint().height());

  InitLanguage();
  // The release page appears when LayOut placed at least one row, or always in debug mode.
  pagecA_->setTabVisible(pagecA_->indexOf(Page("tabsUserParaB")),
                         rows_.Placed() > 0 || Context().debugMode);
  txtSupport_ReleasePaper_->setText(
      QT(releaseSettable_ ? "Lang_Pos_00010004_11" : "Lang_Pos_00010003_11"));
  if (!releaseSettable_) cmbReleasePaper_->setEnabled(false);
  ApplyLanguageFont(this);
  HideLanguageForOnlyChinese();
  pagecA_->setTabVisible(pagecA_->indexOf(Page("tabsUserParaBt")), NamedBluetoothInUse(Context()));
  FillLists();
  // The protocol combo can be changed unless the catalog lists ProtocolDisable.
  cmbProtocol_->setEnabled(!InCatalog("ProtocolDisable"));
  InstallExitCorrection(txtTearOff_, kTearOffRangeM08);
  for (auto* edits : {&txtIP_, &txtSubnet_, &txtGateway_}) {
    // Every IP, subnet and gateway octet is held to kRangeByte when the user leaves it.
    for (QLineEdit* edit : *edits) InstallExitCorrection(edit, kRangeByte);
  }
  // Sets the address edits' enabled state from the DHCP combo before any values are read.
  cmbDHCPChange();
  btnSet_->setEnabled(false);  // until the parameters were read
  tmRead_->start();
  tmA_->start();
}

// processEvents lets the status message paint while the read blocks, and excludes user input so
// nothing can be clicked mid-read.
void T_frmParaSet_M08::BeforeReading(std::string_view name) {
  const std::string label = ParaText(NamedStatusLabelKey(name));
  StatusBar1_->showMessage(Q(NamedStatusText(ParaText("Lang_All_00210207_16"), label)));
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// The timer stops first, making it single-shot. Set is disabled for the whole read.
void T_frmParaSet_M08::tmReadTimer() {
  tmRead_->stop();
  btnSet_->setEnabled(false);
  if (!ReadParameters()) {
    StatusBar1_->clearMessage();  // no reading goes on; the form names what was not read
    return;  // Set stays disabled
  }
  btnSet_->setEnabled(true);
  // The success message is cleared by tmStatusClear after 5000 ms.
  StatusBar1_->showMessage(QT("Lang_All_00210099_53"));
  tmStatusClear_->start();
}

void T_frmParaSet_M08::tmStatusClearTimer() {
  tmStatusClear_->stop();
  StatusBar1_->clearMessage();
}

// A single-shot step that raises and activates the dialog once after it is shown.
void T_frmParaSet_M08::tmATimer() {
  tmA_->stop();
  raise();
  activateWindow();
}

// ---- T_frmParaSet_M09 ------------------------------------------------------------------------

T_frmParaSet_M09::T_frmParaSet_M09(ModelContext context, NamedExchange exchange, QWidget* parent)
    : TNamedParaForm(NamedForm::M09, std::move(context), std::move(exchange), parent) {
  // M09 puts every group on one page, with Bluetooth on the left and COM and Ethernet on the
  // right, and has no status bar or timers.
  auto* parameters = new QWidget;
  parameters->setObjectName("tabsA");
  auto* columns = new QHBoxLayout(parameters);
  auto* left = new QVBoxLayout;
  for (QWidget* group : std::initializer_list<QWidget*>{gpbOther_, gpbLanguage_, gpbBTSet_}) {
    left->addWidget(group);
  }
  left->addStretch(1);
  auto* right = new QVBoxLayout;
  for (QWidget* group : std::initializer_list<QWidget*>{gpbAutoPosition_, gpbReprintWhenError_,
                                                        RadioGroup1_, g5_, gpbCOMPortSet_,
                                                        gpbEthernetSetting_}) {
    right->addWidget(group);
  }
  right->addStretch(1);
  columns->addLayout(left, 1);
  columns->addLayout(right, 1);
  pagecA_->addTab(parameters, QT("_ParaSet"));

  // Unlike M08, the release page uses a grid, so its explanation edit is placed by the layout,
  // under the row, across all three columns.
  auto* release = new QWidget;
  release->setObjectName("tabsB");
  auto* grid = new QGridLayout(release);
  grid->addWidget(lblReleasePaper_, 0, 0);
  grid->addWidget(cmbReleasePaper_, 0, 1);
  grid->addWidget(txtReleasePaperTip_, 0, 2);
  grid->addWidget(txtSupport_ReleasePaper_, 1, 0, 1, 3);
  grid->setRowStretch(2, 1);
  grid->setColumnStretch(2, 1);
  pagecA_->addTab(release, QT("_ParaSet"));

  auto* buttons = new QHBoxLayout;
  profile_->AddTo(buttons);
  buttons->addStretch(1);
  buttons->addWidget(btnSet_);
  buttons->addWidget(btnClose_);
  auto* form = new QVBoxLayout(this);
  form->addWidget(pagecA_);
  form->addWidget(lblUnread_);
  form->addLayout(buttons);
}

void T_frmParaSet_M09::FormShow() {
  releaseSettable_ = NamedReleasePaperSettable(NamedForm::M09, Context());
  BuildReleasePaperList();
  cmbReleasePaper_->setEnabled(releaseSettable_);
  // The release page's visibility depends only on FeatureSupported with this key, not on whether
  // release paper is settable.
  pagecA_->setTabVisible(pagecA_->indexOf(Page("tabsB")), FeatureSupported("9902010002"));
  InitLanguage();
  txtSupport_ReleasePaper_->setText(
      QT(releaseSettable_ ? "Lang_Pos_00010004_11" : "Lang_Pos_00010003_11"));
  ApplyLanguageFont(this);
  HideLanguageForOnlyChinese();
  tearOffLimit_ = M09TearOffLimit(Context());
  // The range label shows the same limit the exit correction enforces.
  lblTearOffRange_->setText(Q(TearOffRangeText(tearOffLimit_)));
  // Leaving the tear-off edit holds it within ±limit (a lone "-" stays while typing); octets are
  // only made non-empty.
  const int limit = tearOffLimit_;
  // The lambda captures limit by value, so the filter keeps the limit computed at this show.
  tearOffRange_ = WholeRange{-limit, limit};
  txtTearOff_->installEventFilter(new TextCorrection(
      [limit](const std::string& text) { return CorrectM09TearOff(text, limit); }, txtTearOff_));
  for (auto* edits : {&txtIP_, &txtSubnet_, &txtGateway_}) {
    for (QLineEdit* edit : *edits) InstallExitCorrection(edit, std::nullopt);
  }
  FillLists();
  cmbDHCPChange();
  btnSet_->setEnabled(false);
  // Read while being shown; on a failed open the form stays with Set disabled.
  if (ReadParameters()) btnSet_->setEnabled(true);
}

// ---- Registration ----------------------------------------------------------------------------

void RegisterNamedParaForms(FormOpeners& forms) {
  // Each call builds a fresh form on the stack with the current model context and runs it modally;
  // the form is destroyed when exec returns.
  forms["T_frmParaSet_M08"] = [](QWidget* parent) {
    T_frmParaSet_M08 form(CurrentModelContext(), DeviceNamedExchange(), parent);
    form.exec();
  };
  forms["T_frmParaSet_M09"] = [](QWidget* parent) {
    T_frmParaSet_M09 form(CurrentModelContext(), DeviceNamedExchange(), parent);
    form.exec();
  };
}

}  // namespace tarq
