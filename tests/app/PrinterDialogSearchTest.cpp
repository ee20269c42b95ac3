// The printer entry dialog's Search button, offscreen, against emulated printers on a random
// loopback /28. The dialog is always given a loopback subnet: it never scans a real network here.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include "app/FormPrinterManage_Label.h"
#include "core/mdlGlobalVar.h"
#include "core/Prompt.h"
#include "core/WaitClock.h"
#include "device/mdlDevBasePrt.h"
#include "EmulatorTestKit.h"
#include "language/TextTable.h"
#include "LoopbackEmulators.h"
#include "ProcessSettingsScope.h"
#include "TempProgramFolder.h"

namespace tarq {
namespace {

using test::ProcessSettingsScope;
using test::TempProgramFolder;

// Calls step on the window thread every few milliseconds until it returns true (or the bound
// of the test ends it); the way a test answers a dialog that the code under test shows with
// exec().
class WhenShown {
 public:
  // Starts a timer that fires every 10 ms and runs step on each tick. The first tick on which step
  // returns true stops the timer and sets done_. The code under test blocks in exec(), but exec()
  // runs its own event loop, so the timer keeps firing inside it and the test can answer the
  // dialog it shows.
  explicit WhenShown(std::function<bool()> step) : step_(std::move(step)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (step_()) {
        timer_.stop();
        done_ = true;
      }
    });
    timer_.start(10);
  }
  // This is true only after some tick's step returned true. Tests check it after the blocking
  // click returns, to tell a dialog that was answered apart from one closed by the 30-second
  // bound.
  bool done() const { return done_; }

 private:
  std::function<bool()> step_;
  // The timer is a member, so destroying the WhenShown object at the end of the test stops it.
  QTimer timer_;
  bool done_ = false;
};

// Returns the first visible top-level widget with this object name, cast to T. It returns null
// when no such widget is visible or the widget is not a T. A hidden dialog left over from an
// earlier search is skipped.
template <typename T>
T* VisibleTopLevel(const char* name) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->objectName() == name && widget->isVisible()) return qobject_cast<T*>(widget);
  }
  return nullptr;
}

class PrinterDialogSearch : public ::testing::Test {
 protected:
  // Prompts are recorded instead of shown, and waits return at once. The module globals point at
  // the temporary folder, so the language file written below is the one that LoadTextTable reads.
  // For that reason the file must be written before LoadTextTable runs.
  void SetUp() override {
    prompt_ = std::make_shared<RecordingPrompt>();
    SetPrompt(prompt_);
    SetWaitFunction([](int) {});
    test::UseShortReadBounds();
    Module().FilesFolder = folder_.Files();
    Module().LanguageFileName = "UtilityForLabelLanguage.ini";
    Module().LanguageId = "1033";
    Module().PrinterMapName = "M30";
    Module().ModelNameList =
        std::make_unique<std::vector<std::string>>(std::vector<std::string>{"M02", "M50"});
    TempProgramFolder::Write(folder_.Files() + "UtilityForLabelLanguage.ini",
                             "[1033]\r\n_MSG_Title_Message=Message\r\n_Cancel=Cancel\r\n"
                             "FormPrinterManage_btnOK=OK\r\n"
                             "FormPrinterManage_btnSearch=Search\r\n"
                             "FormPrinterManage_MSGSearching=Searching\r\n"
                             "FormPrinterManage_MSGNothingFound=Nothing found\r\n"
                             "FormPrinterManage_MSGChoosePrinter=Choose\r\n"
                             "Lang_All_00210372_11=Tool version\r\n");
    LoadTextTable();
    // The first test checks that this is still "USB" after the search. That shows the search
    // leaves the program's own port selection alone.
    SetCurrentPortString("USB");
  }

