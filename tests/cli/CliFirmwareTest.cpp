// tarq-cli firmware against the printer emulator over TCP: the BIN update through the printer's
// restart into update mode, the update package with its final status, the package inspection,
// the DFU mode command of each kind of model, the failures and Ctrl-C.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "cli/CliDownload.h"
#include "core/Settings.h"
#include "CliFixture.h"

namespace tarq::test {
namespace {

std::string Patterned(std::size_t size) {
  std::string file(size, '\0');
  for (std::size_t i = 0; i < size; ++i) file[i] = static_cast<char>((i * 7 + 3) % 256);
  return file;
}

std::string Le32(std::uint32_t v) {
  std::string out;
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  return out;
}

// A section header: L at 4, type at 8, name at 12 and version at 44, blank-padded.
std::string Header(std::uint32_t length, int type, const std::string& name, const std::string& version) {
  std::string h(76, ' ');
  h.replace(0, 4, std::string(4, '\0'));
  h.replace(4, 4, Le32(length));
  h[8] = static_cast<char>(type);
  h.replace(12, name.size(), name);
  h.replace(44, version.size(), version);
  return h;
}

// Two sections of 1000 and 3000 data bytes: six steps.
std::string TwoSectionPackage() {
  return Header(1000, 1, "MAIN", "V1.0") + std::string(1000, '\x11') + Header(3000, 2, "FONT", "V2.0") +
         std::string(3000, '\x22');
}

class CliFirmware : public CliFixture {
 protected:
  void TearDown() override {
    SetWaitFunction([](int) {});
    CliFixture::TearDown();
  }
  // The emulator with a restart into update mode of restartMs (0: none) and a package that
  // ends after 100 ms of silence.
  void StartPrinter(const std::string& model, int restartMs = 0) {
    emu::EmulatorOptions options;
    options.port = 0;
    options.model = model;
    options.timing.updateRestartMs = restartMs;
    options.timing.packageEndAfterMs = 100;
    emulator_ = std::make_unique<emu::Emulator>(options);
    std::string error;
    ASSERT_TRUE(emulator_->Start(&error)) << error;
  }
  // Real waits at a quarter of their length: the printer's restart takes real time.
  static void QuarterWaits() {
    SetWaitFunction([](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms / 4)); });
  }
  std::string WriteFile(const std::string& name, const std::string& bytes) {
    const std::string path = folder_->Drive() + name;
    TempProgramFolder::Write(path, bytes);
    return path;
  }
  std::vector<emu::JournalEntry> EntriesOf(const std::string& kind) const {
    std::vector<emu::JournalEntry> found;
    for (const auto& entry : emulator_->JournalEntries())
      if (entry.kind == kind) found.push_back(entry);
    return found;
  }
  // The journal's commands in order, keyword commands with their key.
  std::vector<std::string> Commands() const {
    std::vector<std::string> kinds;
    for (const auto& e : emulator_->JournalEntries()) {
      if (e.kind == "connect" || e.kind == "disconnect" || e.kind == "listening") continue;
      const bool keyed = e.kind == "do" || e.kind == "getval" || e.kind == "package-header";
      kinds.push_back(keyed ? e.kind + ":" + e.key : e.kind);
    }
    return kinds;
  }
  bool AllConnectionsClosed() const {
    return emulator_->WaitForJournal([](const std::vector<emu::JournalEntry>& entries) {
      int opened = 0, open = 0;
      for (const auto& entry : entries) {
        opened += entry.kind == "connect" ? 1 : 0;
        open += entry.kind == "connect" ? 1 : entry.kind == "disconnect" ? -1 : 0;
      }
      return opened > 0 && open == 0;
    });
  }
  std::string Firmware() {
    return emulator_->WithEngine([](emu::PrinterEngine& e) { return e.FirmwareImage(); });
  }
};

// ---- BIN -------------------------------------------------------------------------------------

