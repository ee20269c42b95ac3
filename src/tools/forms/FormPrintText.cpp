/*
 * Builds the three print-text windows and the encoding choice they share. PrintEncodingChoice
 * fills a combo from a comma-separated text list and keeps a second list of numeric codes, so the
 * selected combo index picks the code page that goes into a print request. Each window's
 * constructor lays out its widgets, then hides or disables rows according to the current printer
 * model, as found in the catalog file or in the program's model groups. Print gathers the fields
 * into a request and runs the print inside RunExchange under a busy line that names the printer.
 * The outcome is shown only when that exchange finished.
 */
#include "tools/forms/FormPrintText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "catalog/CatalogFiles.h"
#include "core/FunctionDispatch.h"
#include "core/MessageBoxes.h"
#include "core/mdlGlobalVar.h"
#include "core/Roles.h"
#include "core/Settings.h"
#include "language/TextTable.h"
#include "params/FieldRules.h"
#include "ui/EditRules.h"
#include "ui/ExchangeRunner.h"
#include "ui/LanguageFont.h"
#include "ui/QtText.h"

namespace tarq {

namespace {

// True when the printer type list file's parameter-set entry for this key, read in its enclosed
// list form, contains the current printer's base model name. The windows use it to switch widgets
// off per model.
bool CatalogHolds(std::string_view key) {
  return InModelList(ReadCatalog(Module().PrinterTypeListFile, kParameterSetSection, key),
                     Module().PrinterBasName, ModelListForm::Enclosed);
}

// True when the program's model group of this name contains the current printer's base model name.
bool GroupHolds(std::string_view group) {
  return ModelListSource::Program().InGroup(group, Module().PrinterBasName);
}

// The first "{0}" in the looked-up text is replaced by PrinterDefName. A text without "{0}" is
// returned unchanged.
std::string BusyText() {
  std::string text = LookupText("_Busy_Printer");
  const auto at = text.find("{0}");
  if (at != std::string::npos) text.replace(at, 3, Module().PrinterDefName);
  return text;
}

// The error box of a print, after its notice when there is one.
void ShowOutcome(const PrintOutcome& outcome) {
  if (!outcome.notice.empty()) InformationBox(outcome.notice);
  if (!outcome.Ok()) ErrorBox(outcome.errorText);
}

// The caption is looked up in the text table by key. The object name is set so the widget can be
// found by that name.
QPushButton* Button(QWidget* parent, const char* name, std::string_view key) {
  auto* button = new QPushButton(Q(LookupText(key)), parent);
  button->setObjectName(name);
  return button;
}

QLabel* Label(QWidget* parent, const char* name, const std::string& text) {
  auto* label = new QLabel(Q(text), parent);
  label->setObjectName(name);
  return label;
}

}  // namespace

// The combo items and the codes come from two separate comma lists and are paired by position, so
// combo item i uses codes_[i]. A code that stoi cannot read becomes 0 so that later positions stay
// aligned. For example, codes "437,x,850" give {437, 0, 850}.
void PrintEncodingChoice::Attach(QCheckBox* check, QComboBox* combo) {
  check_ = check;
  combo_ = combo;
  for (const auto& item : SplitText(LookupText("FormPrintText_cmbLanguage_Item"), ",")) {
    combo_->addItem(Q(item));
  }
  for (const auto& code : SplitText(LookupText("FormPrintText_cmbLanguage_ItemCode"), ",")) {
    try {
      codes_.push_back(std::stoi(code));
    } catch (const std::exception&) {
      codes_.push_back(0);
    }
  }
  // The combo starts with no selection and disabled, so Current() carries no code page until the
  // box is ticked.
  combo_->setCurrentIndex(-1);
  combo_->setEnabled(false);
  // The combo is the connection's context, so the connection ends when the combo is destroyed. The
  // lambda reaches this choice object, which is a member of the same window.
  QObject::connect(check_, &QCheckBox::toggled, combo_, [this] { CheckChanged(); });
}

// The combo follows the box. On ticking with nothing selected, the first item is chosen, so a
// ticked box always has an item when the combo has any. Unticking keeps the selection but greys it
// out.
void PrintEncodingChoice::CheckChanged() {
  combo_->setEnabled(check_->isChecked());
  if (check_->isChecked() && combo_->currentIndex() < 0 && combo_->count() > 0) {
    combo_->setCurrentIndex(0);
  }
}

// codePage keeps PrintEncoding's default when no item is selected (index -1). It also keeps the
// default when the combo has more names than codes were read; for example, 5 names and 4 codes
// leave item 4 without a code.
PrintEncoding PrintEncodingChoice::Current() const {
  PrintEncoding encoding;
  encoding.ticked = check_->isChecked();
  const int index = combo_->currentIndex();
  if (index >= 0 && index < static_cast<int>(codes_.size())) encoding.codePage = codes_[index];
  return encoding;
}

// ---- Forms 1 and 2 ------------------------------------------------------------------------

T_frmPrintTextLabel::T_frmPrintTextLabel(int maxWidthMm, QWidget* parent)
    : T_frmPrintTextLabel(2, maxWidthMm, parent) {}

// Forms 1 and 2 share this class, and form_ picks the object name and the encoding captions. A
// width below 10 is raised to 10, so the width range never ends below its start. For example,
// maxWidthMm 8 gives the range 10-10.
T_frmPrintTextLabel::T_frmPrintTextLabel(int form, int maxWidthMm, QWidget* parent)
    : QDialog(parent), form_(form), maxWidthMm_(maxWidthMm < 10 ? 10 : maxWidthMm) {
  setObjectName(form == 1 ? "T_frmPrintTextLabelCpclM14bt" : "T_frmPrintTextLabel");
  Build();
}

void T_frmPrintTextLabel::Build() {
  setWindowTitle(Q(LookupText("FormPrintTextLabel_Caption")));
  setWindowIcon(QIcon(Q(Module().ProgramFolder + "icons/icon.ico")));
  lblContent_ = Label(this, "lblContent", LookupText("FormPrintTextLabel_lblContent"));
  txtPrintText_ = new QPlainTextEdit(this);
  txtPrintText_->setObjectName("txtPrintText");

  lblPrintableWidth_ =
      Label(this, "lblPrintableWidth", LookupText("FormPrintTextLabel_lblPrintableWidth"));
  // Both size boxes start at 30 and take at most three characters. The key filters installed below
  // let only numbers in.
  txtPrintableWidth_ = new QLineEdit("30", this);
  txtPrintableWidth_->setObjectName("txtPrintableWidth");
  txtPrintableWidth_->setMaxLength(3);
  lblMultiple1_ = Label(this, "lblMultiple1", "(10-" + std::to_string(maxWidthMm_) + ")mm");
  lblPrintableHeight_ =
      Label(this, "lblPrintableHeight", LookupText("FormPrintTextLabel_lblPrintableHeight"));
  txtPrintableHeigh_ = new QLineEdit("30", this);
  txtPrintableHeigh_->setObjectName("txtPrintableHeigh");
  txtPrintableHeigh_->setMaxLength(3);
  Label2_ = Label(this, "Label2", "(10-210)mm");
  InstallKeyFilter(txtPrintableWidth_, KeyFilter::Number);
  InstallKeyFilter(txtPrintableHeigh_, KeyFilter::Number);
  // The exit correction brings a box back into its range (width 10 to maxWidthMm_, height 10 to
  // 210) when focus leaves it. btnPrintClick applies the same correction directly.
  InstallExitCorrection(txtPrintableWidth_, WholeRange{10, maxWidthMm_});
  InstallExitCorrection(txtPrintableHeigh_, WholeRange{10, 210});

  // Form 1 keeps its own captions for the encoding group and label.
  gpbLanguage_ = new QGroupBox(
      form_ == 2 ? Q("     " + LookupTableText("Lang_All_00210325_11")) : Q("Language"), this);
  gpbLanguage_->setObjectName("gpbLanguage");
  cbxLanguage_ = new QCheckBox(gpbLanguage_);
  cbxLanguage_->setObjectName("cbxLanguage");
  lblInternationalCharacter_ =
      Label(gpbLanguage_, "lblInternationalCharacter",
            form_ == 2 ? LookupTableText("Lang_All_00210326_11") : std::string("Code page:"));
  cmbInternationalCharacter_ = new QComboBox(gpbLanguage_);
  cmbInternationalCharacter_->setObjectName("cmbInternationalCharacter");
  // Attach needs the combo already created, because it fills the combo and wires it to the check
  // box.
  encoding_.Attach(cbxLanguage_, cmbInternationalCharacter_);
  auto* languageRow = new QHBoxLayout(gpbLanguage_);
  languageRow->addWidget(cbxLanguage_);
  languageRow->addWidget(lblInternationalCharacter_);
  languageRow->addWidget(cmbInternationalCharacter_, 1);

  btnPrint_ = Button(this, "btnPrint", "_Print");
  btnClose_ = Button(this, "btnClose", "_Close");
  connect(btnPrint_, &QPushButton::clicked, this, &T_frmPrintTextLabel::btnPrintClick);
  connect(btnClose_, &QPushButton::clicked, this, &T_frmPrintTextLabel::btnCloseClick);

  auto* sizes = new QGridLayout;
  sizes->addWidget(lblPrintableWidth_, 0, 0);
  sizes->addWidget(txtPrintableWidth_, 0, 1);
  sizes->addWidget(lblMultiple1_, 0, 2);
  sizes->addWidget(lblPrintableHeight_, 1, 0);
  sizes->addWidget(txtPrintableHeigh_, 1, 1);
  sizes->addWidget(Label2_, 1, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnPrint_);
  buttons->addWidget(btnClose_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblContent_);
  layout->addWidget(txtPrintText_, 1);
  layout->addLayout(sizes);
  layout->addWidget(gpbLanguage_);
  layout->addLayout(buttons);

  // These three catalog checks are independent. A model can lose the size block, hide the encoding
  // group, or keep the group visible but disabled. A model listed under both language keys ends up
  // with the group hidden and disabled.
  if (CatalogHolds("FTN_PrintableWidth_NotVisible")) {
    for (QWidget* w : std::initializer_list<QWidget*>{lblPrintableWidth_, txtPrintableWidth_,
                                                      lblMultiple1_, lblPrintableHeight_,
                                                      txtPrintableHeigh_, Label2_}) {
      w->hide();
    }
  }
  if (CatalogHolds("FTN_PrintTextLanguage_NotVisible")) gpbLanguage_->hide();
  if (CatalogHolds("M14_PrintTextLanguageDisable")) gpbLanguage_->setEnabled(false);
  resize(460, 360);
  ApplyLanguageFont(this);
}

// The request carries the width and height as box text, taken after the correction. How they are
// turned into commands is left to PrintLabelText.
void T_frmPrintTextLabel::btnPrintClick() {
  // The boxes are corrected as on leaving them, also when Print is pressed straight from a box.
  CorrectEditNow(txtPrintableWidth_);
  CorrectEditNow(txtPrintableHeigh_);
  LabelPrintRequest request;
  request.form = form_;
  request.text = S(txtPrintText_->toPlainText());
  request.widthText = S(txtPrintableWidth_->text());
  request.heightText = S(txtPrintableHeigh_->text());
  request.encoding = encoding_.Current();
  PrintOutcome outcome;
  // The lambda captures request and outcome by reference; both live on this stack frame for the
  // whole exchange. When RunExchange reports the exchange did not finish, no box is shown.
  if (!RunExchange(this, BusyText(), [&] { outcome = PrintLabelText(request); })) return;
  ShowOutcome(outcome);
}

// ---- Form 3 -------------------------------------------------------------------------------

T_frmPrintText::T_frmPrintText(QWidget* parent) : QDialog(parent) {
  // Form 3 is built in its constructor. The height and row-height combos are editable, so a typed
  // value is sent as text just like a listed one. Height offers 80 and 160 and starts at 160; row
  // height offers 30.
  setObjectName("T_frmPrintText");
  setWindowTitle(Q(LookupText("FormPrintText_Caption")));
  setWindowIcon(QIcon(Q(Module().ProgramFolder + "icons/icon.ico")));
  lblContent_ = Label(this, "lblContent", LookupText("FormPrintText_lblContent"));
  txtPrintText_ = new QPlainTextEdit(this);
  txtPrintText_->setObjectName("txtPrintText");
  if (IsDebugMode()) {
    txtPrintText_->setPlainText(Q("[abc测试123def設置機器碼][Установить машинный код]"));
  }
  chkLanguage_ = new QCheckBox(Q(LookupText("FormPrintText_chkLanguage")), this);
  chkLanguage_->setObjectName("chkLanguage");
  lblLanguage_ = Label(this, "lblLanguage", LookupText("FormPrintText_lblLanguage"));
  cmbInternationalCharacter_ = new QComboBox(this);
  cmbInternationalCharacter_->setObjectName("cmbInternationalCharacter");
  encoding_.Attach(chkLanguage_, cmbInternationalCharacter_);
  lblPrintableHeight_ =
      Label(this, "lblPrintableHeight", LookupText("FormPrintTextLabel_lblPrintableHeight"));
  cmbPrintableHeight_ = new QComboBox(this);
  cmbPrintableHeight_->setObjectName("cmbPrintableHeight");
  cmbPrintableHeight_->setEditable(true);
  cmbPrintableHeight_->addItems({"80", "160"});
  cmbPrintableHeight_->setCurrentText("160");
  lblRowHeight_ = Label(this, "lblRowHeight", LookupTableText("Lang_All_00210331_11"));
  cmbRowHeight_ = new QComboBox(this);
  cmbRowHeight_->setObjectName("cmbRowHeight");
  cmbRowHeight_->setEditable(true);
  cmbRowHeight_->addItem("30");
  cmbRowHeight_->setCurrentText("30");
  btnPrint_ = Button(this, "btnPrint", "_Print");
  btnClose_ = Button(this, "btnClose", "_Close");
  connect(btnPrint_, &QPushButton::clicked, this, &T_frmPrintText::btnPrintClick);
  connect(btnClose_, &QPushButton::clicked, this, &T_frmPrintText::btnCloseClick);

  // The option rows; a row a model does not use is left out.
  auto* options = new QGridLayout;
  // Rows are numbered as they are added, so a row a model leaves out leaves no gap. For example,
  // with only the row-height group, row height lands on row 2 directly under the language row.
  int row = 0;
  options->addWidget(chkLanguage_, row++, 0, 1, 2);
  options->addWidget(lblLanguage_, row, 0);
  options->addWidget(cmbInternationalCharacter_, row++, 1);
  const bool heightRow = GroupHolds("TestPrintHeightModels");
  const bool rowHeightRow = GroupHolds("TestPrintRowHeightModels");
  if (heightRow) {
    options->addWidget(lblPrintableHeight_, row, 0);
    options->addWidget(cmbPrintableHeight_, row++, 1);
  } else {
    lblPrintableHeight_->hide();
    cmbPrintableHeight_->hide();
  }
  if (rowHeightRow) {
    options->addWidget(lblRowHeight_, row, 0);
    options->addWidget(cmbRowHeight_, row++, 1);
  } else {
    lblRowHeight_->hide();
    cmbRowHeight_->hide();
  }
  // The check box is disabled together with the combo, so the user cannot tick it and CheckChanged
  // cannot enable the combo again.
  if (CatalogHolds("M14_PrintTextLanguageDisable")) {
    chkLanguage_->setEnabled(false);
    lblLanguage_->setEnabled(false);
    cmbInternationalCharacter_->setEnabled(false);
  }
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnPrint_);
  buttons->addWidget(btnClose_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblContent_);
  layout->addWidget(txtPrintText_, 1);
  layout->addLayout(options);
  layout->addLayout(buttons);
  resize(460, 360);
  ApplyLanguageFont(this);
}

// The encoding comes from the shared choice. Debug mode is passed on so PrintPlainText can act on
// it.
void T_frmPrintText::btnPrintClick() {
  TextPrintRequest request;
  request.text = S(txtPrintText_->toPlainText());
  request.encoding = encoding_.Current();
  request.printableHeight = S(cmbPrintableHeight_->currentText());
  request.rowHeight = S(cmbRowHeight_->currentText());
  request.debugMode = IsDebugMode();
  PrintOutcome outcome;
  if (!RunExchange(this, BusyText(), [&] { outcome = PrintPlainText(request); })) return;
  // After a finished exchange, both combos are set to the height and row height the request holds
  // at that point.
  cmbPrintableHeight_->setCurrentText(Q(request.printableHeight));
  cmbRowHeight_->setCurrentText(Q(request.rowHeight));
  ShowOutcome(outcome);
}

}  // namespace tarq
