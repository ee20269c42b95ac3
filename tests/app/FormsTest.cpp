// The core's windows, driven for real on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include "app/FormAdvancedSettings.h"
#include "app/FormMain_Label.h"
#include "core/CommandLibrary.h"
#include "core/GlobalObjects.h"
#include "core/mdlGlobalVar.h"
#include "core/mdlTarqVar.h"
#include "core/Prompt.h"
#include "core/Settings.h"
#include "core/StartUp.h"
#include "language/TextTable.h"
#include "ProcessSettingsScope.h"
#include "TempProgramFolder.h"
#include "ui/FormMsgBox.h"
#include "ui/LanguageFont.h"

namespace tarq {
namespace {

using test::ProcessSettingsScope;
using test::TempProgramFolder;

// The fixture installs a recording prompt and writes an option file and an English language file
// into a temporary program folder before each test.
class FormsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    prompt_ = std::make_shared<RecordingPrompt>();
    SetPrompt(prompt_);
    // The files use CRLF line ends. The language file lists only 1033 and carries the texts the
    // tests compare against: the captions, the version V1.2 and the message box texts.
    TempProgramFolder::Write(folder_.Files() + "Option.ini", "[Option]\r\nToolType=Label\r\n");
    TempProgramFolder::Write(folder_.Files() + "UtilityForLabelLanguage.ini",
                             "[LanguageCollect]\r\nList=1033\r\nDefaultLanguageID=1033\r\n"
                             "[Global]\r\n_Version=V1.2\r\n"
                             "[1033]\r\nFormMain_Label_btnQuit=Quit\r\n"
                             "FormMain_Label_Caption=Label Printer Utility\r\n"
                             "Lang_All_00210172_14=Advanced settings\r\n"
                             "Lang_All_00210172_12=Factory parameters\r\n"
                             "_MSG_Title_Message=Message\r\n_OK=OK\r\n_Cancel=Cancel\r\n");
  }
  void TearDown() override {
    // Releasing the command library and removing the log variable keeps a library loaded by the
    // debug-mode test out of later tests.
    CommandLibrary::Instance().Release();
    ::unsetenv("TARQ_FAKE_CMDS_LOG");
  }

  ProcessSettingsScope settings_;  // first: it ends after everything else
  TempProgramFolder folder_;
  std::shared_ptr<RecordingPrompt> prompt_;
};

TEST_F(FormsTest, MainWindowRunsCreationAndFirstShowAndQuits) {
  // The -EN switch is expected to select language 1033 when the window is created.
  const std::vector<std::string> args = {"tarq-utility", "-EN"};
  InitialiseGlobalUnit();
  RunStartUpBeforeWindows(args);
  {
    T_frmMain_Label window(args);
    EXPECT_EQ(Module().LanguageId, "1033");  // the switch applied at creation
    window.show();
    QApplication::processEvents();
    // The title is the caption from the language file, then two spaces, then the version from its
    // Global section.
    EXPECT_EQ(window.windowTitle(), "Label Printer Utility  V1.2");
    auto* quit = window.findChild<QPushButton*>("btnQuit");
    ASSERT_NE(quit, nullptr);
    EXPECT_EQ(quit->text(), "Quit");
    auto* protocol = window.findChild<QLineEdit*>("txtProtocolType");
    ASSERT_NE(protocol, nullptr);
    EXPECT_EQ(protocol->text(), "TSPL,InitProtocolType");
    // The quit button ends the message loop.
    QTimer::singleShot(0, quit, &QPushButton::click);
    // A bound that should never fire; it ends with the window, so it cannot end the event loops
    // of a later test.
    QTimer::singleShot(5000, &window, [] { QApplication::exit(99); });
    // Zero shows that the quit button ended the loop; 99 would mean the bounding timer fired
    // instead.
    EXPECT_EQ(QApplication::exec(), 0);
  }
  // Destroying the window ran the shutdown.
  EXPECT_EQ(TarqVar(), nullptr);
  EXPECT_EQ(Module().ModelNameList, nullptr);
  // The after-loop step runs only once the window has been destroyed and the shutdown has been
  // checked.
  RunAfterMessageLoop();
}

TEST_F(FormsTest, AdvancedSettingsPlacesNothingOutsideDebugMode) {
  // Setting the language file and ID directly and loading the text table gives the form its
  // English texts without running start-up.
  Module().LanguageFileName = "UtilityForLabelLanguage.ini";
  Module().LanguageId = "1033";
  LoadTextTable();
  TfrmAdvancedSettings form;
  EXPECT_EQ(form.windowTitle(), "Advanced settings");
  auto* factory = form.findChild<QPushButton*>("btnFactoryParaSet");
  ASSERT_NE(factory, nullptr);
  EXPECT_TRUE(factory->isHidden());
  EXPECT_TRUE(form.findChild<QPushButton*>("btnSetBTFunction")->isHidden());
  // The expected width is built from 6-pixel amounts and three button widths. With an 80-pixel
  // button that is 12 + 240 + 12 = 264.
  EXPECT_EQ(form.width(), 2 * 6 + 3 * factory->width() + 2 * 6);
}

