// The language font and the own message box on real offscreen widgets.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/mdlConstLangVar.h"
#include "language/LanguageChoice.h"
#include "LanguageTestSupport.h"
#include "ui/FormMsgBox.h"
#include "ui/LanguageFont.h"

namespace tarq {
namespace {

using test::SourceFile;

// Builds a dialog whose children each start with Serif 21, so any change made by the font step is
// visible. controls_ holds the children the step must change; other_ holds one it must leave
// alone.
class LanguageFontForm : public test::LanguageFixture {
 protected:
  // A form with one control of every kind the font step covers, each with its own font first.
  void BuildForm() {
    // The dialog owns every child through Qt parenting, so resetting form_ deletes them all.
    form_ = std::make_unique<QDialog>();
    form_->setObjectName("frmSample");
    auto* layout = new QVBoxLayout(form_.get());
    label_ = new QLabel("A caption that is rather long", form_.get());
    label_->setObjectName("lblCaption");
    add(label_);
    add(new QPushButton("Set", form_.get()), "btnSet");
    add(new QTreeWidget(form_.get()), "lvList");
    auto* group = new QGroupBox("Group", form_.get());
    add(group, "gpbGroup");
    add(new QLineEdit(form_.get()), "edtValue");
    add(new QTabWidget(form_.get()), "pgcPages");
    add(new QRadioButton("One", group), "rdoOne");
    add(new QCheckBox("Check", form_.get()), "chkCheck");
    add(new QComboBox(form_.get()), "cmbItems");
    add(new QTextEdit(form_.get()), "rchText");
    add(new QGroupBox("Radio group", form_.get()), "rgpChoice");
    auto* panel = new QWidget(form_.get());
    add(panel, "pnlBottom");
    other_ = new QProgressBar(form_.get());
    other_->setObjectName("pbProgress");
    other_->setFont(QFont("Serif", 21));
    for (QWidget* w : controls_) layout->addWidget(w);
    layout->addWidget(other_);
    // The label is shrunk to 2 by 2 so the test can see it grow back to its size hint.
    label_->resize(2, 2);
  }
  // Names the control when a name is given, gives it the marker font, and records it as one the
  // step must change.
  void add(QWidget* w, const char* name = nullptr) {
    if (name != nullptr) w->setObjectName(name);
    w->setFont(QFont("Serif", 21));
    controls_.push_back(w);
  }

