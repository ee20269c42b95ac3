/*
 * Builds the M01P parameter form on the numbered-key form base. The constructor records which
 * optional keys the printer's layout takes, creates and places the controls, sets the texts and
 * font, then sizes the notes and the window. Showing the form reads the keys; WriteSettings
 * corrects the anti-stick edit and checks any typed black-mark height before writing. The three
 * settable flags drive InitLanguage, which disables, blanks or clears the controls of keys the
 * layout does not take.
 */
#include "params/forms/FormParaSet_M01P.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <iterator>
#include <tuple>

#include "core/mdlGlobalVar.h"
#include "core/MessageBoxes.h"
#include "core/Settings.h"
#include "params/BlockField.h"
#include "params/FieldRules.h"
#include "params/forms/ParaFormTexts.h"
#include "ui/EditRules.h"
#include "ui/LanguageFont.h"
#include "ui/QtText.h"

namespace tarq {

namespace {

namespace key = numbered_key;


// Used for the captions and also passed as the text lookup to BlackMarkSupportText.
std::string Text(std::string_view key) { return ParaText(key); }

// Shows the entry of a name=value list the printer holds; a number not in the list leaves the
// combo as it is.
}  // namespace

T_frmParaSet_M01P::T_frmParaSet_M01P(ModelContext context, NumberedKeyExchange exchange,
                                     QWidget* parent)
    : TNumberedKeyForm("T_frmParaSet_M01P", NumberedForm::M01P, std::move(context), std::move(exchange),
                        parent) {
  setWindowIcon(QIcon(Q(Module().ProgramFolder + "icons/icon.ico")));
  // These flags are set before FormCreate and InitLanguage, which read them to enable or blank the
  // optional controls.
  reprintSettable_ = layout_.Takes(key::kReprintSwitch);
  paperTypeSettable_ = layout_.Takes(key::kPaperType);
  blackMarkSettable_ = layout_.Takes(key::kBlackMarkHeight);
  FormCreate();
  InitLanguage();
  ApplyLanguageFont(this);
  // This runs after InitLanguage and the language font, so the notes already hold their texts.
  for (QLineEdit* note : {txtTipRePrintSwitch_, txtTipPaperMode_, txtSupportRelease_,
                          txtSupportMinStudy_}) {
    FitNote(note);
  }
  FitReleaseTip();
  // In debug mode the form keeps the size it was created with.
  if (!context_.debugMode) adjustSize();
}

T_frmParaSet_M01P::~T_frmParaSet_M01P() = default;

void T_frmParaSet_M01P::FormCreate() {
  auto* panel = new QWidget(this);
  panel->setObjectName("pnlPara");
  auto* grid = new QGridLayout(panel);
  int row = 0;
  // Each row puts the label in column 0, the control in column 1, and an optional note or range
  // label in column 2.
  auto add = [&](const char* label, QWidget* control, QWidget* extra = nullptr) {
    grid->addWidget(NewLabel(panel, label), row, 0);
    grid->addWidget(control, row, 1);
    if (extra) grid->addWidget(extra, row, 2);
    ++row;
  };
  // The combo items come from the printer's key layout.
  cmbBaudRate_ = NewCombo(panel, "cmbBaudRate", layout_.items[key::kBaudRate]);
  cmbDensity_ = NewCombo(panel, "cmbDensity", layout_.items[key::kDensity]);
  cmbBuzzerSound_ = NewCombo(panel, "cmbBuzzerSound", layout_.items[key::kBuzzer]);
  cmbBackLight_ = NewCombo(panel, "cmbBackLight", layout_.items[key::kBacklight]);
  txtPrintToStop_ = new QLineEdit(panel);
  txtPrintToStop_->setObjectName("txtPrintToStop");
  // The three-character typing limit needs both a group lookup and a non-empty base name found in
  // the M01PLongStopEditModels list; otherwise the limit is two.
  const bool longEdit = context_.group && !context_.baseName.empty() &&
                        InModelList(context_.group("M01PLongStopEditModels"), context_.baseName);
  // Bounds typing only: a stored −50 is shown and written back whole.
  InstallTypingLimit(txtPrintToStop_, longEdit ? 3 : 2);
  InstallKeyFilter(txtPrintToStop_, KeyFilter::SignedNumber);
  // The exit correction is bound to kRangeNinetyNine, which matches the "(-99 - 99)" range label.
  InstallExitCorrection(txtPrintToStop_, kRangeNinetyNine);
  cmbPrintSpeed_ = NewCombo(panel, "cmbPrintSpeed", layout_.items[key::kPrintSpeed]);
  cmbRePrintSwitch_ = NewCombo(panel, "cmbRePrintSwitch", layout_.items[key::kReprintSwitch]);
  txtTipRePrintSwitch_ = NewNoteEdit(panel, "txtTip_RePrintSwitch");
  cmbPaperMode_ = NewCombo(panel, "cmbPaperMode", layout_.items[key::kPaperType]);
  txtTipPaperMode_ = NewNoteEdit(panel, "txtTip_PaperMode");
  // This comes before the rows that place cmbReleasePaper_, txtSupportRelease_ and txtTipRelease_.
  CreateReleasePaper(panel);
  txtMinStudyPaperLength_ = new QLineEdit(panel);
  txtMinStudyPaperLength_->setObjectName("txtMinStudyPaperLength");
  InstallTypingLimit(txtMinStudyPaperLength_, 3);
  InstallKeyFilter(txtMinStudyPaperLength_, KeyFilter::Number);
  txtSupportMinStudy_ = NewNoteEdit(panel, "txtSupport_MinStudyPaperLength");

  add("lblBaudRate", cmbBaudRate_);
  add("lblDensity", cmbDensity_);
  add("lblBuzzerSound", cmbBuzzerSound_);
  add("lblBackLight", cmbBackLight_);
  add("lblPrintToStop", txtPrintToStop_, NewLabel(panel, "lblPrintToStopRange", "(-99 - 99)"));
  add("lblPrintSpeed", cmbPrintSpeed_);
  add("lblRePrintSwitch", cmbRePrintSwitch_, txtTipRePrintSwitch_);
  add("lblPaperMode", cmbPaperMode_, txtTipPaperMode_);
  add("lblReleasePaper", cmbReleasePaper_, txtSupportRelease_);
  // The release tip takes a whole row across all three columns.
  grid->addWidget(txtTipRelease_, row++, 0, 1, 3);
  add("lblMinStudyPaperLength", txtMinStudyPaperLength_, txtSupportMinStudy_);
  // Column 2 takes the spare width, so the notes widen with the form.
  grid->setColumnStretch(2, 1);

  auto* buttons = new QHBoxLayout;
  profile_->AddTo(buttons);
  buttons->addStretch(1);
  buttons->addWidget(btnSet_);
  buttons->addWidget(btnClose_);
  auto* form = new QVBoxLayout(this);
  form->addWidget(panel);
  // The unread notice sits between the parameter panel and the buttons.
  form->addWidget(lblUnread_);
  form->addLayout(buttons);
}

std::string T_frmParaSet_M01P::BlackMarkLabel() const { return Text("Lang_All_00210139_11"); }

void T_frmParaSet_M01P::InitLanguage() {
  setWindowTitle(Q(Text("_ParaSet")));
  // The colon text is appended only to the reprint, paper-mode and release-paper labels.
  const std::string colon = Text("Lang_All_00010002_11");
  struct Caption {
    const char* object;
    std::string text;
  };
  const Caption captions[] = {
      {"lblBaudRate", Text("FormParaSet_M01_lblBaudRate")},
      {"lblDensity", Text("FormParaSet_M01_lblDensity")},
      {"lblBuzzerSound", Text("FormParaSet_M01_lblBuzzerSound")},
      {"lblBackLight", Text("FormParaSet_M01_lblBackLight")},
      {"lblPrintToStop", Text("Lang_All_00210106_13")},
      {"lblPrintSpeed", Text("FormParaSet_M02_lblPrintSpeed")},
      {"lblRePrintSwitch", Text("Lang_All_00210109_11") + colon},
      {"lblPaperMode", Text("Lang_All_00210093_11") + colon},
      {"lblReleasePaper", Text("Lang_All_00210024_11") + colon},
      {"lblMinStudyPaperLength", BlackMarkLabel()},
  };
  for (const Caption& caption : captions) {
    // A caption whose label the form does not have is skipped.
    if (auto* label = findChild<QLabel*>(caption.object)) label->setText(Q(caption.text));
  }
  // Each note tells whether its key can be set on this printer.
  auto remark = [](bool settable) {
    return Q(Text(settable ? "Lang_Pos_00010004_11" : "Lang_Pos_00010003_11"));
  };
  txtTipRePrintSwitch_->setText(remark(reprintSettable_));
  txtTipPaperMode_->setText(remark(paperTypeSettable_));
  cmbRePrintSwitch_->setEnabled(reprintSettable_);
  cmbPaperMode_->setEnabled(paperTypeSettable_);
  // Index -1 leaves the combo blank, so no value shows for a key the layout does not take.
  if (!reprintSettable_) cmbRePrintSwitch_->setCurrentIndex(-1);
  if (!paperTypeSettable_) cmbPaperMode_->setCurrentIndex(-1);
  txtSupportMinStudy_->setText(Q(BlackMarkSupportText(blackMarkSettable_, Text)));
  txtMinStudyPaperLength_->setReadOnly(!blackMarkSettable_);
  // A black-mark height the layout does not take shows as an empty, read-only edit.
  if (!blackMarkSettable_) txtMinStudyPaperLength_->clear();
  ShowReleaseTip();
}

void T_frmParaSet_M01P::FormShow() { ReadKeys(); }

// The optional keys' boxes name them with the label's colon.
std::string T_frmParaSet_M01P::NoticeLabel(std::uint16_t code) const {
  const std::string label = KeyLabel(code);
  // For example, the paper-type key returns its label plus the colon text, while the black-mark
  // key returns its bare label.
  if (code == key::kReprintSwitch || code == key::kPaperType || code == key::kReleasePaper) {
    return label + Text("Lang_All_00010002_11");
  }
  return label;
}

void T_frmParaSet_M01P::WriteSettings() {
  CorrectEditNow(txtPrintToStop_);  // only when the user changed it
  std::optional<int> height;
  // The range rule is for a height the user typed; one the printer reported goes back as it was.
  if (blackMarkSettable_ && KeyChanged(key::kBlackMarkHeight)) {
    height = BlackMarkHeight(S(txtMinStudyPaperLength_->text()));
    // An invalid height stops the write: the box names the label and the kBlackMarkLow to
    // kBlackMarkHigh range, and no key is written.
    if (!height) {
      std::string text = Text("Lang_All_00010021_11");
      // When the first message key has no text, the second is used if it has one; if neither has
      // text, Text's result for the first key stays.
      if (LookupText("Lang_All_00010021_11").empty()) {
        const std::string fallback = LookupText("Lang_All_00010022_14");
        if (!fallback.empty()) text = fallback;
      }
      InformationBox(FillPlaceholders(text, {BlackMarkLabel(), std::to_string(kBlackMarkLow),
                                             std::to_string(kBlackMarkHigh)}));
      return;
    }
  }
  // Reached when the height is unchanged or valid, or when the black-mark key cannot be set.
  WriteKeys("msgSRP");
}

}  // namespace tarq