TEST_F(FormsTest, AdvancedSettingsShowsTheFactoryButtonInDebugModeAndCallsTheLibrary) {
  // Both debug markers are created so that the form treats the run as debug mode.
  folder_.CreateDebugMarker();
  folder_.CreateSecondDebugMarker();
  std::filesystem::create_directories(folder_.Program() + "PrtDll");
  // The fake library is copied into the PrtDll folder under the program folder, and
  // TARQ_FAKE_CMDS_LOG names the file in which it records each call.
  std::filesystem::copy_file(FAKE_COMMANDS_LIBRARY, folder_.Program() + "PrtDll/PrtCommandsDll.so");
  const std::string log = folder_.Program() + "calls.log";
  ::setenv("TARQ_FAKE_CMDS_LOG", log.c_str(), 1);
  ASSERT_TRUE(CommandLibrary::Instance().Load(folder_.Program()));
  Module().LanguageFileName = "UtilityForLabelLanguage.ini";
  Module().LanguageId = "1033";
  LoadTextTable();

  TfrmAdvancedSettings form;
  auto* factory = form.findChild<QPushButton*>("btnFactoryParaSet");
  ASSERT_NE(factory, nullptr);
  EXPECT_FALSE(factory->isHidden());
  EXPECT_EQ(factory->text(), "Factory parameters");
  // The button sits at the 6-pixel margin on both axes, and the form height is the button plus a
  // margin above and below.
  EXPECT_EQ(factory->pos(), QPoint(6, 6));
  EXPECT_EQ(form.height(), 2 * 6 + factory->height());
  factory->click();
  // The log holds exactly one line, written by the click.
  EXPECT_EQ(TempProgramFolder::Read(log), "Cmds_ShowForm|UltSetIDSN\n");
}

TEST_F(FormsTest, OwnMessageBoxCentresItsTwoButtons) {
  // Global objects are created first because the box reads its caption and button texts from the
  // language holder in its constructor.
  CreateGlobalObjects({"tarq-utility", "-EN"});
  TfrmFormMsgBox box("配置信息不一致");
  box.resize(600, 300);
  box.show();
  QApplication::processEvents();
  EXPECT_EQ(box.windowTitle(), "Message");
  auto* ok = box.findChild<QPushButton*>("btnOK");
  auto* cancel = box.findChild<QPushButton*>("btnCancel");
  ASSERT_NE(ok, nullptr);
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(ok->text(), "OK");
  EXPECT_EQ(cancel->text(), "Cancel");
  // With 88-pixel buttons this is (600 - 176 - 64) / 2 = 180, and Cancel then sits at 332.
  EXPECT_EQ(ok->x(), (600 - 2 * ok->width() - 64) / 2);
  EXPECT_EQ(cancel->x(), ok->x() + ok->width() + 64);
  EXPECT_TRUE(box.findChild<QPlainTextEdit*>("memoMessage")->isReadOnly());
  // Cancel closes the box just as OK does.
  cancel->click();
  EXPECT_FALSE(box.isVisible());
  FreeGlobalObjects();
}

// Every form passes its controls through ApplyLanguageFont: a combo box comes out wide enough
// for its longest item, whether it is placed by hand or sits in a layout.
TEST_F(FormsTest, LanguageFontMakesComboBoxesWideEnoughForTheirLongestItem) {
  QWidget form;
  auto* placed = new QComboBox(&form);
  placed->setObjectName("cmbPlaced");
  // 40 pixels is narrower than the longest item, so the check below shows that the fitting widened
  // it.
  placed->setGeometry(10, 10, 40, 24);
  placed->addItems({"Receipt", "Label paper (gap)"});
  auto* holder = new QWidget(&form);
  auto* layout = new QHBoxLayout(holder);
  auto* laidOut = new QComboBox(holder);
  laidOut->addItems({"Auto", "Label paper (gap)"});
  layout->addWidget(laidOut);
  ApplyLanguageFont(&form);
  QFontMetrics metrics(placed->font());
  EXPECT_GE(placed->width(), metrics.horizontalAdvance("Label paper (gap)"));
  // Widening keeps the position of a hand-placed box.
  EXPECT_EQ(placed->pos(), QPoint(10, 10));
  EXPECT_EQ(laidOut->sizeAdjustPolicy(), QComboBox::AdjustToContents);
  // The layout case is checked through the size policy and the minimum size hint rather than
  // through a final width.
  EXPECT_GE(laidOut->minimumSizeHint().width(), metrics.horizontalAdvance("Label paper (gap)"));
  // Never narrower than it was made.
  auto* wide = new QComboBox(&form);
  wide->setGeometry(0, 0, 600, 24);
  wide->addItem("A");
  // A second pass over the same form goes through the already-fitted path of the existing combo
  // boxes and must not shrink one that was made wider by hand.
  ApplyLanguageFont(&form);
  EXPECT_EQ(wide->width(), 600);
}

}  // namespace
}  // namespace tarq