  // Every service is fixed except the subnet to scan and the search timeout. The subnet must
  // parse, because ParseSubnet's result is dereferenced without a check each time SearchSubnets is
  // called.
  PrinterDialogServices Services(const std::string& subnet, int timeoutMs = 1000) {
    PrinterDialogServices s;
    s.ToolVersions = [](const std::string&) { return std::vector<ToolVersionEntry>{{"V1", "first", ""}}; };
    s.PreselectFirstVersion = [](const std::string&) { return true; };
    s.Ports = [](const std::string&, std::string*) { return std::vector<std::string>{"COM1:"}; };
    s.SearchSubnets = [subnet] { return std::vector<Subnet>{*ParseSubnet(subnet)}; };
    s.SearchTimeoutMs = timeoutMs;
    return s;
  }

  // setCurrentIndex alone does not emit activated, since Qt emits that signal only for a user's
  // choice. The signal is emitted here by hand so that the dialog's handler for a chosen port type
  // runs and shows the network panel with its Search button.
  static void ShowNetworkPanel(T_frmPrinterManage_Label& dialog) {
    dialog.SetAddMode();
    dialog.show();
    auto* kind = dialog.findChild<QComboBox*>("cmbPortType");
    kind->setCurrentIndex(kind->findText("NET"));
    emit kind->activated(kind->currentIndex());
  }

  // These are the texts of all recorded prompts, in the order they were shown. An empty result
  // means the user was told nothing.
  std::vector<std::string> Prompts() const {
    std::vector<std::string> texts;
    for (const auto& entry : prompt_->Entries()) texts.push_back(entry.text);
    return texts;
  }

  ProcessSettingsScope settings_;  // first: it ends after everything else
  TempProgramFolder folder_;
  std::shared_ptr<RecordingPrompt> prompt_;
};

// Two emulated printers sit at host offsets 5 and 6. Choosing row 1 of the found list must put the
// address of printer 6 into the address field.
TEST_F(PrinterDialogSearch, ThePrinterChosenFromTheFoundOnesFillsTheAddress) {
  auto printers = test::StartLoopbackPrinters({{5, "M02"}, {6, "M07"}});
  ASSERT_EQ(printers.emulators.size(), 2u);
  T_frmPrinterManage_Label dialog(Services(printers.subnet));
  ShowNetworkPanel(dialog);
  auto* search = dialog.findChild<QPushButton*>("btnSearch");
  ASSERT_NE(search, nullptr);
  EXPECT_TRUE(search->isVisible());
  EXPECT_EQ(search->text(), "Search");

  QStringList listed;
  bool progressSeen = false;
  // A step that runs on every tick while the search is going. It notes whether the progress dialog
  // was ever visible, then returns false until the chooser appears so that polling continues. When
  // the chooser appears, it copies the listed texts, picks row 1 and presses OK.
  WhenShown answer([&] {
    if (VisibleTopLevel<QProgressDialog>("dlgSearchProgress") != nullptr) progressSeen = true;
    auto* chooser = VisibleTopLevel<QDialog>("dlgChoosePrinter");
    if (chooser == nullptr) return false;
    auto* list = chooser->findChild<QListWidget*>("lstFoundPrinters");
    for (int i = 0; i < list->count(); ++i) listed << list->item(i)->text();
    list->setCurrentRow(1);
    chooser->findChild<QPushButton*>("btnChooseOK")->click();
    return true;
  });
  // Every open dialog except the entry dialog itself is rejected. This lets the blocking click
  // return, so a broken search fails the asserts instead of hanging the test run.
  QTimer::singleShot(30000, &dialog, [] {  // a bound for a broken search; never reached when it works
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (auto* open = qobject_cast<QDialog*>(widget); open && open->objectName() != "frmPrinterManage_Label") open->reject();
    }
  });
  // This click returns only after the progress dialog and the chooser, each with its own event
  // loop, have closed.
  search->click();

  ASSERT_TRUE(answer.done()) << "prompts: " << ::testing::PrintToString(Prompts());
  EXPECT_TRUE(progressSeen);
  ASSERT_EQ(listed.size(), 2);
  EXPECT_TRUE(listed[0].startsWith(QString::fromStdString(printers.Address(5))));
  EXPECT_TRUE(listed[0].contains("TSPL"));
  EXPECT_TRUE(listed[1].contains("ESC"));
  EXPECT_TRUE(listed[1].contains("1.0.7"));
  EXPECT_EQ(dialog.findChild<QLineEdit*>("txtIPAddress")->text().toStdString(), printers.Address(6));
  // Both printers were asked, and the program's own port selection is untouched.
  EXPECT_TRUE(printers.emulators[0]->WaitForCommand("version").has_value());
  EXPECT_TRUE(printers.emulators[1]->WaitForCommand("protocol-query").has_value());
  EXPECT_EQ(CurrentPortString(), "USB");
  EXPECT_TRUE(Prompts().empty());
  printers.Stop();
}