TEST_F(CliFirmware, BinThroughTheRestartAfterEnterOta) {
  // M01P has the feature FTNNo_Dfu_Head_BinType1: update mode by keyword.
  StartPrinter("M01P", 300);
  QuarterWaits();
  const std::string file = Patterned(10000);
  const CliRun run = Run({"--port", Port(), "--model", "M01P", "firmware", "bin", WriteFile("fw.bin", file)});
  ASSERT_EQ(run.code, cli::kExitOk) << run.err;
  EXPECT_EQ(Firmware(), file);
  // No family detection first: the printer's first command is the mode command.
  EXPECT_EQ(Commands(), (std::vector<std::string>{"do:enter_ota", "restart", "getval:pack_length", "ota-packet",
                                                  "ota-packet", "ota-packet"}));
  const auto packets = EntriesOf("ota-packet");
  ASSERT_EQ(packets.size(), 3u);
  EXPECT_EQ(packets[2].values.at(0), "8192");
  EXPECT_EQ(packets[2].values.at(1), "1808");
  for (const char* line : {"entering update mode", "sent 4 KB / 10 KB\n", "sent 8 KB / 10 KB\n",
                           "sent 10 KB / 10 KB\n", "Download succeeded\n"})
    EXPECT_NE(run.out.find(line), std::string::npos) << line << " in " << run.out;
  EXPECT_TRUE(AllConnectionsClosed());
}

TEST_F(CliFirmware, BinWithTheBinaryModeCommandForOtherModels) {
  StartPrinter("M01P", 300);
  QuarterWaits();  // the 4 s wait lasts 1 s: the printer is back by then
  const std::string file = Patterned(5000);
  const CliRun run = Run({"--port", Port(), "--model", "M14 Pro", "firmware", "bin", WriteFile("fw.bin", file)});
  ASSERT_EQ(run.code, cli::kExitOk) << run.err;
  EXPECT_EQ(Firmware(), file);
  const auto mode = EntriesOf("firmware-mode");
  ASSERT_EQ(mode.size(), 1u);
  EXPECT_EQ(mode[0].hex, "1d7555aa");
  EXPECT_TRUE(EntriesOf("do").empty());
  EXPECT_EQ(EntriesOf("ota-packet").size(), 2u);
  EXPECT_TRUE(AllConnectionsClosed());
}

TEST_F(CliFirmware, APrinterThatNeverComesBackFails) {
  StartPrinter("M01P", -1);
  const CliRun run = Run({"--port", Port(), "--model", "M01P", "firmware", "bin", WriteFile("fw.bin", Patterned(100))});
  EXPECT_EQ(run.code, cli::kExitFailed);
  EXPECT_NE(run.err.find("error: " + LookupText("FormDFU_ErrIO")), std::string::npos) << run.err;
  EXPECT_TRUE(EntriesOf("ota-packet").empty());
  EXPECT_TRUE(AllConnectionsClosed());
}

struct BinFaultCase {
  const char* name;
  const char* fault;
  std::size_t packets;  // received before the run stopped
};

class CliFirmwareBinFaults : public CliFirmware, public ::testing::WithParamInterface<BinFaultCase> {};

TEST_P(CliFirmwareBinFaults, StopWithTheIoErrorAndThePortClosed) {
  StartPrinter("M01P");
  emulator_->AddFault(*emu::ParseFault(GetParam().fault));
  const CliRun run = Run({"--port", Port(), "--model", "M14 Pro", "firmware", "bin", WriteFile("fw.bin", Patterned(10000))});
  EXPECT_EQ(run.code, cli::kExitFailed);
  EXPECT_NE(run.err.find("error: " + LookupText("FormDFU_ErrIO")), std::string::npos) << run.err;
  EXPECT_EQ(run.out.find("Download succeeded"), std::string::npos);
  EXPECT_EQ(EntriesOf("ota-packet").size(), GetParam().packets);
  EXPECT_TRUE(AllConnectionsClosed());
}

