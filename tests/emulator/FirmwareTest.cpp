// The emulator's firmware paths: the restart into update mode after do "enter_ota" and
// 1D 75 55 AA (connections dropped and refused, then accepted again), DFU mode, and the faults
// of the BIN and update-package transfers.
#include "EmulatorTestSupport.h"

#include "emulator/Faults.h"
#include "emulator/PrinterEngine.h"

#include <cstdio>
#include <sys/wait.h>

namespace {

using namespace emutest;
using tarq::emu::EmulatorOptions;
using tarq::emu::JournalEntry;
using tarq::emu::ParseFault;
using tarq::emu::PrinterEngine;

// Little-endian bytes, lowest first: 4096 gives 00 10 00 00.
std::string Le32(uint32_t v) {
  std::string out;
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  return out;
}

// A packet consists of the fixed command bytes, then the offset, the payload length and the CRC as
// four little-endian bytes each, then the payload itself.
std::string OtaPacket(uint32_t offset, const std::string& payload, uint32_t crc) {
  return Hex("1B 1C 26 20 56 31 20 64 6F 20 22 6F 74 61 22 0D 0A") + Le32(offset) +
         Le32(static_cast<uint32_t>(payload.size())) + Le32(crc) + payload;
}

// A 76-byte section header, zero except for: the data length at offset 4, the type byte at 8, the
// name from 12, and the version from 44.
std::string SectionHeader(uint32_t length, uint8_t type, const std::string& name, const std::string& version) {
  std::string h(76, '\0');
  h.replace(4, 4, Le32(length));
  h[8] = static_cast<char>(type);
  h.replace(12, name.size(), name);
  h.replace(44, version.size(), version);
  return h;
}

// A restart time of -1 means the printer never reopens. A positive value is the pause before it
// listens again.
EmulatorOptions WithRestart(int ms, const std::string& model = "M01P") {
  EmulatorOptions options;
  options.model = model;
  options.timing.updateRestartMs = ms;
  return options;
}

// Scans the whole journal and keeps the last entry of the given kind. It returns nullopt when no
// entry of that kind exists.
std::optional<JournalEntry> Last(const tarq::emu::Emulator& emu, const std::string& kind) {
  std::optional<JournalEntry> found;
  for (const auto& e : emu.JournalEntries())
    if (e.kind == kind) found = e;
  return found;
}

// ---- the restart into update mode ------------------------------------------------------------

struct ModeCommand {
  const char* name;
  // These are the bytes sent as one write to trigger the mode change; the name field becomes the
  // test-name suffix.
  std::string bytes;
};

class RestartTest : public ::testing::TestWithParam<ModeCommand> {};

TEST_P(RestartTest, DropsTheConnectionAndRefusesNewOnesWhileRestarting) {
  // -1: the printer never comes back, so the refusal does not depend on how fast the test is.
  auto emu = StartEmulator(WithRestart(-1));
  RawClient client(emu->Port());
  ASSERT_TRUE(client.Connected());
  ASSERT_TRUE(client.Send(GetParam().bytes));
  // ReadQuiet returns nothing here, and only then is the closed peer checked, so a reply sent
  // before the close would fail the test.
  EXPECT_EQ(client.ReadQuiet(100, 3000), "");
  EXPECT_TRUE(client.PeerClosed()) << "the printer's reboot ends the connection";
  ASSERT_TRUE(emu->WaitForCommand("restart"));
  // Each temporary RawClient is a fresh connection attempt. With restart -1, both attempts must
  // fail, and no "listening" entry may ever appear.
  EXPECT_FALSE(RawClient(emu->Port()).Connected());
  EXPECT_FALSE(RawClient(emu->Port()).Connected()) << "and keeps refusing";
  EXPECT_TRUE(emu->WithEngine([](PrinterEngine& e) { return e.InOtaMode(); }));
  EXPECT_FALSE(Last(*emu, "listening"));
}

// The same restart is reached by the key-value do "enter_ota" command and by the binary 1D 75 55
// AA.
INSTANTIATE_TEST_SUITE_P(Commands, RestartTest,
                         ::testing::Values(ModeCommand{"EnterOta", Kv("do \"enter_ota\"")},
                                           ModeCommand{"Binary", Hex("1d 75 55 aa")}),
                         [](const auto& info) { return std::string(info.param.name); });

// The constant must be greater than 1000 and less than 4000: a reopen after a 1 s pause is still
// refused, while the single reopen at 4 s succeeds.
TEST(Restart, ProgramRestartLiesInsideBothWaitsOfTheProgram) {
  // 15 s of reopening after enter_ota, one reopen 4 s after 1D 75 55 AA.
  const int ms = tarq::emu::kProgramUpdateRestartMs;
  EXPECT_GT(ms, 1000) << "a reopen after the first 1 s pause must still be refused";
  EXPECT_LT(ms, 4000);
}

TEST(Restart, ComesBackOnTheSamePortInUpdateModeAndTakesTheFirmware) {
  auto emu = StartEmulator(WithRestart(300));
  const int port = emu->Port();
  {
    RawClient client(port);
    ASSERT_TRUE(client.Send(Kv("do \"enter_ota\"")));
    EXPECT_EQ(client.ReadQuiet(100, 3000), "");
    EXPECT_TRUE(client.PeerClosed());
  }
  // This waits up to 5 s for the listener to return. The gap between the "restart" and "listening"
  // entries must be at least the configured 300 ms.
  auto listening = emu->WaitForCommand("listening", "", 5000);
  ASSERT_TRUE(listening);
  auto restart = Last(*emu, "restart");
  ASSERT_TRUE(restart);
  EXPECT_GE(listening->timeMs - restart->timeMs, 300) << "not back before the restart time";
  EXPECT_EQ(emu->Port(), port);

  RawClient again(port);
  ASSERT_TRUE(again.Connected());
  // In update mode, pack_length answers 4096 as four little-endian bytes. The packet
  // acknowledgement starts with 1b 1c 26, and its byte 7 is the status, where 0 means accepted.
  EXPECT_EQ(again.Exchange(Kv("getval \"pack_length\""), 4), Hex("00 10 00 00"));
  const std::string ack = again.Exchange(OtaPacket(0, "abc", 0x359A672F), 8);
  ASSERT_EQ(ack.size(), 8u);
  EXPECT_EQ(ack.substr(0, 3), Hex("1b 1c 26"));
  EXPECT_EQ(Byte(ack, 7), 0u);
  EXPECT_EQ(emu->WithEngine([](PrinterEngine& e) { return e.FirmwareImage(); }), "abc");
}

// The bystander's TSPL query proves that it is served before the update starts. After the restart
// entry, its connection must end as well, not only the updater's.
TEST(Restart, EveryOtherConnectionDropsToo) {
  auto emu = StartEmulator(WithRestart(-1));
  RawClient bystander(emu->Port());
  ASSERT_EQ(bystander.Exchange(Hex("1b 1b 08"), 1), std::string(1, '\x01'));  // the M01P speaks TSPL
  RawClient updater(emu->Port());
  // The bystander holds the printer until it has been silent for the hand-over time.
  ASSERT_TRUE(updater.Send(Kv("do \"enter_ota\"")));
  ASSERT_TRUE(emu->WaitForCommand("restart", "", 5000));
  EXPECT_EQ(bystander.ReadQuiet(100, 3000), "");
  EXPECT_TRUE(bystander.PeerClosed());
}

// StartModel leaves the restart time unset. The printer then enters OTA mode on the same
// connection, answers pack_length there, and journals no restart.
TEST(Restart, WithoutARestartTimeTheConnectionStays) {
  // In-process tests of the program get this unless they ask for the restart.
  auto emu = StartModel("M01P");
  RawClient client(emu->Port());
  ASSERT_TRUE(client.Send(Kv("do \"enter_ota\"")));
  EXPECT_EQ(client.Exchange(Kv("getval \"pack_length\""), 4), Hex("00 10 00 00"));
  EXPECT_TRUE(emu->WithEngine([](PrinterEngine& e) { return e.InOtaMode(); }));
  EXPECT_FALSE(Last(*emu, "restart"));
}

// ZZZDFUMODE switches the engine into firmware mode with a journal note mentioning "DFU mode".
// Even with restart -1, the connection stays open and no restart is journalled.
TEST(Restart, DfuModeTextHandsOverToTheOutsideToolWithoutARestart) {
  auto emu = StartEmulator(WithRestart(-1));
  RawClient client(emu->Port());
  ASSERT_TRUE(client.Send("ZZZDFUMODE\r\n"));
  auto entry = emu->WaitForCommand("firmware-mode");
  ASSERT_TRUE(entry);
  EXPECT_NE(entry->note.find("DFU mode"), std::string::npos) << entry->note;
  EXPECT_TRUE(emu->WithEngine([](PrinterEngine& e) { return e.InFirmwareMode(); }));
  EXPECT_EQ(client.Exchange(Hex("1b 1b 08"), 1), std::string(1, '\x01')) << "still connected";
  EXPECT_FALSE(Last(*emu, "restart"));
}

// ---- faults of the BIN transfer --------------------------------------------------------------

struct AckFaultCase {
  const char* name;
  const char* fault;
  // The expected field holds the acknowledgement bytes of packet 2 as hex text; an empty string
  // means no acknowledgement at all.
  std::string expected;  // the acknowledgement as received (hex spelt); empty: none
};

class OtaAckFaultTest : public ::testing::TestWithParam<AckFaultCase> {};

TEST_P(OtaAckFaultTest, SpoilsTheAcknowledgementAsTheProgramMustRefuseIt) {
  auto emu = StartModel("M01P");
  emu->AddFault(*ParseFault(GetParam().fault));
  RawClient client(emu->Port());
  // Packet 2 at offset 4096 after one good packet: its acknowledgement echoes the offset.
  const std::string first(4096, 'a');
  // The first packet is 4096 bytes with its correct CRC, acknowledged with offset 0 and status 0.
  // It uses up the "#1" skip of every case.
  ASSERT_EQ(client.Exchange(OtaPacket(0, first, tarq::emu::FirmwareCrc32(first)), 8),
            Hex("1b 1c 26 00 00 00 00 00"));
  EXPECT_EQ(client.Exchange(OtaPacket(4096, "abc", 0x359A672F), 8, 500), Hex(GetParam().expected));
  // The journal names the rule as it was applied (its skip used up by the first packet).
  std::vector<std::string> faults;
  for (const auto& e : emu->JournalEntries())
    if (e.kind == "ota-packet") faults.push_back(e.fault);
  std::string applied = GetParam().fault;
  // Every case contains "#1". The applied form of the rule in the journal has the skip removed and
  // keeps the count.
  applied.erase(applied.find("#1"), 2);
  EXPECT_EQ(faults, (std::vector<std::string>{"", applied}));
}

// Packet 2's good acknowledgement would be 1b 1c 26, then 00 10 00 00 (offset 4096), then status
// 00. bad-echo changes the first byte to 1a; refuse=3 puts 03 in the status byte; a refuse without
// a value puts 01 there; and no-reply sends nothing within the 500 ms wait.
INSTANTIATE_TEST_SUITE_P(
    Faults, OtaAckFaultTest,
    ::testing::Values(AckFaultCase{"BadEcho", "bad-echo@ota-packet#1*1", "1a 1c 26 00 10 00 00 00"},
                      AckFaultCase{"Refused", "refuse=3@ota-packet#1*1", "1b 1c 26 00 10 00 00 03"},
                      AckFaultCase{"RefusedDefault", "refuse@ota-packet#1*1", "1b 1c 26 00 10 00 00 01"},
                      AckFaultCase{"NoAck", "no-reply@ota-packet#1*1", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OtaFaults, ShortPackLength) {
  auto emu = StartModel("M01P");
  emu->AddFault(*ParseFault("short=2@getval:pack_length"));
  RawClient client(emu->Port());
  // Keeps the first two of the four pack_length bytes, which are the low half of 4096.
  EXPECT_EQ(client.Exchange(Kv("getval \"pack_length\""), 4, 500), Hex("00 10"));
}

// ---- faults of the update package ------------------------------------------------------------

class HeaderStatusTest : public ::testing::TestWithParam<int> {};

// After a refused header, the printer must not wait for the announced 1000 data bytes. The next
// query is answered as a command, and firmware mode is off.
TEST_P(HeaderStatusTest, RefusedHeaderAnswersItsStatusAndLeavesPackageMode) {
  const int status = GetParam();
  auto emu = StartEmulator();
  emu->AddFault(*ParseFault("refuse=" + std::to_string(status) + "@package-header*1"));
  RawClient client(emu->Port());
  ASSERT_TRUE(client.Send(Kv("do \"dfu\"")));
  EXPECT_EQ(client.Exchange(SectionHeader(1000, 1, "MAIN", "V1.0"), 1), std::string(1, static_cast<char>(status)));
  // The printer takes commands again instead of 1000 bytes of section data.
  EXPECT_EQ(client.Exchange(Hex("1b 1b 08"), 1), std::string(1, '\x01'));
  EXPECT_FALSE(emu->WithEngine([](PrinterEngine& e) { return e.InFirmwareMode(); }));
}

// Status 200 checks that a value above 127 arrives as the same single byte.
INSTANTIATE_TEST_SUITE_P(Statuses, HeaderStatusTest, ::testing::Values(1, 2, 3, 4, 5, 6, 7, 200));

// Sends a whole two-section package (1000 and 3000 data bytes).
void SendPackage(RawClient& client) {
  ASSERT_TRUE(client.Send(Kv("do \"dfu\"")));
  ASSERT_EQ(client.Exchange(SectionHeader(1000, 1, "MAIN", "V1.0"), 1), std::string(1, '\0'));
  ASSERT_TRUE(client.Send(std::string(1000, '\x11')));
  ASSERT_EQ(client.Exchange(SectionHeader(3000, 2, "FONT", "V2.0"), 1), std::string(1, '\0'));
  for (size_t n : {1024u, 1024u, 952u}) ASSERT_TRUE(client.Send(std::string(n, '\x22')));
}

struct EndCase {
  const char* name;
  const char* fault;     // "" none
  std::string expected;  // the final status read; empty: none
};

class PackageEndTest : public ::testing::TestWithParam<EndCase> {};

// The package is treated as ended after 100 ms of quiet. The package-end entry records two
// sections and 4152 bytes, which is 2 headers of 76 bytes plus 1000 + 3000 bytes of data.
TEST_P(PackageEndTest, FinalStatusOfACompletePackage) {
  EmulatorOptions options;
  options.timing.packageEndAfterMs = 100;
  auto emu = StartEmulator(options);
  if (*GetParam().fault) emu->AddFault(*ParseFault(GetParam().fault));
  RawClient client(emu->Port());
  SendPackage(client);
  // The journal's fault field must equal the rule text, or be empty when no rule is given.
  auto end = emu->WaitForCommand("package-end", "", 5000);
  ASSERT_TRUE(end);
  EXPECT_EQ(end->values, (std::vector<std::string>{"2", std::to_string(2 * 76 + 4000)}));
  EXPECT_EQ(end->fault, GetParam().fault);
  // The program reads the status one byte at a time; the journal entry is made before the
  // byte goes out, so a byte that is coming arrives well within this bound.
  EXPECT_EQ(client.ReadQuiet(300, 2000), GetParam().expected);
  // Out of package mode either way.
  EXPECT_EQ(client.Exchange(Hex("1b 1b 08"), 1), std::string(1, '\x01'));
}

// The final status is 0 when accepted. A refuse value is sent as that byte, and no-reply sends
// nothing; in every case the printer then leaves package mode.
INSTANTIATE_TEST_SUITE_P(Ends, PackageEndTest,
                         ::testing::Values(EndCase{"Accepted", "", std::string(1, '\0')},
                                           EndCase{"Status5", "refuse=5@package-end", std::string(1, '\x05')},
                                           EndCase{"Status9", "refuse=9@package-end", std::string(1, '\x09')},
                                           EndCase{"NoFinalStatus", "no-reply@package-end", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// The abandon time is set far above the 1000 ms of silence below. With 2048 of 3000 bytes sent, no
// end is journalled; sending the last 952 bytes completes the section, and the final status 0
// follows.
TEST(PackageEnd, NoStatusWhileASectionIsIncomplete) {
  EmulatorOptions options;
  options.timing.packageEndAfterMs = 100;
  options.timing.packageAbandonAfterMs = 60000;
  auto emu = StartEmulator(options);
  RawClient client(emu->Port());
  ASSERT_TRUE(client.Send(Kv("do \"dfu\"")));
  ASSERT_EQ(client.Exchange(SectionHeader(3000, 2, "FONT", "V2.0"), 1), std::string(1, '\0'));
  ASSERT_TRUE(client.Send(std::string(2048, '\x22')));
  // Ten times the end time of silence: a section still short of 952 bytes ends nothing.
  EXPECT_EQ(client.ReadQuiet(1000, 1000), "");
  EXPECT_FALSE(Last(*emu, "package-end"));
  ASSERT_TRUE(client.Send(std::string(952, '\x22')));
  EXPECT_EQ(client.ReadExactly(1, 3000), std::string(1, '\0'));
}

// Each text must parse and print back unchanged through FaultText.
TEST(FirmwareFaults, TheDocumentedFormsParseAndPrintBack) {
  for (const char* text : {"bad-echo@ota-packet", "refuse=3@ota-packet", "no-reply@ota-packet",
                           "short=2@getval:pack_length", "refuse=6@package-header", "refuse=5@package-end",
                           "no-reply@package-end"}) {
    auto rule = ParseFault(text);
    ASSERT_TRUE(rule) << text;
    EXPECT_EQ(tarq::emu::FaultText(*rule), text);
  }
}

#ifdef TARQ_EMULATOR_PROGRAM
// Runs the built program through popen, with stderr merged into stdout, and collects all the
// output. The exit code is set to -1 when the program did not exit normally. If popen fails, the
// function returns empty and leaves the exit code unchanged.
std::string RunProgram(const std::string& arguments, int* exitCode) {
  std::string output;
  FILE* pipe = ::popen((std::string(TARQ_EMULATOR_PROGRAM) + " " + arguments + " 2>&1").c_str(), "r");
  if (!pipe) return output;
  char buf[512];
  size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) output.append(buf, n);
  const int status = ::pclose(pipe);
  *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return output;
}

// The help text must contain each listed string. Passing a restart time of -2 must end the program
// with exit code 2.
TEST(Program, HelpNamesTheRestartOptionAndTheFirmwareFaults) {
  int code = -1;
  const std::string help = RunProgram("--help", &code);
  EXPECT_EQ(code, 0);
  for (const char* text : {"--update-restart-ms", "2500", "refuse=N@package-end", "no-reply@package-end",
                           "refuse=N@package-header", "bad-echo@ota-packet", "no-reply@ota-packet"})
    EXPECT_NE(help.find(text), std::string::npos) << text;
  RunProgram("--listen 127.0.0.1:0 --update-restart-ms -2", &code);
  EXPECT_EQ(code, 2);
}
#endif

}  // namespace