  std::unique_ptr<QDialog> form_;
  QLabel* label_ = nullptr;
  QWidget* other_ = nullptr;
  std::vector<QWidget*> controls_;
};

TEST_F(LanguageFontForm, EveryControlKindTakesTheLanguageFont) {
  BuildForm();
  Module().FontName = "DejaVu Sans";
  Module().FontSize = 13;
  // The charset value is checked later only by being read back from each control.
  Module().FontCharset = 134;
  form_->show();
  ApplyLanguageFont(form_.get());
  EXPECT_EQ(form_->font().family(), "DejaVu Sans");
  EXPECT_EQ(form_->font().pointSize(), 13);
  for (QWidget* w : controls_) {
    EXPECT_EQ(w->font().family(), "DejaVu Sans") << w->objectName().toStdString();
    EXPECT_EQ(w->font().pointSize(), 13) << w->objectName().toStdString();
    // The charset is not part of QFont; it is read back as a widget property under
    // kFontCharsetProperty.
    EXPECT_EQ(w->property(kFontCharsetProperty).toInt(), 134) << w->objectName().toStdString();
  }
  // A control of a kind the step does not name keeps its own font.
  EXPECT_EQ(other_->font().family(), "Serif");
  // The label sized itself to its text.
  EXPECT_EQ(label_->size(), label_->sizeHint());
  // The new width also fits the whole caption in the new font.
  EXPECT_GE(label_->width(), QFontMetrics(label_->font()).horizontalAdvance(label_->text()));
}

TEST_F(LanguageFontForm, EmptyFontNameKeepsTheFamilyButSetsTheSize) {
  BuildForm();
  Module().FontName = "";
  Module().FontSize = 11;
  // The form's family is read before the step so it can be compared afterwards.
  const QString formFamily = form_->font().family();
  ApplyLanguageFont(form_.get());
  // Every control takes the form's family at the language's size.
  EXPECT_EQ(form_->font().family(), formFamily);
  EXPECT_EQ(label_->font().family(), formFamily);
  EXPECT_EQ(label_->font().pointSize(), 11);
}

TEST(ShippedFonts, ExistOnThisSystem) {
  const QStringList families = QFontDatabase::families();
  // The first three sections come from the label file and the other four from the plugin's own
  // text file. Each section's _FontName must be an installed family.
  const IniDocument label = IniLoad(SourceFile("files/UtilityForLabelLanguage.ini"));
  const IniDocument own = IniLoad(SourceFile("plugins/language/PrtLangTexts.ini"));
  auto check = [&](const IniDocument& file, const char* section) {
    const std::string name = file.Value(section, "_FontName").value_or("");
    EXPECT_TRUE(families.contains(QString::fromStdString(name)))
        << section << " font \"" << name << "\" is not installed";
  };
  for (const char* section : {"2052", "1033", "1028"}) check(label, section);
  for (const char* section : {"1042", "7", "1040", "1036"}) check(own, section);
}

// The own message box: texts of the early holder, read-only text, the button rule.
class OwnMessageBox : public test::LanguageFixture {
 protected:
  // The shipped files are copied and the global objects are created with -CN under an English
  // locale. The tests then expect the box's texts in that language.
  void SetUp() override {
    test::LanguageFixture::SetUp();
    CopyShippedLanguageFiles();
    SetLocale("en_US.UTF-8");
    CreateGlobalObjects({"tarq-utility", "-CN"});
  }
  QPushButton* Button(TfrmFormMsgBox& box, const char* name) {
    // findChild matches by object name and gives null when there is no match, so each test asserts
    // non-null before using the result.
    return box.findChild<QPushButton*>(name);
  }
};

TEST_F(OwnMessageBox, ShowsTheEarlyHolderTextsAndAReadOnlyText) {
  // The message is shown unchanged in a read-only plain-text field. The title and button texts
  // come from the holder, not from the message.
  TfrmFormMsgBox box("配置信息不一致:图片下载(ERRNO:20191101_102602)");
  EXPECT_EQ(box.windowTitle(), "提示");
  ASSERT_NE(Button(box, "btnOK"), nullptr);
  ASSERT_NE(Button(box, "btnCancel"), nullptr);
  EXPECT_EQ(Button(box, "btnOK")->text(), "确定");
  EXPECT_EQ(Button(box, "btnCancel")->text(), "取消");
  auto* memo = box.findChild<QPlainTextEdit*>("memoMessage");
  ASSERT_NE(memo, nullptr);
  EXPECT_TRUE(memo->isReadOnly());
  EXPECT_EQ(memo->toPlainText(), "配置信息不一致:图片下载(ERRNO:20191101_102602)");
}

TEST_F(OwnMessageBox, TakesTheLanguageFontWhenShown) {
  Module().FontName = "Noto Sans CJK SC";
  Module().FontSize = 10;
  // The language font is set after construction and is applied when show() runs.
  TfrmFormMsgBox box("text");
  box.show();
  EXPECT_EQ(box.findChild<QPlainTextEdit*>("memoMessage")->font().family(), "Noto Sans CJK SC");
  EXPECT_EQ(Button(box, "btnOK")->font().pointSize(), 10);
}

class OwnMessageBoxButtons : public OwnMessageBox,
                             public ::testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(OwnMessageBoxButtons, OkAtHalfTheFreeWidthCancel64PixelsToItsRight) {
  TfrmFormMsgBox box("text");
  box.show();
  // The box is resized after show. processEvents lets the resize and layout run before any
  // geometry is read.
  box.resize(GetParam().first, 200);
  QApplication::processEvents();
  ASSERT_EQ(box.width(), GetParam().first);
  auto* ok = Button(box, "btnOK");
  auto* cancel = Button(box, "btnCancel");
  // For 420: (420 - 176 - 64) / 2 = 90. For 241: (241 - 240) / 2 = 0 with integer division. For
  // 501: 261 / 2 = 130.
  EXPECT_EQ(ok->x(), GetParam().second);
  EXPECT_EQ(cancel->x(), ok->x() + ok->width() + 64);
  EXPECT_EQ(cancel->y(), ok->y());
}

// Buttons are 88 pixels wide: OK at (width - 2 * 88 - 64) / 2.
INSTANTIATE_TEST_SUITE_P(Widths, OwnMessageBoxButtons,
                         ::testing::Values(std::pair{420, 90}, std::pair{600, 180},
                                           std::pair{241, 0}, std::pair{501, 130},
                                           std::pair{1000, 380}));

TEST_F(OwnMessageBox, NeverNarrowerThanItsButtons) {
  TfrmFormMsgBox box("text");
  box.show();
  // 100 is less than 2 * 88 + 64 = 240. Whatever width results, both buttons must lie inside the
  // box.
  box.resize(100, 200);
  QApplication::processEvents();
  EXPECT_GE(Button(box, "btnOK")->x(), 0);
  EXPECT_LE(Button(box, "btnCancel")->geometry().right(), box.width());
}

class OwnMessageBoxCloses : public OwnMessageBox,
                            public ::testing::WithParamInterface<const char*> {};

TEST_P(OwnMessageBoxCloses, EitherButtonJustClosesIt) {
  TfrmFormMsgBox box("text");
  box.show();
  ASSERT_TRUE(box.isVisible());
  // Only visibility is checked here, not the result the dialog returns.
  Button(box, GetParam())->click();
  EXPECT_FALSE(box.isVisible());
}

INSTANTIATE_TEST_SUITE_P(Buttons, OwnMessageBoxCloses, ::testing::Values("btnOK", "btnCancel"));

// A window whose texts come from the language: ApplyLanguage switches it at once.
TEST_F(OwnMessageBox, ApplyLanguageSwitchesAnOpenWindowAtOnce) {
  // A starting language and its text table are loaded before the switch.
  Module().LanguageFileName = std::string(kLabelLanguageFile);
  Module().LanguageId = "1033";
  LoadTextTable();
  QWidget window;
  auto* quit = new QPushButton(&window);
  quit->setObjectName("btnQuit");
  auto* advanced = new QPushButton(&window);
  advanced->setObjectName("btnAdvancedSettings");
  // Both hooks capture the window's buttons by reference. The texts and fonts change only if
  // ApplyLanguage calls these hooks.
  StartUpHooks().LoadMainWindowTexts = [&] {
    quit->setText(QString::fromStdString(LookupText("FormMain_Label_btnQuit")));
    advanced->setText(QString::fromStdString(LookupTableText("Lang_All_00210172_14")));
  };
  StartUpHooks().ApplyLanguageFont = [&] { ApplyLanguageFont(&window); };
  window.show();
  ASSERT_TRUE(ApplyLanguage("1033"));
  EXPECT_EQ(quit->text(), "Quit");
  EXPECT_EQ(quit->font().family(), "DejaVu Sans");
  // Switching to 1028 refreshes texts from both lookups and the font. The charset property is set
  // on the window itself as well.
  ASSERT_TRUE(ApplyLanguage("1028"));
  EXPECT_EQ(quit->text(), "結束");
  EXPECT_EQ(advanced->text(), "進階設定");
  EXPECT_EQ(quit->font().family(), "Noto Sans CJK TC");
  EXPECT_EQ(window.property(kFontCharsetProperty).toInt(), 136);
}

}  // namespace
}  // namespace tarq