INSTANTIATE_TEST_SUITE_P(Faults, CliFirmwareBinFaults,
                         ::testing::Values(BinFaultCase{"WrongAck", "bad-echo@ota-packet#1*1", 2},
                                           BinFaultCase{"RefusedPacket", "refuse=2@ota-packet*1", 1},
                                           BinFaultCase{"NoPacketSize", "short=2@getval:pack_length", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliFirmware, CtrlCStopsBeforeTheNextPacketAndSaysHowToGoOn) {
  StartPrinter("M01P");
  // Ctrl-C during the pause before the second packet (the third 10 ms wait: the pause before
  // the first packet, the wait for its acknowledgement, then this one).
  int tenMsWaits = 0;
  SetWaitFunction([&tenMsWaits](int ms) {
    if (ms == 10 && ++tenMsWaits == 3) std::raise(SIGINT);
  });
  // The handler before the run (SIG_IGN when the tests run in the background of a shell).
  struct sigaction before {};
  ::sigaction(SIGINT, nullptr, &before);
  const CliRun run = Run({"--port", Port(), "--model", "M14 Pro", "firmware", "bin", WriteFile("fw.bin", Patterned(10000))});
  SetWaitFunction([](int) {});
  EXPECT_EQ(run.code, cli::kExitCancelled) << run.err;
  EXPECT_NE(run.err.find("stays in its update mode"), std::string::npos) << run.err;
  EXPECT_TRUE(AllConnectionsClosed());
  EXPECT_EQ(EntriesOf("ota-packet").size(), 1u);
  struct sigaction now {};
  ::sigaction(SIGINT, nullptr, &now);
  EXPECT_EQ(now.sa_handler, before.sa_handler) << "the handler is the previous one again";
}

// ---- update packages -------------------------------------------------------------------------

TEST_F(CliFirmware, PackageEndToEndWithTheRestartNoteOfItsModel) {
  StartPrinter("M02");
  const CliRun run =
      Run({"--port", Port(), "--model", "M14 Pro", "firmware", "package", WriteFile("update.pkg", TwoSectionPackage())});
  ASSERT_EQ(run.code, cli::kExitOk) << run.err;
  const std::vector<std::string> commands = Commands();
  ASSERT_FALSE(commands.empty());
  EXPECT_EQ(commands.front(), "do:dfu");
  EXPECT_EQ(commands.back(), "package-end");
  // The headers in order with the data of each section in between (TCP may join the chunks).
  std::vector<std::string> headers;
  std::size_t data = 0, dataAfterFirst = 0;
  for (const auto& e : emulator_->JournalEntries()) {
    if (e.kind == "package-header") {
      headers.push_back(e.key);
      if (headers.size() == 2) dataAfterFirst = data;
    }
    if (e.kind == "package-data") data += std::stoul(e.values.at(0));
  }
  EXPECT_EQ(headers, (std::vector<std::string>{"MAIN", "FONT"}));
  EXPECT_EQ(dataAfterFirst, 1000u);
  EXPECT_EQ(data, 4000u);
  auto end = EntriesOf("package-end");
  ASSERT_EQ(end.size(), 1u);
  EXPECT_EQ(end[0].values, (std::vector<std::string>{"2", std::to_string(2 * 76 + 4000)}));
  EXPECT_NE(run.out.find("sent 6 steps / 6 steps\n"), std::string::npos) << run.out;
  // M14 Pro is an "UpdateRestart" model: the success line is followed by the restart note.
  EXPECT_NE(run.out.find("Download succeeded\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Download succeeded\n" + [] {
              const std::string t = LookupText("msgRP");
              return t.empty() ? std::string("msgRP") : t;
            }()),
            std::string::npos)
      << run.out;
  EXPECT_TRUE(AllConnectionsClosed());

  emulator_->ClearJournal();
  const CliRun plain =
      Run({"--port", Port(), "--model", "M02", "firmware", "package", WriteFile("update.pkg", TwoSectionPackage())});
  ASSERT_EQ(plain.code, cli::kExitOk) << plain.err;
  EXPECT_EQ(plain.out.find("msgRP"), std::string::npos) << plain.out;
  EXPECT_EQ(plain.out.substr(plain.out.size() - std::string("Download succeeded\n").size()), "Download succeeded\n");
}

struct PackageFaultCase {
  const char* name;
  const char* fault;
  std::size_t headers;  // received before the run stopped
  bool ended;           // the package was complete
};

class CliFirmwarePackageFaults : public CliFirmware, public ::testing::WithParamInterface<PackageFaultCase> {};

TEST_P(CliFirmwarePackageFaults, FailWithThePortClosed) {
  StartPrinter("M02");
  // 101 reads of the final status, each bounded by the first-byte time: keep that short.
  ReadTimeouts quick;
  quick.firstByteMs = 30;
  quick.interByteMs = 20;
  quick.totalMs = 200;
  quick.writeMs = 1000;
  quick.connectMs = 1000;
  SetReadTimeouts(quick);
  emulator_->AddFault(*emu::ParseFault(GetParam().fault));
  const CliRun run =
      Run({"--port", Port(), "--model", "M02", "firmware", "package", WriteFile("update.pkg", TwoSectionPackage())});
  EXPECT_EQ(run.code, cli::kExitFailed) << run.out;
  EXPECT_NE(run.err.find("error: "), std::string::npos);
  EXPECT_EQ(run.out.find("Download succeeded"), std::string::npos);
  EXPECT_EQ(EntriesOf("package-header").size(), GetParam().headers);
  EXPECT_EQ(EntriesOf("package-end").size(), GetParam().ended ? 1u : 0u);
  EXPECT_TRUE(AllConnectionsClosed());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, CliFirmwarePackageFaults,
    ::testing::Values(PackageFaultCase{"SecondHeaderRefused", "refuse=3@package-header#1*1", 2, false},
                      PackageFaultCase{"FinalStatus5", "refuse=5@package-end", 2, true},
                      PackageFaultCase{"NoFinalStatus", "no-reply@package-end", 2, true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- inspect ---------------------------------------------------------------------------------

TEST_F(CliFirmware, InspectListsTheSectionsWithoutAPrinter) {
  const CliRun run = Run({"--port", "NET,127.0.0.1:1", "firmware", "inspect", WriteFile("update.pkg", TwoSectionPackage())});
  ASSERT_EQ(run.code, cli::kExitOk) << run.err;
  EXPECT_EQ(run.out,
            "section\tname\tversion\ttype\tsize\n"
            "1\tMAIN\tV1.0\t1\t1000\n"
            "2\tFONT\tV2.0\t2\t3000\n"
            "2 sections, 6 steps\n");
}

struct BadFileCase {
  const char* name;
  std::string bytes;        // "\x01missing": no file at all
  std::string errorPart;    // the error names this
  std::string listed;       // sections printed before the fault ("" none)
};

class CliFirmwareBadFiles : public CliFirmware, public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(CliFirmwareBadFiles, InspectAndPackageRefuseThemAndSendNothing) {
  StartPrinter("M02");
  const BadFileCase& c = GetParam();
  const std::string path = c.bytes == "\x01missing" ? folder_->Drive() + "none.pkg" : WriteFile("bad.pkg", c.bytes);
  const CliRun inspect = Run({"firmware", "inspect", path});
  EXPECT_EQ(inspect.code, cli::kExitFileRefused);
  EXPECT_NE(inspect.err.find(c.errorPart), std::string::npos) << inspect.err;
  if (!c.listed.empty()) {
    EXPECT_NE(inspect.out.find(c.listed), std::string::npos) << inspect.out;
  }

  const CliRun package = Run({"--port", Port(), "--model", "M02", "firmware", "package", path});
  EXPECT_EQ(package.code, cli::kExitFileRefused);
  EXPECT_NE(package.err.find(c.errorPart), std::string::npos) << package.err;
  EXPECT_TRUE(EntriesOf("connect").empty()) << "nothing was sent";
}

INSTANTIATE_TEST_SUITE_P(
    Files, CliFirmwareBadFiles,
    ::testing::Values(
        BadFileCase{"SectionLongerThanTheFile",
                    Header(1000, 1, "MAIN", "V1.0") + std::string(1000, 'a') + Header(3000, 2, "FONT", "V2.0") +
                        std::string(100, 'b'),
                    "section 2 (\"FONT\")", "1\tMAIN\tV1.0\t1\t1000\n"},
        BadFileCase{"HeaderCutShort", Header(4, 1, "MAIN", "V1") + "abcd" + std::string(40, 'x'), "section 2", ""},
        // A name of bytes from 0x80 up (they belong to it) is shown escaped, never raw.
        BadFileCase{"NameBeyondAscii",
                    Header(10, 1, "\xC4\xE9", "V1") + std::string(10, 'a') + Header(500, 1, "\xFF\x7F", "V2"),
                    "section 2 (\"\\xFF\\x7F\")", "1\t\\xC4\\xE9\tV1\t1\t10\n"},
        BadFileCase{"Empty", "", "empty", ""},
        BadFileCase{"Missing", "\x01missing", "none.pkg", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliFirmware, AnEmptyBinFileIsRefusedBeforeThePrinter) {
  StartPrinter("M01P");
  const CliRun run = Run({"--port", Port(), "--model", "M01P", "firmware", "bin", WriteFile("fw.bin", "")});
  EXPECT_EQ(run.code, cli::kExitFileRefused);
  EXPECT_TRUE(EntriesOf("connect").empty());
}

// ---- dfu -------------------------------------------------------------------------------------

struct DfuCase {
  const char* name;
  std::string model;
  std::string hex;  // the mode command received; "" nothing at all
};

class CliFirmwareDfu : public CliFirmware, public ::testing::WithParamInterface<DfuCase> {};

TEST_P(CliFirmwareDfu, SendsTheModelsModeCommandAndNamesTheTool) {
  StartPrinter("M02");
  // --yes: the emulator is on the network, where the update tool cannot reach it.
  const CliRun run = Run({"--port", Port(), "--model", GetParam().model, "firmware", "dfu", "--yes"});
  ASSERT_EQ(run.code, cli::kExitOk) << run.err;
  if (GetParam().hex.empty()) {
    EXPECT_TRUE(EntriesOf("connect").empty());
    EXPECT_NE(run.out.find("nothing was sent"), std::string::npos) << run.out;
  } else {
    ASSERT_TRUE(AllConnectionsClosed());
    std::vector<std::string> received;
    for (const auto& e : emulator_->JournalEntries())
      if (!e.hex.empty()) received.push_back(e.hex);
    EXPECT_EQ(received, std::vector<std::string>{GetParam().hex});
  }
  EXPECT_NE(run.out.find("FWUpdate/Dfu Update Tool\""), std::string::npos) << run.out;
}

INSTANTIATE_TEST_SUITE_P(
    Models, CliFirmwareDfu,
    ::testing::Values(DfuCase{"BinaryCommand", "M14 Pro", "1d7555aa"},
                      DfuCase{"TextCommand", "M02", "5a5a5a4446554d4f44450d0a"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliFirmware, DfuOnAPortThatDoesNotOpenFails) {
  StartPrinter("M02");
  const int port = emulator_->Port();
  emulator_->Stop();
  const CliRun run =
      Run({"--port", "NET,127.0.0.1:" + std::to_string(port), "--model", "M02", "firmware", "dfu", "--yes"});
  EXPECT_EQ(run.code, cli::kExitFailed);
  EXPECT_NE(run.err.find("error: "), std::string::npos);
  EXPECT_EQ(run.out.find("Dfu Update Tool"), std::string::npos) << "no tool advice after a failure";
}

// The update tool finds a printer in update mode on USB only: a network printer is not switched
// into it unless --yes says so, and nothing at all is sent before that.
TEST_F(CliFirmware, DfuOnANetworkPrinterNeedsYes) {
  StartPrinter("M02");
  const CliRun run = Run({"--port", Port(), "--model", "M02", "firmware", "dfu"});
  EXPECT_EQ(run.code, cli::kExitUsage);
  EXPECT_NE(run.err.find("on USB only"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("--yes"), std::string::npos) << run.err;
  EXPECT_TRUE(EntriesOf("connect").empty());
}

// The window opens the BIN window for an M01P; the command line follows the same decision and
// sends no update mode command, but says which command updates it.
// (The M01P BT is the one model listed as needing no mode command; the window, and so the command
// line, takes it to the update it answers for before that list is looked at.)
TEST_F(CliFirmware, DfuFollowsTheWindowsDecisionForProgramUpdatedModels) {
  for (const char* model : {"M01P", "M01P BT"}) {
    SCOPED_TRACE(model);
    StartPrinter(model);  // answers "update_method" with "bin"
    const CliRun run = Run({"--port", Port(), "--model", model, "firmware", "dfu", "--yes"});
    EXPECT_EQ(run.code, cli::kExitUsage) << run.out;
    EXPECT_NE(run.err.find("firmware bin FILE"), std::string::npos) << run.err;
    EXPECT_EQ(run.out.find("Dfu Update Tool"), std::string::npos) << "no tool for these";
    std::vector<std::string> asked;
    for (const auto& e : emulator_->JournalEntries()) {
      EXPECT_EQ(e.hex.find("5a5a5a4446554d4f4445"), std::string::npos) << "no ZZZDFUMODE";
      if (e.kind == "getval") asked.push_back(e.key);
    }
    EXPECT_EQ(asked, std::vector<std::string>{"update_method"});
    // A method the printer does not take is refused, not silently replaced.
    const CliRun other = Run({"--port", Port(), "--model", model, "firmware", "dfu", "--yes", "--method", "DFU"});
    EXPECT_EQ(other.code, cli::kExitUsage);
    EXPECT_NE(other.err.find("only by BIN 01"), std::string::npos) << other.err;
  }
}

}  // namespace
}  // namespace tarq::test
