// The update tool's window end to end against a fake dfu-util: a shell script the test writes,
// named in TARQ_DFU_UTIL, that logs its arguments, keeps the firmware file it was given and
// answers as the case needs. No USB device is touched.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <functional>

#include "fwupdate/DfuToolWindow.h"
#include "fwupdate/ToolTexts.h"

// Failures show texts as text.
static void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace tarq::fwupdate {
namespace {

// A printer in DFU mode as dfu-util lists it (two alternate settings).
constexpr const char* kListOnePrinter =
    "echo 'dfu-util 0.11'\n"
    "echo\n"
    "echo 'Found DFU: [fa57:df01] ver=0100, devnum=7, cfg=1, intf=0, path=\"1-2\", alt=0, "
    "name=\"Flash\", serial=\"TQ4100023\"'\n"
    "echo 'Found DFU: [fa57:df01] ver=0100, devnum=7, cfg=1, intf=0, path=\"1-2\", alt=1, "
    "name=\"Option bytes\", serial=\"TQ4100023\"'\n"
    "echo 'Found DFU: [0483:df11] ver=2200, devnum=9, cfg=1, intf=0, path=\"1-3\", alt=0, "
    "name=\"@Internal Flash\", serial=\"OTHER\"'\n";

// A good transfer as dfu-util 0.11 writes it: the bar redrawn with "\r" on one line.
constexpr const char* kGoodTransfer =
    "echo 'Opening DFU capable USB device...'\n"
    "printf '\\rDownload\\t[                         ]   0%%            0 bytes'\n"
    "printf '\\rDownload\\t[============             ]  50%%         4096 bytes'\n"
    "printf '\\rDownload\\t[=========================] 100%%         8192 bytes\\n"
    "Download done.\\n'\n"
    "echo 'File downloaded successfully'\n"
    "echo 'Resetting USB to switch back to runtime mode'\n"
    "exit 0\n";

// Converts UTF-8 literals, including the shared status texts from ToolTexts.h, to QString, so
// comparisons with label text are exact even for non-ASCII characters.
QString T(const char* text) { return QString::fromUtf8(text); }

// Each test gets its own temporary folder. It holds the settings, a firmware file, the fake
// dfu-util script, the script's call log and the copy of the file the script received.
// TARQ_DFU_UTIL is put back in TearDown, so one test's fake never reaches the next test.
class DfuToolWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every path below lives in dir_, so without a valid temporary folder nothing else in the test
    // means anything.
    ASSERT_TRUE(dir_.isValid());
    // The tool's settings (the last folder) live in the test's folder.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.path());
    // Both formats are redirected, so whichever one the tool uses, its last-folder setting stays
    // out of the real user's settings. This is why chooserFolders_[0] is the home folder on any
    // machine.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir_.path());
    // Keeping both whether the variable was set and its value lets TearDown tell an unset variable
    // apart from one set to an empty value.
    hadProgram_ = qEnvironmentVariableIsSet("TARQ_DFU_UTIL");
    oldProgram_ = qgetenv("TARQ_DFU_UTIL");
    QDir(dir_.path()).mkpath(QStringLiteral("fw"));
    // The space in the file name checks that the path reaches dfu-util as one argument; a split
    // path would show up as two '|' fields in calls.txt.
    firmware_ = dir_.filePath(QStringLiteral("fw/printer firmware.bin"));
    QFile file(firmware_);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The explicit length of 10 keeps the NUL byte; a plain C-string constructor would stop at
    // "TARQ-FW". Repeated 100 times, this gives a 1000-byte file that Received() must match byte
    // for byte.
    file.write(QByteArray("TARQ-FW\x00\x01\x02", 10).repeated(100));
  }
  void TearDown() override {
    // Restores exactly what SetUp found, including the variable being absent.
    if (hadProgram_) qputenv("TARQ_DFU_UTIL", oldProgram_);
    else qunsetenv("TARQ_DFU_UTIL");
  }

  // Writes the fake dfu-util: list is its answer to -l, download its answer to anything else.
  void WriteFake(const QString& list, const QString& download) {
    // The script appends each call's arguments, each followed by '|', as one line of calls.txt, so
    // "-l" is logged as "-l|". A -l call prints the list text and exits 0. Any other call first
    // copies the file given after -D to received.bin, then runs the download text; the last
    // command of that text sets the exit status.
    const QString path = dir_.filePath(QStringLiteral("fake-dfu-util"));
    QFile script(path);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    const QString log = dir_.filePath(QStringLiteral("calls.txt"));
    const QString received = dir_.filePath(QStringLiteral("received.bin"));
    // The four-string arg() replaces %1 to %4 in a single pass, so the "%%" inside the printf
    // lines of the list or download text is not substituted again.
    script.write(QStringLiteral(
        "#!/bin/sh\n"
        "for a in \"$@\"; do printf '%s|' \"$a\"; done >> '%1'\n"
        "echo >> '%1'\n"
        "if [ \"$1\" = -l ]; then\n%3\nexit 0\nfi\n"
        "prev=\n"
        "for a in \"$@\"; do [ \"$prev\" = -D ] && cat \"$a\" > '%2'; prev=$a; done\n"
        "%4\n")
                     .arg(log, received, list, download)
                     .toUtf8());
    script.close();
    // The file is closed first so its content is complete before anything runs it. The owner
    // execute bit lets the tool start the script as a program.
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // This is set on every call, so a second WriteFake in the same test rewrites the same script.
    // The window's next run then uses the new answers, as RefreshFindsAPrinterThatCameLater relies
    // on.
    qputenv("TARQ_DFU_UTIL", path.toUtf8());
  }

  // Gives one entry per dfu-util run, in call order. With no log yet the list is empty, and
  // SkipEmptyParts drops the empty piece after the final newline.
  QStringList Calls() const {
    QFile log(dir_.filePath(QStringLiteral("calls.txt")));
    if (!log.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }
  // Gives an empty array when no download copied a file, so a comparison with the firmware fails
  // instead of erroring.
  QByteArray Received() const {
    QFile file(dir_.filePath(QStringLiteral("received.bin")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  // Turns the event loop until the condition holds (a bound against a hang, not a timing).
  static bool WaitFor(const std::function<bool()>& condition) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
      // A 30-second limit; the cancel case sleeps 120 seconds, so only a process that was really
      // stopped lets WaitIdle succeed.
      if (clock.elapsed() > 30000) return false;
      // Events are handled for up to 20 ms per turn, which lets the process output, finish signals
      // and the kill-grace timer get delivered while the condition is polled.
      QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
  }
  static bool WaitIdle(DfuToolWindow& window) {
    return WaitFor([&] { return !window.Busy(); });
  }

  template <typename W>
  static W* Find(DfuToolWindow& window, const char* name) {
    auto* widget = window.findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  static QString Status(DfuToolWindow& window) {
    return Find<QLabel>(window, "statusLabel")->text();
  }
  static int Progress(DfuToolWindow& window) {
    return Find<QProgressBar>(window, "progressBar")->value();
  }

  // A window with the file dialog replaced: it answers with chosen_ and notes its start folder.
  std::unique_ptr<DfuToolWindow> OpenWindow() {
    // The chooser lambda captures this, so a test can change chosen_ between clicks, and every
    // start folder the tool asks with is recorded. Waiting until idle after show() lets the first
    // listing finish, so every test starts with the "-l|" line already in calls.txt.
    auto window = std::make_unique<DfuToolWindow>();
    window->SetFileChooser([this](QWidget*, const QString& startFolder) {
      chooserFolders_.append(startFolder);
      return chosen_;
    });
    window->show();
    EXPECT_TRUE(WaitIdle(*window));
    return window;
  }

  QTemporaryDir dir_;
  QString firmware_;
  // What the replaced file dialog returns; an empty string acts as a cancelled dialog.
  QString chosen_;
  // Start folders in the order the dialog was opened, across every window the test creates.
  QStringList chooserFolders_;
  bool hadProgram_ = false;
  QByteArray oldProgram_;
};

TEST_F(DfuToolWindowTest, ListsThePrinterAndWritesTheChosenFile) {
  WriteFake(T(kListOnePrinter), T(kGoodTransfer));
  chosen_ = firmware_;
  auto window = OpenWindow();

  auto* list = Find<QListWidget>(*window, "deviceList");
  ASSERT_EQ(list->count(), 1);  // our printer once; the other maker's device is not ours
  EXPECT_TRUE(list->item(0)->text().contains(QStringLiteral("fa57:df01")));
  EXPECT_TRUE(list->item(0)->text().contains(QStringLiteral("TQ4100023")));
  EXPECT_EQ(list->currentRow(), 0);
  EXPECT_EQ(Status(*window), T(text::kFound));

  Find<QPushButton>(*window, "updateButton")->click();  // no file yet: the dialog asks for it
  ASSERT_TRUE(WaitIdle(*window));

  EXPECT_EQ(Find<QLineEdit>(*window, "fileEdit")->text(), firmware_);
  EXPECT_EQ(Progress(*window), 100);
  EXPECT_EQ(Status(*window), T(text::kSuccess));
  // The details box is only shown after a problem; a successful transfer leaves it hidden.
  EXPECT_TRUE(Find<QPlainTextEdit>(*window, "detailsBox")->isHidden());
  const QStringList calls = Calls();
  // Exactly one listing and one download. The download names the device by vendor:product and
  // alternate 0 (the Flash entry), ends with -R, and has no -p because only one printer was found.
  ASSERT_EQ(calls.size(), 2);
  EXPECT_EQ(calls[0], QStringLiteral("-l|"));
  EXPECT_EQ(calls[1], QStringLiteral("-d|fa57:df01|-a|0|-D|%1|-R|").arg(firmware_));
  QFile original(firmware_);
  ASSERT_TRUE(original.open(QIODevice::ReadOnly));
  // A byte-for-byte match proves that the path with the space reached dfu-util whole.
  EXPECT_EQ(Received(), original.readAll());
}

TEST_F(DfuToolWindowTest, AFailedTransferShowsTheErrorAndDfuUtilsLastLines) {
  // The bar stops at 45%, then dfu-util's error goes to stderr with exit status 74.
  WriteFake(T(kListOnePrinter),
            QStringLiteral("echo 'Opening DFU capable USB device...'\n"
                           "printf '\\rDownload\\t[==========               ]  40%%         3276 bytes'\n"
                           "printf '\\rDownload\\t[===========              ]  45%%         3686 bytes'\n"
                           "printf '\\ndfu-util: Error during download get_status\\n' >&2\n"
                           "exit 74\n"));
  chosen_ = firmware_;
  auto window = OpenWindow();
  Find<QPushButton>(*window, "updateButton")->click();
  ASSERT_TRUE(WaitIdle(*window));

  EXPECT_EQ(Status(*window), T(text::kFailed));
  EXPECT_EQ(Progress(*window), 45);  // as far as the bar came
  auto* details = Find<QPlainTextEdit>(*window, "detailsBox");
  EXPECT_FALSE(details->isHidden());
  // The last line must be the stderr message, and the line before it must hold the bar at 45%.
  // This means the details keep stdout and stderr in the order they were written.
  const QStringList shown = details->toPlainText().split(QLatin1Char('\n'));
  ASSERT_GE(shown.size(), 2);
  EXPECT_EQ(shown.last(), QStringLiteral("dfu-util: Error during download get_status"));
  EXPECT_TRUE(shown[shown.size() - 2].contains(QStringLiteral("45%")));
}

TEST_F(DfuToolWindowTest, NoPrinterInUpdateModeSaysSoAndOffersNoUpdate) {
  // Only a runtime-mode device with a different product ID is listed, so nothing in update mode is
  // offered.
  WriteFake(QStringLiteral("echo 'dfu-util 0.11'\necho\n"
                           "echo 'Found Runtime: [fa57:4100] ver=0100, devnum=4, cfg=1, intf=1, "
                           "path=\"1-4\", alt=0, name=\"UNKNOWN\", serial=\"B2\"'\n"),
            T(kGoodTransfer));
  chosen_ = firmware_;
  auto window = OpenWindow();

  EXPECT_EQ(Find<QListWidget>(*window, "deviceList")->count(), 0);
  EXPECT_EQ(Status(*window), T(text::kNoDevice));
  EXPECT_TRUE(Status(*window).contains(QStringLiteral("udev rules")));
  auto* update = Find<QPushButton>(*window, "updateButton");
  EXPECT_FALSE(update->isEnabled());
  // click() does nothing on a disabled button, so calls.txt keeps only the listing.
  update->click();
  EXPECT_EQ(Calls().size(), 1);  // only the list ran
}

TEST_F(DfuToolWindowTest, APrinterGoneBeforeTheTransferIsNoDevice) {
  // This also exits with 74, like the failed transfer, yet expects kNoDevice instead of kFailed.
  // So the status is chosen from dfu-util's message, not from the exit code alone.
  WriteFake(T(kListOnePrinter),
            QStringLiteral("echo 'dfu-util: No DFU capable USB device available' >&2\nexit 74\n"));
  chosen_ = firmware_;
  auto window = OpenWindow();
  Find<QPushButton>(*window, "updateButton")->click();
  ASSERT_TRUE(WaitIdle(*window));
  EXPECT_EQ(Status(*window), T(text::kNoDevice));
}

TEST_F(DfuToolWindowTest, ARefusedDeviceIsPermissionDenied) {
  // The script's -l branch ends with exit 0, so the permission status here comes from the
  // LIBUSB_ERROR_ACCESS text on stderr, not from an exit code.
  WriteFake(QStringLiteral("echo 'dfu-util 0.11'\n"
                           "echo 'dfu-util: Cannot open DFU device fa57:df01 found on devnum 7 "
                           "(LIBUSB_ERROR_ACCESS)' >&2\n"),
            T(kGoodTransfer));
  auto window = OpenWindow();
  EXPECT_EQ(Status(*window), T(text::kPermissionDenied));
  EXPECT_TRUE(Find<QPlainTextEdit>(*window, "detailsBox")
                  ->toPlainText()
                  .contains(QStringLiteral("LIBUSB_ERROR_ACCESS")));
}

TEST_F(DfuToolWindowTest, AFailedListShowsWhatDfuUtilSaid) {
  // This list text's own exit 1 ends the script before the branch's exit 0, making this the only
  // listing that fails by exit status.
  WriteFake(QStringLiteral("echo 'dfu-util 0.11'\n"
                           "echo 'dfu-util: Cannot get device list: LIBUSB_ERROR_NO_MEM' >&2\n"
                           "exit 1\n"),
            T(kGoodTransfer));
  auto window = OpenWindow();
  EXPECT_EQ(Status(*window), T(text::kListFailed));
  EXPECT_TRUE(Find<QPlainTextEdit>(*window, "detailsBox")
                  ->toPlainText()
                  .endsWith(QStringLiteral("dfu-util: Cannot get device list: LIBUSB_ERROR_NO_MEM")));
  EXPECT_FALSE(Find<QPushButton>(*window, "updateButton")->isEnabled());
}

TEST_F(DfuToolWindowTest, AMissingDfuUtilSaysHowToInstallIt) {
  // Points at a file that does not exist, so starting dfu-util fails. Refresh stays enabled so the
  // listing can be retried after installing.
  qputenv("TARQ_DFU_UTIL", dir_.filePath(QStringLiteral("no-such-dfu-util")).toUtf8());
  auto window = OpenWindow();
  EXPECT_EQ(Status(*window), T(text::kMissing));
  EXPECT_TRUE(Status(*window).contains(QStringLiteral("apt-get install dfu-util")));
  EXPECT_FALSE(Find<QPushButton>(*window, "updateButton")->isEnabled());
  EXPECT_TRUE(Find<QPushButton>(*window, "refreshButton")->isEnabled());
}

TEST_F(DfuToolWindowTest, RefreshFindsAPrinterThatCameLater) {
  WriteFake(QStringLiteral("echo 'dfu-util 0.11'\n"), T(kGoodTransfer));
  auto window = OpenWindow();
  EXPECT_EQ(Status(*window), T(text::kNoDevice));
  // Rewrites the script while the window is open; only the refresh click runs the new listing.
  WriteFake(T(kListOnePrinter), T(kGoodTransfer));
  Find<QPushButton>(*window, "refreshButton")->click();
  ASSERT_TRUE(WaitIdle(*window));
  EXPECT_EQ(Find<QListWidget>(*window, "deviceList")->count(), 1);
  EXPECT_TRUE(Find<QPushButton>(*window, "updateButton")->isEnabled());
}

TEST_F(DfuToolWindowTest, TwoPrintersOfOneModelAreToldApartByTheirPort) {
  // Both lines have the same vendor:product and alternate and differ in devnum, path and serial.
  WriteFake(QStringLiteral(
                "echo 'Found DFU: [fa57:df01] ver=0100, devnum=7, cfg=1, intf=0, path=\"1-2\", "
                "alt=0, name=\"Flash\", serial=\"A1\"'\n"
                "echo 'Found DFU: [fa57:df01] ver=0100, devnum=8, cfg=1, intf=0, path=\"1-5\", "
                "alt=0, name=\"Flash\", serial=\"C3\"'\n"),
            T(kGoodTransfer));
  chosen_ = firmware_;
  auto window = OpenWindow();
  auto* list = Find<QListWidget>(*window, "deviceList");
  ASSERT_EQ(list->count(), 2);
  list->setCurrentRow(1);
  Find<QPushButton>(*window, "updateButton")->click();
  ASSERT_TRUE(WaitIdle(*window));
  EXPECT_EQ(Status(*window), T(text::kSuccess));
  ASSERT_EQ(Calls().size(), 2);
  // Choosing row 1 adds "-p 1-5", the second printer's path, so dfu-util picks that printer and
  // not the first one.
  EXPECT_EQ(Calls()[1], QStringLiteral("-d|fa57:df01|-a|0|-p|1-5|-D|%1|-R|").arg(firmware_));
}

TEST_F(DfuToolWindowTest, TheDialogStartsInTheLastFolderAndItsCancelSendsNothing) {
  WriteFake(T(kListOnePrinter), T(kGoodTransfer));
  {
    auto window = OpenWindow();
    // An empty answer from the chooser acts as a cancel. The update returns at once, not busy, and
    // nothing beyond the listing runs.
    chosen_ = QString();  // the user cancels the dialog
    Find<QPushButton>(*window, "updateButton")->click();
    EXPECT_FALSE(window->Busy());
    EXPECT_EQ(Calls().size(), 1);
    chosen_ = firmware_;
    Find<QPushButton>(*window, "browseButton")->click();
    EXPECT_EQ(Find<QLineEdit>(*window, "fileEdit")->text(), firmware_);
  }
  auto window = OpenWindow();  // a new start of the tool
  Find<QPushButton>(*window, "browseButton")->click();
  // The three requests are the cancelled update and the browse in the first window, then the
  // browse in the second window. Entry 0 is the home folder because nothing was stored yet. Entry
  // 2 is the folder of the file chosen before, as read back by a new window.
  ASSERT_EQ(chooserFolders_.size(), 3);
  EXPECT_EQ(chooserFolders_[0], QDir::homePath());
  EXPECT_EQ(chooserFolders_[2], dir_.filePath(QStringLiteral("fw")));
}

TEST_F(DfuToolWindowTest, AnUnreadableFileIsRefusedBeforeDfuUtilRuns) {
  WriteFake(T(kListOnePrinter), T(kGoodTransfer));
  chosen_ = dir_.filePath(QStringLiteral("fw/gone.bin"));
  auto window = OpenWindow();
  // The file does not exist, and the refusal is checked without waiting, so it happens before any
  // process starts.
  Find<QPushButton>(*window, "updateButton")->click();
  EXPECT_EQ(Status(*window), T(text::kFileUnreadable));
  EXPECT_EQ(Calls().size(), 1);
}

// Cancel: dfu-util is stopped, the window says the printer stays in update mode. The second case
// is a dfu-util that ignores SIGTERM: it is killed after the grace time.
struct CancelCase {
  // A description that gtest prints for the case and appends to failure messages.
  const char* what;
  friend void PrintTo(const CancelCase& c, std::ostream* out) { *out << c.what; }
  // Shell text placed at the top of the download part of the script; an empty string leaves
  // SIGTERM at its default action.
  const char* trap;
};

class DfuToolCancelTest : public DfuToolWindowTest,
                          public ::testing::WithParamInterface<CancelCase> {};

TEST_P(DfuToolCancelTest, StopsDfuUtil) {
  WriteFake(T(kListOnePrinter),
            QStringLiteral("%1\n"
                           "printf '\\rDownload\\t[==                       ]  10%%          819 bytes'\n"
                           "exec sleep 120\n")
                .arg(QString::fromUtf8(GetParam().trap)));
  chosen_ = firmware_;
  auto window = OpenWindow();
  // A short grace time keeps the case that ignores SIGTERM well under WaitFor's limit.
  window->SetKillGrace(std::chrono::milliseconds(200));
  Find<QPushButton>(*window, "updateButton")->click();
  // Reaching 10% shows that the transfer started and its output is being read before cancel is
  // tried.
  ASSERT_TRUE(WaitFor([&] { return Progress(*window) == 10; })) << GetParam().what;
  EXPECT_TRUE(Find<QPushButton>(*window, "cancelButton")->isEnabled());

  EXPECT_FALSE(window->close());  // no closing while the firmware is written
  EXPECT_EQ(Status(*window), T(text::kCloseWhileWriting));

  Find<QPushButton>(*window, "cancelButton")->click();
  ASSERT_TRUE(WaitIdle(*window)) << GetParam().what;
  EXPECT_EQ(Status(*window), T(text::kCancelled));
  EXPECT_FALSE(Find<QPushButton>(*window, "cancelButton")->isEnabled());
  EXPECT_TRUE(Find<QPushButton>(*window, "updateButton")->isEnabled());
  // Once nothing is being written, closing is allowed again.
  EXPECT_TRUE(window->close());
}

INSTANTIATE_TEST_SUITE_P(Stops, DfuToolCancelTest,
                         ::testing::Values(CancelCase{"stops on SIGTERM", ""},
                                           CancelCase{"ignores SIGTERM", "trap '' TERM"}));

}  // namespace
}  // namespace tarq::fwupdate