// An empty subnet with a 200 ms timeout must produce exactly one prompt. The address typed
// beforehand must stay unchanged.
TEST_F(PrinterDialogSearch, NothingFoundIsSaidAndTheAddressStays) {
  auto empty = test::StartLoopbackPrinters({});
  T_frmPrinterManage_Label dialog(Services(empty.subnet, 200));
  ShowNetworkPanel(dialog);
  dialog.findChild<QLineEdit*>("txtIPAddress")->setText("10.9.8.7");
  dialog.findChild<QPushButton*>("btnSearch")->click();
  EXPECT_EQ(Prompts(), std::vector<std::string>{"Nothing found"});
  EXPECT_EQ(dialog.findChild<QLineEdit*>("txtIPAddress")->text(), "10.9.8.7");
}

TEST_F(PrinterDialogSearch, CancelEndsASearchThatWouldTakeLong) {
  // One address whose listener never completes a connection (its accept queue is full), with a
  // timeout far longer than the test: only Cancel ends the search.
  auto place = test::StartLoopbackPrinters({});
  const std::string address = place.base + "9";
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in where{};
  where.sin_family = AF_INET;
  where.sin_port = htons(9100);
  ASSERT_EQ(::inet_pton(AF_INET, address.c_str(), &where.sin_addr), 1);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&where), sizeof where), 0);
  // The listener is given a backlog of 0 and never calls accept. The filler's non-blocking connect
  // then takes the queue, so the search's connection to this address is expected not to complete.
  // The filler's connect result is not checked, because a non-blocking connect may still be in
  // progress when it returns.
  ASSERT_EQ(::listen(listener, 0), 0);
  const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  ::connect(filler, reinterpret_cast<sockaddr*>(&where), sizeof where);

  // With a /32 subnet, this single address is the only one scanned. The timeout is 600000 ms (ten
  // minutes), far longer than the 30-second bound, so the search ends only if Cancel works.
  T_frmPrinterManage_Label dialog(Services(address + "/32", 600000));
  ShowNetworkPanel(dialog);
  dialog.findChild<QLineEdit*>("txtIPAddress")->setText("10.9.8.7");
  // Both checks return false until the progress dialog and its cancel button exist, so polling
  // goes on until the button can be clicked.
  WhenShown cancel([] {
    auto* progress = VisibleTopLevel<QProgressDialog>("dlgSearchProgress");
    if (progress == nullptr) return false;
    auto* button = progress->findChild<QPushButton*>();
    if (button == nullptr) return false;
    button->click();
    return true;
  });
  QTimer::singleShot(30000, &dialog, [] {  // a bound for a broken cancel
    if (auto* progress = VisibleTopLevel<QProgressDialog>("dlgSearchProgress")) progress->cancel();
  });
  dialog.findChild<QPushButton*>("btnSearch")->click();
  // If only the 30-second bound ended the search, cancel.done() stays false. Cancelling must also
  // show no prompt, open no chooser and leave the typed address unchanged.
  EXPECT_TRUE(cancel.done()) << "prompts: " << ::testing::PrintToString(Prompts());
  EXPECT_TRUE(Prompts().empty());
  EXPECT_EQ(VisibleTopLevel<QDialog>("dlgChoosePrinter"), nullptr);
  EXPECT_EQ(dialog.findChild<QLineEdit*>("txtIPAddress")->text(), "10.9.8.7");
  ::close(filler);
  ::close(listener);
}

}  // namespace
}  // namespace tarq
