// tarq-cli params get / set / fields, in-process against the printer emulator on 127.0.0.1.
// The assertions are the block the emulator stores (byte for byte, checksum included), the
// commands it received, and what the command printed. Expected bytes are written out here from
// the block layouts' byte positions, not computed with the program's own field tables.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cli/CliCommands.h"
#include "CliFixture.h"
#include "core/WaitClock.h"
#include "device/mdlDevBasePrt.h"
#include "device/Transport.h"
#include "emulator/Emulator.h"
#include "params/BlockForms.h"
#include "TempProgramFolder.h"

namespace tarq::test {
namespace {

using ByteEdits = std::map<std::size_t, int>;

// The block as a printer keeps it: byte 0 "x", bytes 254/255 the 16-bit sum of bytes 0–253.
std::string Sealed(std::string block) {
  unsigned sum = 0;
  for (std::size_t i = 0; i < 254; ++i) sum += static_cast<unsigned char>(block[i]);
  block[254] = static_cast<char>(sum & 0xFF);
  block[255] = static_cast<char>((sum >> 8) & 0xFF);
  return block;
}

std::string Edited(std::string block, const ByteEdits& edits) {
  for (const auto& [at, value] : edits) block[at] = static_cast<char>(value);
  return block;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class CliParamsTest : public CliFixture {
 protected:
  std::string StoredBlock() {
    return emulator_->WithEngine([](emu::PrinterEngine& e) { return e.Block(); });
  }
  // Gives the printer its default block with these bytes changed (sealed again).
  std::string PutBlock(const ByteEdits& edits) {
    const std::string block = Sealed(Edited(StoredBlock(), edits));
    emulator_->WithEngine([&](emu::PrinterEngine& e) { e.SetBlock(block); });
    return block;
  }

  // On the emulator's port, with the English texts unless the arguments name a language.
  CliRun RunOnEmulator(std::vector<std::string> args, bool english = true) {
    args.insert(args.begin(), {"--port", Port()});
    if (english) args.insert(args.begin(), {"--lang", "1033"});
    return Run(std::move(args));
  }

  std::size_t Count(const std::string& kind) const {
    std::size_t n = 0;
    for (const auto& entry : emulator_->JournalEntries()) n += entry.kind == kind ? 1 : 0;
    return n;
  }
  // No block write reaches the printer, also none still on its way (bounded wait).
  bool NoBlockWriteArrives() const {
    return !emulator_->WaitForCommand("block-write", "", 300).has_value();
  }
  // Every entry that carried bytes from the program.
  std::size_t Received() const {
    std::size_t n = 0;
    for (const auto& entry : emulator_->JournalEntries()) n += entry.hex.empty() ? 0 : 1;
    return n;
  }

};

std::vector<std::string> With(std::vector<std::string> front, std::vector<std::string> back) {
  front.insert(front.end(), back.begin(), back.end());
  return front;
}

// ---- get ---------------------------------------------------------------------------------------

struct GetCase {
  const char* name;
  const char* emulatorModel;
  std::vector<std::string> selection;  // --form / --model
  ByteEdits bytes;
  const char* printed;
};
void PrintTo(const GetCase& c, std::ostream* os) { *os << c.name; }

class CliParamsGetTest : public CliParamsTest, public ::testing::WithParamInterface<GetCase> {};

TEST_P(CliParamsGetTest, PrintsWhatTheFormShowsForTheStoredBytes) {
  const GetCase& c = GetParam();
  StartEmulator(c.emulatorModel);
  PutBlock(c.bytes);
  const CliRun run = RunOnEmulator(With(c.selection, {"params", "get"}));
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, c.printed);
  EXPECT_EQ(Count("block-read"), 1u);
  EXPECT_EQ(Count("block-write"), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, CliParamsGetTest,
    ::testing::Values(
        GetCase{"M01",
                "M01",
                {"--form", "M01"},
                {{52, 2}, {58, 2}, {57, 3}, {68, 1}, {69, 3}, {79, 1}, {8, 12}, {14, 45},
                 {12, 7}, {82, 200}, {76, 0}, {80, 5}},
                "BaudRate=38400\nCodepage=PC850(Multilingual)\nDensity=4\nBuzzerSound=1\n"
                "BackLight=3\nSenserLoaction=Centre gap sensing\nPrintToStop=12\nVOrigin=45\n"
                "HOrigin=7\nStopPrint=200\nReprintWhenError=0\nPrintReprint=1\n"},
        // Model M04 with firmware 1.3.0 opens the M02 form.
        GetCase{"M02ByModel",
                "M02",
                {"--model", "M04"},
                {{34, 4}, {76, 1}, {84, 0}, {88, 10}, {89, 0}, {90, 0}, {91, 5}, {92, 255},
                 {93, 255}, {94, 0}, {95, 0}, {96, 10}, {97, 0}, {98, 0}, {99, 1}, {100, 0},
                 {101, 1}, {83, 0}, {59, 3}, {58, 2}, {70, 2000 & 0xFF}, {71, 2000 >> 8},
                 {55, 2}, {104, 15}},
                "Density=4\nPrintType=1\nDHCP=Static address\nIP1=10\nIP2=0\nIP3=0\nIP4=5\n"
                "Subnet1=255\nSubnet2=255\nSubnet3=0\nSubnet4=0\nGateway1=10\nGateway2=0\n"
                "Gateway3=0\nGateway4=1\nReprintWhenError=0\nSmallLabel=1\nAutoPosition=0\n"
                "JudgePaperMode=Black mark paper\nLabelMaxLength=250\n"
                "Codepage=PC850(Multilingual)\nStopPrint=15\n"},
        // M13 without Bluetooth: no Bluetooth lines.
        GetCase{"M13",
                "M13",
                {"--model", "M13"},
                {{57, 9}, {84, 0xF6}, {85, 255}, {60, 2}, {78, 5}, {58, 2}, {14, 3}, {12, 4},
                 {82, 0}, {76, 1}, {80, 0}, {8, 89}},
                "Density=9\nHeatAdj=-10\nDetectMode=Black mark paper\nPrintSpeed=5\n"
                "Codepage=PC850(Multilingual)\nVOrigin=3\nHOrigin=4\nStopPrint=0\n"
                "ReprintWhenError=1\nPrintReprint=0\nPrintToStop=89\n"},
        // "M13 BT" has Bluetooth and no reprint-notice row.
        GetCase{"M13Bluetooth",
                "M13",
                {"--model", "M13 BT"},
                {{215, 'S'}, {216, 'h'}, {217, 'o'}, {218, 'p'}, {219, 0}, {231, '4'},
                 {232, '3'}, {233, '2'}, {234, '1'}, {236, 0}, {57, 1}, {84, 10}, {85, 0},
                 {60, 1}, {78, 2}, {58, 2}, {14, 0}, {12, 0}, {82, 1}, {76, 0}, {80, 1}, {8, 0}},
                "BTName=Shop\nBTPWD=4321\nSimplePairing=0\nDensity=1\nHeatAdj=10\n"
                "DetectMode=Gap labels\nPrintSpeed=2\nCodepage=PC850(Multilingual)\nVOrigin=0\n"
                "HOrigin=0\nStopPrint=1\nReprintWhenError=0\nPrintToStop=0\n"},
        // The M06 form names the address modes with language texts (item 0 static).
        GetCase{"M06AddressMode",
                "M50",
                {"--model", "M06"},
                {{84, 1}, {4, 3}, {105, 2}, {107, 1}, {56, 2}, {34, 15}, {130, 0xFB}, {131, 255}},
                "BaudRate=57600\nParity=EVEN\nStopBits=2\nInternationalCharacter=Germany\n"
                "Codepage=Default\nReprintWhenError=1\nPrintReprint=1\nDensity=15\n"
                "DHCP=Automatic address (DHCP)\nIP1=192\nIP2=168\nIP3=1\nIP4=100\n"
                "Subnet1=255\nSubnet2=255\nSubnet3=255\nSubnet4=0\nGateway1=192\n"
                "Gateway2=168\nGateway3=1\nGateway4=1\nSmallLabel=0\nAutoPosition=1\n"
                "LabelMaxLength=300\nMarkMaxLength=300\nLabelMinLength=10\n"
                "JudgePaperMode=Label paper (gap)\nStopPrint=30\nHeatAdj=-5\nPrintSpeed=4\n"}),
    [](const ::testing::TestParamInfo<GetCase>& info) { return std::string(info.param.name); });

// The density item list of the base M01 form has an empty sixth item; the form name may carry
// its class prefix.
TEST_F(CliParamsTest, StoredDensityFiveSelectsTheEmptySixthItem) {
  StartEmulator("M01");
  PutBlock({{57, 5}, {52, 9}});
  const CliRun run = RunOnEmulator({"--form", "T_frmParaSet_M01", "params", "get"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_TRUE(Contains(run.out, "\nDensity=\n")) << run.out;
  // A baud rate index outside the list shows item 0.
  EXPECT_TRUE(Contains(run.out, "BaudRate=9600\n")) << run.out;
}

// ---- the form: --form or the main window's dispatch --------------------------------------------

struct DispatchCase {
  const char* name;
  const char* emulatorModel;
  std::vector<std::string> selection;
  std::vector<std::string> shown;
  std::vector<std::string> notShown;
  const char* fault = "";  // emulator fault rule
};
void PrintTo(const DispatchCase& c, std::ostream* os) { *os << c.name; }

class CliParamsDispatchTest : public CliParamsTest,
                              public ::testing::WithParamInterface<DispatchCase> {};

TEST_P(CliParamsDispatchTest, ChoosesTheFormTheParameterButtonOpens) {
  const DispatchCase& c = GetParam();
  StartEmulator(c.emulatorModel);
  if (*c.fault) emulator_->AddFault(*emu::ParseFault(c.fault));
  const CliRun run = RunOnEmulator(With(c.selection, {"params", "get"}));
  ASSERT_EQ(run.code, 0) << run.err;
  for (const std::string& name : c.shown) {
    EXPECT_TRUE(Contains("\n" + run.out, "\n" + name + "=")) << name << " missing:\n" << run.out;
  }
  for (const std::string& name : c.notShown) {
    EXPECT_FALSE(Contains("\n" + run.out, "\n" + name + "=")) << name << " shown:\n" << run.out;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Models, CliParamsDispatchTest,
    ::testing::Values(
        // Firmware 1.3.0 answers the version test for 1.03.0 with yes: the M02 form.
        DispatchCase{"M04NewFirmware", "M02", {"--model", "M04"}, {"LabelMaxLength", "DHCP"},
                     {"HeatAdj", "PrintSpeed"}},
        // Firmware 1.0.0 is older: the M02_Deruvuz form, with heat and speed, no label length.
        DispatchCase{"M04OldFirmware", "M02D", {"--model", "M04"}, {"HeatAdj", "PrintSpeed", "DHCP"},
                     {"LabelMaxLength"}},
        // M01 family: firmware 1.0.2 is at least 1.0.0, the base form; a printer that does
        // not answer the version query counts as older firmware: the M01_Deruvuz form.
        DispatchCase{"M01NewFirmware", "M01", {"--model", "M01"}, {"Density", "SenserLoaction"},
                     {"PowerProtect", "HeatAdj"}},
        DispatchCase{"M01NoVersionAnswer", "M01", {"--model", "M01"},
                     {"PowerProtect", "HeatAdj", "PrintSpeed"}, {}, "no-reply@version"},
        // --form wins over the model's own form.
        DispatchCase{"FormOverModel", "M02", {"--model", "M04", "--form", "M02_Deruvuz"},
                     {"HeatAdj", "PrintSpeed"}, {"LabelMaxLength"}},
        DispatchCase{"M03NoNet", "M03", {"--model", "M03"}, {"HeatAdj", "LabelMaxLength"},
                     {"DHCP", "IP1"}},
        // A model no list names opens the M07 form.
        DispatchCase{"UnlistedModel", "M07", {"--model", "Nobody 1"},
                     {"VoltageBetweenLabelGap", "ValleyThresholdRate"}, {"DHCP"}},
        DispatchCase{"M19WithBluetooth", "M19", {"--model", "M19 BT"}, {"BTName", "BTPWD"}, {}},
        DispatchCase{"M19WithoutBluetooth", "M19", {"--model", "M19"}, {"CharacterMode"},
                     {"BTName", "BTPWD"}}),
    [](const ::testing::TestParamInfo<DispatchCase>& info) { return std::string(info.param.name); });

// Every block form works with --form: get prints exactly the names `params fields` lists.
struct FormProfile {
  const char* form;
  const char* emulatorModel;
};
void PrintTo(const FormProfile& c, std::ostream* os) { *os << c.form; }

class CliParamsEveryFormTest : public CliParamsTest,
                               public ::testing::WithParamInterface<FormProfile> {};

TEST_P(CliParamsEveryFormTest, GetPrintsOneLinePerListedField) {
  const FormProfile& p = GetParam();
  StartEmulator(p.emulatorModel);
  const CliRun fields = Run({"--lang", "1033", "--form", p.form, "params", "fields"});
  ASSERT_EQ(fields.code, 0) << fields.err;
  const CliRun got = RunOnEmulator({"--form", p.form, "params", "get"});
  ASSERT_EQ(got.code, 0) << got.err;
  std::vector<std::string> listed, printed;
  std::istringstream a(fields.out), b(got.out);
  for (std::string line; std::getline(a, line);) listed.push_back(line.substr(0, line.find('\t')));
  for (std::string line; std::getline(b, line);) printed.push_back(line.substr(0, line.find('=')));
  EXPECT_FALSE(listed.empty());
  EXPECT_EQ(printed, listed);
  EXPECT_EQ(Count("block-write"), 0u);
}

const FormProfile kFormProfiles[] = {
    {"M01", "M01"},   {"M01_Deruvuz", "M01D"}, {"M13", "M13"},   {"M02", "M02"},
    {"M02_Deruvuz", "M02D"}, {"M02_M03", "M03"}, {"M05", "M05"}, {"M05_Deruvuz", "M05D"},
    {"M06", "M50"},   {"M15", "M150"},  {"M16", "M16"},   {"M17", "M17"},
    {"M18", "M18"},   {"M20", "M20"},   {"M21", "M21"},   {"M22", "M22"},
    {"M07", "M07"},   {"M19", "M19"},
};

INSTANTIATE_TEST_SUITE_P(
    BlockForms, CliParamsEveryFormTest, ::testing::ValuesIn(kFormProfiles),
    [](const ::testing::TestParamInfo<FormProfile>& info) { return std::string(info.param.form); });

TEST(CliParamsForms, EveryBlockFormHasAnEmulatorProfileAbove) {
  for (const BlockFormSpec& form : BlockFormSpecs()) {
    const bool listed = std::any_of(std::begin(kFormProfiles), std::end(kFormProfiles),
                                    [&](const FormProfile& p) { return p.form == form.name; });
    EXPECT_TRUE(listed) << form.name;
  }
}

// An unknown form is refused before the printer is asked anything (the key-value forms M08, M09,
// M14 and M01P are served: CliNamedParamsTest, CliKeyParamsTest).
struct OtherFormCase {
  const char* form;
  const char* says;
};
void PrintTo(const OtherFormCase& c, std::ostream* os) { *os << c.form; }

class CliParamsOtherFormTest : public CliParamsTest,
                               public ::testing::WithParamInterface<OtherFormCase> {};

TEST_P(CliParamsOtherFormTest, RefusedAsUsageWithoutTouchingThePrinter) {
  const OtherFormCase& c = GetParam();
  StartEmulator("M02");
  const CliRun run = RunOnEmulator({"--form", c.form, "params", "get"});
  EXPECT_EQ(run.code, cli::kExitUsage);
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(Contains(run.err, c.says)) << run.err;
  EXPECT_EQ(Received(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, CliParamsOtherFormTest,
    ::testing::Values(OtherFormCase{"M99", "unknown parameter form M99"},
                      OtherFormCase{"T_frmParaSet_M99", "unknown parameter form"}));

// A model whose form keeps named parameters is served by that form (CliNamedParamsTest), never
// with a block exchange.
TEST_F(CliParamsTest, ModelWhoseFormKeepsNamedParametersHasNoBlockExchange) {
  StartEmulator("M08");
  const CliRun run = RunOnEmulator({"--model", "M08", "params", "set", "Density=3"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_TRUE(Contains(run.err, "form: M08")) << run.err;
  EXPECT_TRUE(NoBlockWriteArrives());
  EXPECT_EQ(Count("block-read"), 0u);
}

TEST_F(CliParamsTest, GetNeedsAModelOrAForm) {
  StartEmulator("M02");
  const CliRun run = RunOnEmulator({"params", "get"});
  EXPECT_EQ(run.code, cli::kExitUsage);
  EXPECT_TRUE(Contains(run.err, "--model or --form")) << run.err;
  EXPECT_EQ(Received(), 0u);
}

// ---- set ---------------------------------------------------------------------------------------

struct SetCase {
  const char* name;
  const char* emulatorModel;
  std::vector<std::string> selection;
  std::vector<std::string> assignments;
  ByteEdits expected;  // on the block as it was read
  const char* printed;
};
void PrintTo(const SetCase& c, std::ostream* os) { *os << c.name; }

class CliParamsSetTest : public CliParamsTest, public ::testing::WithParamInterface<SetCase> {};

TEST_P(CliParamsSetTest, ChangesExactlyTheNamedFieldsBytes) {
  const SetCase& c = GetParam();
  StartEmulator(c.emulatorModel);
  const std::string before = StoredBlock();
  const CliRun run = RunOnEmulator(With(c.selection, With({"params", "set"}, c.assignments)));
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, c.printed);
  ASSERT_TRUE(emulator_->WaitForCommand("block-write").has_value());
  EXPECT_EQ(Count("block-write"), 1u);
  EXPECT_EQ(Count("block-read"), 2u);  // the read, and the read-back that checks the write
  const std::string stored = StoredBlock();
  const std::string expected = Sealed(Edited(before, c.expected));
  ASSERT_EQ(stored.size(), 256u);
  for (std::size_t i = 0; i < 256; ++i) {
    EXPECT_EQ(static_cast<int>(static_cast<unsigned char>(stored[i])),
              static_cast<int>(static_cast<unsigned char>(expected[i])))
        << "byte " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Forms, CliParamsSetTest,
    ::testing::Values(
        SetCase{"M01",
                "M01",
                {"--form", "M01"},
                {"Density=5", "BaudRate=115200", "VOrigin=89", "ReprintWhenError=0"},
                {{57, 4}, {52, 4}, {14, 89}, {76, 0}},
                "BaudRate=115200\nDensity=5\nVOrigin=89\nReprintWhenError=0\n"},
        // The address mode and the address together; item texts without letter case; the
        // judgement also writes the paper type code (58: 2 black mark).
        SetCase{"M02Address",
                "M02",
                {"--model", "M04"},
                {"DHCP=Static address", "IP1=10", "IP4=7", "JudgePaperMode=black mark paper",
                 "LabelMaxLength=120"},
                {{84, 0}, {88, 10}, {91, 7}, {59, 3}, {58, 2}, {70, 960 & 0xFF}, {71, 960 >> 8}},
                "DHCP=Static address\nIP1=10\nIP4=7\nJudgePaperMode=Black mark paper\n"
                "LabelMaxLength=120\n"},
        // Negative heat: low byte, then 255; code page by name without letter case.
        SetCase{"M13",
                "M13",
                {"--model", "M13"},
                {"HeatAdj=-15", "PrintSpeed=5", "Codepage=pc850(multilingual)"},
                {{84, 241}, {85, 255}, {78, 5}, {58, 2}},
                "HeatAdj=-15\nPrintSpeed=5\nCodepage=PC850(Multilingual)\n"},
        // The reprint groups of M13 open with a detection mode other than item 0.
        SetCase{"M13ReprintWithDetectMode",
                "M13",
                {"--model", "M13"},
                {"DetectMode=Gap labels", "ReprintWhenError=0"},
                {{60, 1}, {76, 0}},
                "DetectMode=Gap labels\nReprintWhenError=0\n"},
        // "Receipt" writes paper type 0; 3.3 V is 4096; lengths in dots.
        SetCase{"M07",
                "M07",
                {"--form", "M07"},
                {"VoltageBetweenLabelGap=3.3", "JudgePaperMode=Receipt", "LabelMinLength=400"},
                {{62, 0x00}, {63, 0x10}, {59, 2}, {58, 0}, {64, 3200 & 0xFF}, {65, 3200 >> 8}},
                "JudgePaperMode=Receipt\nLabelMinLength=400\nVoltageBetweenLabelGap=3.3\n"},
        SetCase{"M02Deruvuz",
                "M02D",
                {"--form", "M02_Deruvuz"},
                {"HeatAdj=50", "PrintSpeed=3"},
                {{128, 50}, {129, 0}, {126, 3}},
                "HeatAdj=50\nPrintSpeed=3\n"},
        // A later assignment of the same name wins.
        // Setting the value the printer already has: the block goes back unchanged.
        SetCase{"Unchanged", "M01", {"--form", "M01"}, {"Density=3"}, {}, "OK\n"},
        // Bluetooth fields of a Bluetooth model (name zero-padded over its 16 bytes).
        SetCase{"M13BluetoothName",
                "M13",
                {"--model", "M13 BT"},
                {"BTName=Shelf7", "BTPWD=9876"},
                {{215, 'S'}, {216, 'h'}, {217, 'e'}, {218, 'l'}, {219, 'f'}, {220, '7'},
                 {231, '9'}, {232, '8'}, {233, '7'}, {234, '6'}},
                "BTName=Shelf7\nBTPWD=9876\n"}),
    [](const ::testing::TestParamInfo<SetCase>& info) { return std::string(info.param.name); });

TEST_F(CliParamsTest, BluetoothFormRestartsThePrinterAfterTheWrite) {
  StartEmulator("M17");
  const CliRun run = RunOnEmulator({"--model", "M17", "params", "set", "StopPrint=12"});
  ASSERT_EQ(run.code, 0) << run.err;
  ASSERT_TRUE(emulator_->WaitForCommand("do", "reset_printer").has_value());
  const auto entries = emulator_->JournalEntries();
  std::vector<std::string> order;
  for (const auto& entry : entries) {
    if (entry.kind == "block-write" || entry.kind == "do") order.push_back(entry.kind);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"block-write", "do"}));
  EXPECT_EQ(static_cast<unsigned char>(StoredBlock()[114]), 12);
}

// ---- refusals: nothing is written --------------------------------------------------------------

struct RefusalCase {
  const char* name;
  const char* emulatorModel;
  std::vector<std::string> selection;
  std::vector<std::string> assignments;
  const char* says;
  bool blockRead;  // whether the block was read before the refusal
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class CliParamsRefusalTest : public CliParamsTest,
                             public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(CliParamsRefusalTest, RefusesWithUsageAndWritesNothing) {
  const RefusalCase& c = GetParam();
  StartEmulator(c.emulatorModel);
  const std::string before = StoredBlock();
  const CliRun run = RunOnEmulator(With(c.selection, With({"params", "set"}, c.assignments)));
  EXPECT_EQ(run.code, cli::kExitUsage);
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(Contains(run.err, c.says)) << run.err;
  EXPECT_TRUE(NoBlockWriteArrives());
  EXPECT_EQ(Count("block-read"), c.blockRead ? 1u : 0u);
  // Refused before the printer was asked: not a byte was sent.
  if (!c.blockRead) EXPECT_EQ(Received(), 0u);
  EXPECT_EQ(StoredBlock(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliParamsRefusalTest,
    ::testing::Values(
        // Names and values are checked before the printer is asked anything.
        RefusalCase{"UnknownName", "M01", {"--form", "M01"}, {"Speed=3"},
                    "unknown setting Speed", false},
        RefusalCase{"ValueOutsideList", "M01", {"--form", "M01"}, {"BaudRate=4800"},
                    "BaudRate=4800: expected one of \"9600\", \"19200\"", false},
        RefusalCase{"NumberAboveRange", "M01", {"--form", "M01"}, {"VOrigin=90"},
                    "VOrigin=90: expected 0-89", false},
        RefusalCase{"NotANumber", "M01", {"--form", "M01"}, {"StopPrint=ten"},
                    "StopPrint=ten: expected a whole number", false},
        // The valid first assignment is not written either.
        RefusalCase{"OneBadOfTwo", "M01", {"--form", "M01"}, {"Density=3", "VOrigin=100"},
                    "VOrigin=100", false},
        RefusalCase{"MissingEquals", "M01", {"--form", "M01"}, {"Density"},
                    "expected Name=Value: Density", false},
        RefusalCase{"BluetoothOfModelWithout", "M13", {"--model", "M13"}, {"BTName=Shop"},
                    "unknown setting BTName", false},
        // With --model the names are checked against the forms the model may open (M01 or
        // M01_Deruvuz, by firmware) before the family detection or the version query.
        RefusalCase{"UnknownNameByModel", "M01", {"--model", "M01"}, {"Speed=3"},
                    "unknown setting Speed", false},
        // A model no catalog list names: its form would be a guess.
        RefusalCase{"UnlistedModel", "M07", {"--model", "Nobody 1"}, {"Density=3"},
                    "no catalog list names the model Nobody 1", false},
        // The printer's address mode is automatic: the form shows the address disabled.
        RefusalCase{"AddressWhileAutomatic", "M02", {"--model", "M04"}, {"IP1=10"},
                    "IP1: the address is assigned automatically", true},
        // Detection mode item 0 disables the M13 reprint groups.
        RefusalCase{"M13ReprintDisabled", "M13", {"--model", "M13"}, {"ReprintWhenError=0"},
                    "ReprintWhenError: the form shows the reprint settings disabled", true},
        RefusalCase{"M19ProtocolDisabled", "M19", {"--model", "Mavrin MV3"},
                    {"ProtocolType=TSC Protocol"}, "ProtocolType: the form shows the protocol disabled",
                    true},
        RefusalCase{"OnlyChineseLanguage", "M50", {"--model", "M06"},
                    {"Codepage=WPC1252"}, "Codepage: the form does not offer the language", true},
        RefusalCase{"PinLength", "M19", {"--model", "M19 BT"}, {"BTPWD=123"},
                    "The Bluetooth password must have 4 digits", true},
        RefusalCase{"BluetoothNameBlank", "M13", {"--model", "M13 BT"}, {"BTName=Shop 2"},
                    "characters 33-126", true}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// ---- read failures: never a write --------------------------------------------------------------

struct ReadFailureCase {
  const char* name;
  const char* fault;  // emulator fault rule, or "" for a wrong marker
  const char* says;
};
void PrintTo(const ReadFailureCase& c, std::ostream* os) { *os << c.name; }

class CliParamsReadFailureTest : public CliParamsTest,
                                 public ::testing::WithParamInterface<ReadFailureCase> {};

TEST_P(CliParamsReadFailureTest, SetFailsWithTheReadErrorAndWritesNothing) {
  const ReadFailureCase& c = GetParam();
  StartEmulator("M01");
  if (*c.fault) {
    const auto rule = emu::ParseFault(c.fault);
    ASSERT_TRUE(rule.has_value());
    emulator_->AddFault(*rule);
  } else {
    PutBlock({{0, 'y'}});
  }
  const std::string before = StoredBlock();
  for (const char* action : {"get", "set"}) {
    std::vector<std::string> args = {"--form", "M01", "params", action};
    if (std::string(action) == "set") args.push_back("Density=4");
    const CliRun run = RunOnEmulator(args);
    EXPECT_EQ(run.code, cli::kExitFailed) << action;
    EXPECT_EQ(run.out, "") << action;
    EXPECT_TRUE(Contains(run.err, c.says)) << action << ": " << run.err;
  }
  EXPECT_TRUE(NoBlockWriteArrives());
  EXPECT_EQ(StoredBlock(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, CliParamsReadFailureTest,
    ::testing::Values(ReadFailureCase{"WrongChecksum", "bad-checksum@block-read", "Checksum error"},
                      ReadFailureCase{"NoReply", "no-reply@block-read", "Could not read data"},
                      ReadFailureCase{"ShortReply", "short@block-read", "Could not read data"},
                      ReadFailureCase{"WrongMarker", "", "Could not read data"}),
    [](const ::testing::TestParamInfo<ReadFailureCase>& info) { return std::string(info.param.name); });

TEST_F(CliParamsTest, PortThatCannotBeOpenedFailsWithoutWrite) {
  StartEmulator("M01");
  const std::string closedPort = "NET,127.0.0.1:" + std::to_string(emulator_->Port());
  emulator_->Stop();
  for (const std::vector<std::string>& selection :
       {std::vector<std::string>{"--form", "M01"}, std::vector<std::string>{"--model", "M01"}}) {
    const CliRun run = Run(With({"--lang", "1033", "--port", closedPort},
                                With(selection, {"params", "set", "Density=4"})));
    EXPECT_EQ(run.code, cli::kExitFailed) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(Contains(run.err, "open")) << run.err;
  }
  EXPECT_EQ(Count("block-write"), 0u);
}

// A setting named twice cannot say which value is meant: refused before the printer is asked,
// for every settings family.
TEST_F(CliParamsTest, ASettingNamedTwiceIsRefusedBeforeAnythingIsSent) {
  for (const char* model : {"M01", "M08", "M14"}) {
    SCOPED_TRACE(model);
    StartEmulator(model);
    const CliRun run =
        RunOnEmulator({"--model", model, "params", "set", "Density=1", "Speed=2", "Density=3"});
    EXPECT_EQ(run.code, cli::kExitUsage) << run.err;
    EXPECT_TRUE(Contains(run.err, "Density is named twice")) << run.err;
    EXPECT_TRUE(emulator_->JournalEntries().empty());
  }
}

// ---- language ----------------------------------------------------------------------------------

class CliParamsLanguageTest : public CliParamsTest {
 protected:
  void SetUp() override {
    CliParamsTest::SetUp();
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
      const char* value = std::getenv(name);
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
      ::unsetenv(name);
    }
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
    CliParamsTest::TearDown();
  }
  void StoreInterfaceLanguage(const std::string& id) {
    TempProgramFolder::Write(folder_->AppData() + "TarqUtility/PrtConfig_SysPm.ini",
                             "[SysPm]\r\nToolLang=" + id + "\r\n");
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(CliParamsLanguageTest, StoredInterfaceLanguageNamesTheItems) {
  StartEmulator("M02");
  StoreInterfaceLanguage("2052");
  CliRun run = RunOnEmulator({"--model", "M04", "params", "get"}, false);
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_TRUE(Contains(run.out, "DHCP=自动分配IP\n")) << run.out;
  // set takes the same language's item text.
  run = RunOnEmulator({"--model", "M04", "params", "set", "DHCP=静态IP", "IP1=10"}, false);
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, "DHCP=静态IP\nIP1=10\n");
  // The write may still be on its way to the emulator when the command returns.
  ASSERT_TRUE(emulator_->WaitForCommand("block-write").has_value());
  const std::string block = StoredBlock();
  EXPECT_EQ(block[84], 0);
  EXPECT_EQ(block[88], 10);
}

TEST_F(CliParamsLanguageTest, LangOptionWinsOverTheStoredLanguage) {
  StartEmulator("M02");
  StoreInterfaceLanguage("2052");
  const CliRun run = RunOnEmulator({"--lang", "1028", "--model", "M04", "params", "get"}, false);
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_TRUE(Contains(run.out, "DHCP=自動分配IP\n")) << run.out;
}

TEST_F(CliParamsLanguageTest, WithoutStoredLanguageTheSystemLanguageCounts) {
  StartEmulator("M02");
  ::setenv("LANG", "en_US.UTF-8", 1);
  CliRun run = RunOnEmulator({"--model", "M04", "params", "get"}, false);
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_TRUE(Contains(run.out, "DHCP=Automatic address (DHCP)\n")) << run.out;
  ::setenv("LANG", "zh_TW.UTF-8", 1);
  run = RunOnEmulator({"--model", "M04", "params", "get"}, false);
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_TRUE(Contains(run.out, "DHCP=自動分配IP\n")) << run.out;
}

TEST_F(CliParamsLanguageTest, UnknownLanguageIsUsage) {
  StartEmulator("M02");
  const CliRun run = RunOnEmulator({"--lang", "4242", "--model", "M04", "params", "get"}, false);
  EXPECT_EQ(run.code, cli::kExitUsage);
  EXPECT_TRUE(Contains(run.err, "--lang 4242")) << run.err;
  EXPECT_EQ(Received(), 0u);
}

// ---- fields ------------------------------------------------------------------------------------

TEST_F(CliParamsTest, FieldsListsNamesAndAllowedValuesWithoutAPrinter) {
  // No model: a model that no list names (no Bluetooth, the smallest speed list).
  const CliRun run = Run({"--lang", "1033", "--form", "M13", "params", "fields"});
  ASSERT_EQ(run.code, 0) << run.err;
  for (const char* line :
       {"VOrigin\twhole number 0-89\n", "StopPrint\twhole number 0-255\n",
        "DetectMode\tone of \"Continuous paper\", \"Gap labels\", \"Black mark paper\"\n",
        "ReprintWhenError\t0 or 1 (0 = Disable, 1 = Enable) (not for the models whose form hides "
        "this row)\n",
        "PrintSpeed\tone of \"2\", \"3\"\n"}) {
    EXPECT_TRUE(Contains(run.out, line)) << line << " missing:\n" << run.out;
  }
  EXPECT_FALSE(Contains(run.out, "BTName")) << run.out;
  // A Bluetooth model: its Bluetooth fields and speed list; its form hides the notice row.
  const CliRun model =
      Run({"--lang", "1033", "--model", "M13 BT", "--form", "M13", "params", "fields"});
  ASSERT_EQ(model.code, 0) << model.err;
  for (const char* line :
       {"BTName\ttext, at most 10 characters (Bluetooth models only)\n",
        "BTPWD\ttext, at most 4 characters (Bluetooth models only)\n",
        "SimplePairing\t0 or 1 (check box: 1 ticked) (Bluetooth models only)\n",
        "PrintSpeed\tone of \"2\", \"3\", \"4\", \"5\"\n"}) {
    EXPECT_TRUE(Contains(model.out, line)) << line << " missing:\n" << model.out;
  }
  EXPECT_FALSE(Contains(model.out, "PrintReprint")) << model.out;
}

TEST_F(CliParamsTest, FieldsNeedsAForm) {
  const CliRun run = Run({"--model", "M13", "params", "fields"});
  EXPECT_EQ(run.code, cli::kExitUsage);
  EXPECT_TRUE(Contains(run.err, "--form")) << run.err;
}

// ---- what tarq-cli tells and checks ------------------------------------------------------------

TEST_F(CliParamsTest, TheFormUsedIsNamedOnStderr) {
  StartEmulator("M02");
  CliRun run = RunOnEmulator({"--model", "M04", "params", "get"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_TRUE(Contains(run.err, "form: M02 (model M04, catalog list M04_ParameterSetting)"))
      << run.err;
  run = RunOnEmulator({"--form", "M02_Deruvuz", "params", "get"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_TRUE(Contains(run.err, "form: M02_Deruvuz (--form)")) << run.err;
}

// A model no catalog list names: get shows the default form and says so; set needs --form.
TEST_F(CliParamsTest, AnUnlistedModelIsSetOnlyWithAFormGiven) {
  StartEmulator("M07");
  CliRun run = RunOnEmulator({"--model", "Nobody 1", "params", "get"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_TRUE(Contains(run.err, "no catalog list names the model Nobody 1")) << run.err;
  EXPECT_TRUE(Contains(run.err, "form: M07")) << run.err;
  run = RunOnEmulator({"--model", "Nobody 1", "--form", "M07", "params", "set", "Density=3"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(static_cast<unsigned char>(StoredBlock()[34]), 3);
}

// A rejected PIN is not repeated in the error text.
TEST_F(CliParamsTest, ARejectedPinIsNotRepeatedOnStderr) {
  StartEmulator("M13");
  const CliRun run =
      RunOnEmulator({"--model", "M13 BT", "params", "set", "BTPWD=98765", "Density=2"});
  EXPECT_EQ(run.code, cli::kExitUsage);
  EXPECT_TRUE(Contains(run.err, "BTPWD")) << run.err;
  EXPECT_FALSE(Contains(run.err, "98765")) << run.err;
  EXPECT_EQ(Received(), 0u);
}

// A printer that answers block reads with its own block and ignores every block write, on
// 127.0.0.1: what a printer does that refuses the block without a word.
class BlockIgnoringPrinter {
 public:
  explicit BlockIgnoringPrinter(std::string block) : block_(std::move(block)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 4);
    socklen_t size = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~BlockIgnoringPrinter() {
    stop_ = true;
    thread_.join();
    ::close(listener_);
  }
  std::string PortString() const { return "NET,127.0.0.1:" + std::to_string(port_); }
  int Writes() const { return writes_; }
  // The program may exit before this thread has read its last bytes: waits (bounded) until
  // `count` writes have arrived and gives the number seen.
  int WaitForWrites(int count) const {
    for (int i = 0; i < 250 && writes_ < count; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return writes_;
  }

 private:
  void Serve() {
    while (!stop_) {
      pollfd p{listener_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      const int fd = ::accept(listener_, nullptr, nullptr);
      if (fd < 0) continue;
      std::string input;
      while (!stop_) {
        pollfd q{fd, POLLIN, 0};
        if (::poll(&q, 1, 20) <= 0) continue;
        char buffer[512];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        input.append(buffer, static_cast<std::size_t>(n));
        for (;;) {
          if (input.rfind("ZZZCR\n", 0) == 0) {
            ::send(fd, block_.data(), block_.size(), MSG_NOSIGNAL);
            input.erase(0, 6);
          } else if (input.rfind("ZZZCW ", 0) == 0 && input.size() >= 262) {
            ++writes_;
            input.erase(0, 262);
          } else if (!input.empty() && input.rfind("ZZZCW ", 0) != 0 && input.size() >= 6) {
            input.erase(0, 1);
          } else {
            break;
          }
        }
      }
      ::close(fd);
    }
  }
  std::string block_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> writes_{0};
  std::thread thread_;
};

TEST_F(CliParamsTest, SetFailsWhenThePrinterDoesNotHoldWhatWasWritten) {
  StartEmulator("M01");  // only for its default block
  const std::string block = Sealed(Edited(StoredBlock(), {{57, 1}}));
  BlockIgnoringPrinter printer(block);
  CliRun run = Run({"--lang", "1033", "--port", printer.PortString(), "--form", "M01", "params",
                    "set", "Density=4"});
  EXPECT_EQ(run.code, cli::kExitFailed) << run.err;
  EXPECT_EQ(printer.Writes(), 1);
  EXPECT_TRUE(Contains(run.err, "the printer does not hold what was written")) << run.err;
  EXPECT_TRUE(Contains(run.err, "Density: written 4, printer holds 2")) << run.err;
  // --no-verify: the write alone, exit 0.
  run = Run({"--lang", "1033", "--port", printer.PortString(), "--form", "M01", "params", "set",
             "--no-verify", "Density=4"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(printer.WaitForWrites(2), 2);
}

}  // namespace
}  // namespace tarq::test
