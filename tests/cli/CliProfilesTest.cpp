// tarq-cli params save / load / diff and their batch form over the printer list, in-process
// against printer emulators on 127.0.0.1. The assertions are what the emulators hold and
// received (blocks, values, keys, the journal of writes), the profile files written and what the
// commands printed.
#include <gtest/gtest.h>

#include <set>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "CliFixture.h"
#include "cli/CliProfiles.h"
#include "emulator/Emulator.h"
#include "params/SettingsProfile.h"

namespace tarq::test {
namespace {

// Plain substring test used by every assertion on command output; an empty part always matches.
bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Reads the whole file as raw bytes. A file that cannot be opened yields an empty string, because
// nothing is inserted into the string stream.
std::string FileText(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Truncates any earlier content, so a test can rewrite one profile path with a different text, as
// the refusal test does for its second case.
void WriteText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
}

// Keeps only the permission bits, so a file created rw-r--r-- gives 0644. A failed stat gives 0,
// which no assertion expects, so a missing file shows up as a failed mode check.
unsigned ModeOf(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 0777;
}

// A parse error is reported as a non-fatal failure carrying the parser's message, and an empty
// SettingsProfile is returned so the test goes on reporting its other mismatches.
SettingsProfile ParsedFile(const std::filesystem::path& path) {
  const ProfileParse parse = ParseProfileText(FileText(path));
  EXPECT_TRUE(parse.profile) << parse.error;
  return parse.profile.value_or(SettingsProfile{});
}

// Linear search by setting name where the first match wins. The "(absent)" marker is what the
// tests compare against to show that a setting was left out of a file.
std::string SettingOf(const SettingsProfile& profile, const std::string& name) {
  for (const ProfileSetting& setting : profile.settings) {
    if (setting.name == name) return setting.value;
  }
  return "(absent)";
}

// A value of the setting other than the profile's.
std::string Other(const SettingsProfile& profile, const std::string& name, const std::string& a,
                  const std::string& b) {
  // Returns whichever of a or b the profile does not hold. With Density "1" in the profile,
  // Other(profile, "Density", "1", "2") gives "2"; any other stored value gives "1". A later set
  // therefore always changes the printer.
  return SettingOf(profile, name) == a ? b : a;
}

// Counts entries of one kind over the emulator's whole journal. Tests take the count before a step
// and compare it afterwards to measure what that step added.
std::size_t CountOf(const emu::Emulator& emulator, const std::string& kind) {
  std::size_t n = 0;
  for (const auto& entry : emulator.JournalEntries()) n += entry.kind == kind ? 1 : 0;
  return n;
}

// Every command that carried bytes from the program.
std::size_t Received(const emu::Emulator& emulator) {
  // Entries with an empty hex field are not counted, so a result of zero means the program sent no
  // bytes at all, not even a query.
  std::size_t n = 0;
  for (const auto& entry : emulator.JournalEntries()) n += entry.hex.empty() ? 0 : 1;
  return n;
}

// Snapshot of the emulated printer's parameter block, taken through the engine accessor.
std::string BlockOf(emu::Emulator& emulator) {
  return emulator.WithEngine([](emu::PrinterEngine& e) { return e.Block(); });
}

class CliProfilesTest : public CliFixture {
 protected:
  // Every test file is built from the fixture's Files folder with two trailing path components
  // dropped, so all profiles and backup folders of one test share a single directory.
  std::filesystem::path Path(const std::string& name) const {
    return std::filesystem::path(folder_->Files()).parent_path().parent_path() / name;
  }
  // On the emulator's port; an interface language other than English shows that profiles
  // always carry the English item texts.
  CliRun On(const emu::Emulator& emulator, std::vector<std::string> args) {
    // The language and port options are prepended, so the caller's own arguments follow them. The
    // port comes from the given emulator, which lets the batch tests aim a single command at one
    // printer out of several.
    args.insert(args.begin(), {"--lang", "2052", "--port", EmulatorPort(emulator)});
    return Run(std::move(args));
  }
  // Shortcut for the one emulator started by StartEmulator.
  CliRun OnEmulator(std::vector<std::string> args) { return On(*emulator_, std::move(args)); }

  // Collects a (key, first value) pair for each setval entry from index from onwards; an entry
  // without values gives an empty string. Callers pass the journal size taken just before a
  // command, so only that command's writes are returned.
  std::vector<std::pair<std::string, std::string>> Setvals(std::size_t from = 0) const {
    std::vector<std::pair<std::string, std::string>> written;
    const auto entries = emulator_->JournalEntries();
    for (std::size_t i = from; i < entries.size(); ++i) {
      if (entries[i].kind == "setval") {
        written.emplace_back(entries[i].key, entries[i].values.empty() ? "" : entries[i].values[0]);
      }
    }
    return written;
  }
  // The setval commands have no answer: the restart that ends a write tells they all arrived
  // (bounded wait, the program may return before the printer read them).
  bool RestartsArrive(std::size_t count) const {
    // Polls at most 100 times. Each WaitForCommand call names a command that never arrives, so it
    // only waits out its timeout before the next count. The count is cumulative over the whole
    // journal: 1 after the first set, 2 once the following load has restarted the printer.
    for (int i = 0; i < 100; ++i) {
      std::size_t n = 0;
      for (const auto& entry : emulator_->JournalEntries()) {
        n += entry.kind == "do" && entry.key == "reset_printer" ? 1 : 0;
      }
      if (n >= count) return true;
      emulator_->WaitForCommand("no-such-command", "", 30);
    }
    return false;
  }
  // Reads a named value straight from the emulator engine; "?" marks a name the engine does not
  // know.
  std::string Value(const std::string& name) const {
    return emulator_->WithEngine([&](emu::PrinterEngine& e) { return e.Value(name).value_or("?"); });
  }
  // An unset key yields the hex of the text "none", so before/after comparisons of keys still
  // work.
  std::string Key(int code) const {
    return emulator_->WithEngine([code](emu::PrinterEngine& e) {
      return HexOf(e.KeyValue(code).value_or(std::string("none")));
    });
  }
};

// ---- block family --------------------------------------------------------------------------

TEST_F(CliProfilesTest, BlockSaveChangeLoadGivesThePrinterItsBlockBackWithOneWrite) {
  // The emulator plays form M02 while every command names model M04. The saved profile records the
  // model from the command line and the form the program chose, which save prints on stderr.
  StartEmulator("M02");
  const std::string original = BlockOf(*emulator_);
  const auto file = Path("m04.ini");

  const CliRun save = OnEmulator({"--model", "M04", "params", "save", file.string()});
  ASSERT_EQ(save.code, 0) << save.err;
  // Saving only reads from the printer, so no block-write may appear in the journal.
  EXPECT_EQ(CountOf(*emulator_, "block-write"), 0u);
  const SettingsProfile profile = ParsedFile(file);
  EXPECT_EQ(profile.model, "M04");
  EXPECT_EQ(profile.family, "block");
  EXPECT_TRUE(Contains(save.err, "form: " + profile.form)) << save.err;
  EXPECT_EQ(profile.firmware.rfind("V ", 0), 0u) << profile.firmware;
  // Without --with-identity the profile is flagged as carrying no identity, and identity settings
  // such as IP1 are not written.
  EXPECT_FALSE(profile.identity);
  EXPECT_EQ(SettingOf(profile, "IP1"), "(absent)");
  // Item texts in English although the command line asked for another language.
  EXPECT_EQ(SettingOf(profile, "JudgePaperMode"), "Label paper (gap)") << FileText(file);
  // A profile without identity is written with mode 0644; only the identity test expects 0600.
  EXPECT_EQ(ModeOf(file), 0644u);

  // Both values are chosen to differ from the profile, so the set is certain to change the block;
  // ASSERT_NE below confirms this before the load is tried.
  const std::string density = Other(profile, "Density", "1", "2");
  const std::string stop = Other(profile, "StopPrint", "40", "41");
  const CliRun change = OnEmulator({"--model", "M04", "params", "set", "Density=" + density,
                                    "StopPrint=" + stop});
  ASSERT_EQ(change.code, 0) << change.err;
  const std::string changed = BlockOf(*emulator_);
  ASSERT_NE(changed, original);
  // This count already includes the set's own write, so the load must add exactly one more.
  const std::size_t writesBefore = CountOf(*emulator_, "block-write");

  const CliRun load = OnEmulator({"--model", "M04", "params", "load", file.string()});
  ASSERT_EQ(load.code, 0) << load.err;
  // The whole profile goes to the printer as a single block write, not one write per setting.
  EXPECT_EQ(CountOf(*emulator_, "block-write"), writesBefore + 1);
  const std::string loaded = BlockOf(*emulator_);
  // Load prints only the settings it changed, as name=value lines carrying the profile's values,
  // here Density then StopPrint.
  EXPECT_EQ(load.out, "Density=" + SettingOf(profile, "Density") + "\nStopPrint=" +
                          SettingOf(profile, "StopPrint") + "\n");
  // Right after the load, diff finds no difference: exit 0 and no output.
  const CliRun diff = OnEmulator({"--model", "M04", "params", "diff", file.string()});
  EXPECT_EQ(diff.code, 0) << diff.out << diff.err;
  EXPECT_EQ(diff.out, "");
  // Byte for byte the block the printer had when the profile was saved.
  EXPECT_EQ(HexOf(loaded.substr(0, 254)), HexOf(original.substr(0, 254)));
}

TEST_F(CliProfilesTest, DiffNamesTheChangedFieldsAndWritesNothing) {
  StartEmulator("M02");
  const auto file = Path("p.ini");
  ASSERT_EQ(OnEmulator({"--model", "M04", "params", "save", file.string()}).code, 0);
  const SettingsProfile profile = ParsedFile(file);
  const std::string density = Other(profile, "Density", "1", "2");
  const std::string stop = Other(profile, "StopPrint", "40", "41");
  ASSERT_EQ(OnEmulator({"--model", "M04", "params", "set", "Density=" + density, "StopPrint=" + stop}).code, 0);
  const std::size_t writes = CountOf(*emulator_, "block-write");

  const CliRun diff = OnEmulator({"--model", "M04", "params", "diff", file.string()});
  // Exit 1 means the printer differs from the profile. Each difference is printed as "name:
  // profile=x printer=y" in the order Density, StopPrint.
  EXPECT_EQ(diff.code, 1) << diff.err;
  EXPECT_EQ(diff.out, "Density: profile=" + SettingOf(profile, "Density") + " printer=" + density +
                          "\nStopPrint: profile=" + SettingOf(profile, "StopPrint") +
                          " printer=" + stop + "\n");
  // Diff never writes, so the block-write count is unchanged.
  EXPECT_EQ(CountOf(*emulator_, "block-write"), writes);
}

TEST_F(CliProfilesTest, DiffOfASilentPrinterIsExitThree) {
  // The "no-reply" fault keeps the printer silent. Diff then exits with its own printer-failure
  // code rather than 0 or 1, and prints nothing on stdout.
  StartEmulator("M02", "no-reply");
  const auto file = Path("p.ini");
  // A minimal hand-written profile with no Model or Count line; the failure can only come from the
  // silent printer.
  WriteText(file, "[Profile]\nFormat=1\nForm=M02\nFamily=block\n[Settings]\nDensity=3\n");
  const CliRun diff = OnEmulator({"--form", "M02", "params", "diff", file.string()});
  EXPECT_EQ(diff.code, cli::kExitDiffPrinterFailed) << diff.err;
  EXPECT_EQ(diff.out, "");
}

// ---- refusals ------------------------------------------------------------------------------

TEST_F(CliProfilesTest, AProfileOfAnotherFormIsRefusedBeforeAnythingIsSent) {
  StartEmulator("M02");
  const auto file = Path("m13.ini");
  WriteText(file, "[Profile]\nFormat=1\nModel=M13\nForm=M13\nFamily=block\nCount=1\n"
                  "[Settings]\nDensity=9\n");
  const CliRun load = OnEmulator({"--form", "M02", "params", "load", file.string()});
  // A form mismatch is a usage error (exit 2). Because --form names the form directly, no firmware
  // question is needed, and Received stays at zero.
  EXPECT_EQ(load.code, 2);
  EXPECT_TRUE(Contains(load.err, "the profile is for form M13, the printer uses form M02")) << load.err;
  EXPECT_EQ(Received(*emulator_), 0u);

  // Another family: a numbered-key profile for a block printer.
  WriteText(file, "[Profile]\nFormat=1\nForm=M14\nFamily=numbered\n[Settings]\nDensity=9\n");
  // Same path rewritten with a profile of another family. The message names both families, so the
  // user sees why the forms cannot mix.
  const CliRun other = OnEmulator({"--form", "M02", "params", "load", file.string()});
  EXPECT_EQ(other.code, 2);
  EXPECT_TRUE(Contains(other.err, "(numbered keys), the printer uses form M02 (parameter block)"))
      << other.err;
  EXPECT_EQ(Received(*emulator_), 0u);
}

TEST_F(CliProfilesTest, AProfileOfAnotherFormIsRefusedWithoutAWriteWhenTheModelChoosesTheForm) {
  StartEmulator("M02");
  const auto file = Path("m13.ini");
  WriteText(file, "[Profile]\nFormat=1\nForm=M13\nFamily=block\n[Settings]\nDensity=9\n");
  // With --model the form depends on the firmware version, so the printer is asked that question
  // first. The refusal still comes before any block read or write.
  const CliRun load = OnEmulator({"--model", "M04", "params", "load", file.string()});
  EXPECT_EQ(load.code, 2);
  EXPECT_TRUE(Contains(load.err, "the profile is for form M13")) << load.err;
  // The firmware question that chooses the form is all the printer heard.
  EXPECT_EQ(CountOf(*emulator_, "block-read"), 0u);
  EXPECT_EQ(CountOf(*emulator_, "block-write"), 0u);
}

struct BadProfileCase {
  // Used as the generated test name and for printing the case.
  const char* name;
  std::string text;  // "FORM" stands for the printer's form
  // Substring the error output must contain.
  const char* says;
  // False means the file itself is bad, so not a single byte may reach the printer.
  bool printerAsked;  // a bad setting is found once the printer's settings are known
};
// Lets gtest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const BadProfileCase& c, std::ostream* os) { *os << c.name; }

class CliBadProfileTest : public CliProfilesTest,
                          public ::testing::WithParamInterface<BadProfileCase> {};

TEST_P(CliBadProfileTest, RefusedWithTheReasonAndNothingWritten) {
  const BadProfileCase& c = GetParam();
  StartEmulator("M02");
  const std::string block = BlockOf(*emulator_);
  const auto file = Path("bad.ini");
  WriteText(file, c.text);
  const CliRun load = OnEmulator({"--form", "M02", "params", "load", file.string()});
  EXPECT_EQ(load.code, 2) << load.err;
  EXPECT_TRUE(Contains(load.err, c.says)) << load.err;
  EXPECT_TRUE(Contains(load.err, "nothing was")) << load.err;
  // Waits for a possible late block-write as well, since commands may reach the emulator after the
  // program has returned.
  EXPECT_FALSE(emulator_->WaitForCommand("block-write", "", 300).has_value());
  EXPECT_EQ(BlockOf(*emulator_), block);
  // Only file-level errors prove nothing was sent. The other cases need the printer's settings
  // first, so for them only the unchanged block is checked.
  if (!c.printerAsked) {
    EXPECT_EQ(Received(*emulator_), 0u);
  }
}

// Header of a valid M02 block profile without a Count line; each case appends settings or damage
// to it.
const std::string kM02Head = "[Profile]\nFormat=1\nForm=M02\nFamily=block\n";

// The first four cases fail in the file itself: a line cut mid-way without a newline, a Count of 4
// with one setting, no [Settings] section, and no [Profile] header. The last three parse but fail
// against the printer's settings: an unknown name, a value out of range, and an item text that is
// not in the list.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliBadProfileTest,
    ::testing::Values(
        BadProfileCase{"CutInALine", kM02Head + "[Settings]\nDensity=3\nStopPri", "is cut short", false},
        BadProfileCase{"CutBetweenLines", kM02Head + "Count=4\n[Settings]\nDensity=3\n",
                       "Count says 4 settings", false},
        BadProfileCase{"NoSettings", kM02Head, "[Settings] section is missing", false},
        BadProfileCase{"NotAProfile", "Density=3\n", "not a settings profile", false},
        BadProfileCase{"UnknownSetting", kM02Head + "[Settings]\nColour=red\n", "unknown setting Colour",
                       true},
        BadProfileCase{"OutOfRange", kM02Head + "[Settings]\nStopPrint=9999\n", "StopPrint", true},
        BadProfileCase{"NotAnItem", kM02Head + "[Settings]\nJudgePaperMode=Wallpaper\n",
                       "JudgePaperMode", true}),
    [](const ::testing::TestParamInfo<BadProfileCase>& info) { return std::string(info.param.name); });

TEST_F(CliProfilesTest, AMissingProfileFileIsUsage) {
  StartEmulator("M02");
  const CliRun load = OnEmulator({"--form", "M02", "params", "load", Path("none.ini").string()});
  // An unreadable profile file is a usage error, found before the printer is contacted.
  EXPECT_EQ(load.code, 2);
  EXPECT_TRUE(Contains(load.err, "could not read the profile")) << load.err;
  EXPECT_EQ(Received(*emulator_), 0u);
}

TEST_F(CliProfilesTest, ASilentPrinterGetsNoWriteOnLoad) {
  StartEmulator("M02", "no-reply");
  const auto file = Path("p.ini");
  WriteText(file, kM02Head + "[Settings]\nDensity=3\n");
  const CliRun load = OnEmulator({"--form", "M02", "params", "load", file.string()});
  // A silent printer on load is a failure (exit 1), not a usage error, and the message still
  // states that nothing was written.
  EXPECT_EQ(load.code, 1);
  EXPECT_TRUE(Contains(load.err, "nothing was written")) << load.err;
  EXPECT_EQ(CountOf(*emulator_, "block-write"), 0u);
}

// ---- identity ------------------------------------------------------------------------------

TEST_F(CliProfilesTest, IdentityIsLeftOutUnlessAskedForAndAPinMakesTheFileOwnerOnly) {
  StartEmulator("M13");
  // Gives the printer a Bluetooth name and PIN first, so there are identity values to leave out or
  // keep.
  ASSERT_EQ(OnEmulator({"--model", "M13 BT", "params", "set", "BTName=Shop", "BTPWD=4321"}).code, 0);
  const auto plain = Path("plain.ini");
  const auto full = Path("full.ini");

  const CliRun save = OnEmulator({"--model", "M13 BT", "params", "save", plain.string()});
  ASSERT_EQ(save.code, 0) << save.err;
  // Save reports on stderr that identity settings were left out, and the file holds neither name
  // nor PIN.
  EXPECT_TRUE(Contains(save.err, "identity setting(s) left out")) << save.err;
  EXPECT_FALSE(Contains(FileText(plain), "BTPWD")) << FileText(plain);
  EXPECT_FALSE(Contains(FileText(plain), "BTName")) << FileText(plain);
  EXPECT_EQ(ModeOf(plain), 0644u);

  const CliRun withIdentity =
      OnEmulator({"--model", "M13 BT", "params", "save", full.string(), "--with-identity"});
  ASSERT_EQ(withIdentity.code, 0) << withIdentity.err;
  const SettingsProfile profile = ParsedFile(full);
  EXPECT_TRUE(profile.identity);
  EXPECT_EQ(SettingOf(profile, "BTName"), "Shop");
  EXPECT_EQ(SettingOf(profile, "BTPWD"), "4321");
  // A profile that carries the PIN is made owner-only, and save says so.
  EXPECT_EQ(ModeOf(full), 0600u);
  EXPECT_TRUE(Contains(withIdentity.err, "mode 0600")) << withIdentity.err;
  // The PIN itself is never echoed on stdout or stderr.
  EXPECT_FALSE(Contains(withIdentity.err + withIdentity.out, "4321"));

  // Another name and PIN on the printer: a load without --with-identity keeps them, with it
  // they come back from the profile.
  ASSERT_EQ(OnEmulator({"--model", "M13 BT", "params", "set", "BTName=Desk", "BTPWD=1111"}).code, 0);
  // The block with the changed name and PIN, the reference for the load that skips identity.
  const std::string desk = BlockOf(*emulator_);
  const CliRun skip = OnEmulator({"--model", "M13 BT", "params", "load", full.string()});
  ASSERT_EQ(skip.code, 0) << skip.err;
  // Without --with-identity the load skips both identity settings and counts them. The block's
  // first 254 bytes stay exactly as set.
  EXPECT_TRUE(Contains(skip.err, "2 identity setting(s) in the profile skipped")) << skip.err;
  EXPECT_EQ(BlockOf(*emulator_).substr(0, 254), desk.substr(0, 254));

  const CliRun apply =
      OnEmulator({"--model", "M13 BT", "params", "load", full.string(), "--with-identity"});
  ASSERT_EQ(apply.code, 0) << apply.err;
  const std::string block = BlockOf(*emulator_);
  // The test expects the name at byte offset 215 followed by a zero byte, and the PIN text at
  // offset 231.
  EXPECT_EQ(block.substr(215, 5), std::string("Shop\0", 5));
  EXPECT_EQ(block.substr(231, 4), "4321");
}

// ---- named and numbered families --------------------------------------------------------------

TEST_F(CliProfilesTest, NamedSaveChangeLoadWritesTheProfilesValuesBack) {
  StartEmulator("M08");
  const auto file = Path("m08.ini");
  const CliRun save = OnEmulator({"--model", "M08", "params", "save", file.string()});
  ASSERT_EQ(save.code, 0) << save.err;
  const SettingsProfile profile = ParsedFile(file);
  // The M08 form stores named values rather than a block, and its profile says so.
  EXPECT_EQ(profile.family, "named");
  EXPECT_EQ(profile.form, "M08");
  // The values the emulator starts with; the Bluetooth name and the address are identity, so they
  // are absent from the profile.
  EXPECT_EQ(SettingOf(profile, "Density"), "8");
  EXPECT_EQ(SettingOf(profile, "BTName"), "(absent)");
  EXPECT_EQ(SettingOf(profile, "IP1"), "(absent)");
  EXPECT_EQ(SettingOf(profile, "DHCP"), "ON");
  // Saving sends no setval at all.
  EXPECT_TRUE(Setvals().empty());

  // Identity values are captured before the changes, so the test can check that the load leaves
  // them as they were.
  const std::string btName = Value("bt_name"), btPin = Value("bt_pwd"), address = Value("eth_ip");
  ASSERT_EQ(OnEmulator({"--model", "M08", "params", "set", "Density=12", "Parity=EVEN"}).code, 0);
  // Setvals get no answer; the restart that ends the set shows they all arrived, and the engine
  // can then be read.
  ASSERT_TRUE(RestartsArrive(1));
  ASSERT_EQ(Value("density"), "12");
  // Journal index after the set, so Setvals(from) sees only the load's writes.
  const std::size_t from = emulator_->JournalEntries().size();

  const CliRun load = OnEmulator({"--model", "M08", "params", "load", file.string()});
  ASSERT_EQ(load.code, 0) << load.err;
  // Two restarts in total: the first from the set, the second from the load.
  ASSERT_TRUE(RestartsArrive(2));
  // Load prints the changed settings in the profile's spelling (NONE), while the engine is checked
  // for its own value (none).
  EXPECT_EQ(load.out, "Density=8\nParity=NONE\n");
  EXPECT_EQ(Value("density"), "8");
  EXPECT_EQ(Value("com_parity"), "none");
  // The set path gives every untouched value back as the printer reported it: the Bluetooth
  // name and PIN and the address (identity, not in the profile) go back unchanged.
  const auto written = Setvals(from);
  // Among the load's writes is density with the profile's value 8.
  EXPECT_NE(std::find(written.begin(), written.end(), std::make_pair(std::string("density"), std::string("8"))),
            written.end());
  EXPECT_EQ(Value("bt_name"), btName);
  EXPECT_EQ(Value("bt_pwd"), btPin);
  EXPECT_EQ(Value("eth_ip"), address);
  // After the load the printer matches the profile again.
  EXPECT_EQ(OnEmulator({"--model", "M08", "params", "diff", file.string()}).code, 0);
}

TEST_F(CliProfilesTest, NumberedSaveChangeLoadSetsTheChangedKeysOnly) {
  StartEmulator("M14");
  const auto file = Path("m14.ini");
  const CliRun save = OnEmulator({"--model", "M14", "params", "save", file.string()});
  ASSERT_EQ(save.code, 0) << save.err;
  const SettingsProfile profile = ParsedFile(file);
  EXPECT_EQ(profile.family, "numbered");
  EXPECT_EQ(profile.form, "M14");
  // The keys the test tracks; key 203 is the one that Density=2 changes, as the ASSERT_NE after
  // the set shows.
  const std::vector<int> codes = {206, 203, 202, 208, 416};
  std::vector<std::string> before;
  for (int code : codes) before.push_back(Key(code));
  const std::string density = Key(203);

  ASSERT_EQ(OnEmulator({"--model", "M14", "params", "set", "Density=2"}).code, 0);
  // Waits for the restart that ends the set, so the key has really changed before it is compared.
  ASSERT_TRUE(emulator_->WaitForCommand("do", "reset_printer").has_value());
  ASSERT_NE(Key(203), density);
  const std::size_t from = emulator_->JournalEntries().size();

  // Only Density differs, so diff prints exactly one line and exits 1.
  const CliRun diff = OnEmulator({"--model", "M14", "params", "diff", file.string()});
  EXPECT_EQ(diff.code, 1);
  EXPECT_EQ(diff.out, "Density: profile=" + SettingOf(profile, "Density") + " printer=2\n");

  const CliRun load = OnEmulator({"--model", "M14", "params", "load", file.string()});
  ASSERT_EQ(load.code, 0) << load.err;
  // Load reports only Density and puts key 203 back to its value from before the set.
  EXPECT_EQ(load.out, "Density=" + SettingOf(profile, "Density") + "\n");
  EXPECT_EQ(Key(203), density);
  std::vector<std::string> setkeys;
  const auto entries = emulator_->JournalEntries();
  for (std::size_t i = from; i < entries.size(); ++i) {
    if (entries[i].kind == "setkey") setkeys.push_back(entries[i].key);
  }
  // The set path writes the form's keys in its order, the untouched ones as they were read.
  EXPECT_EQ(setkeys, (std::vector<std::string>{"206", "203", "202", "208", "416"}));
  // Every tracked key, changed or not, ends with the value it had before the set.
  for (std::size_t i = 0; i < codes.size(); ++i) EXPECT_EQ(Key(codes[i]), before[i]) << codes[i];
}

// ---- batch ---------------------------------------------------------------------------------

class CliProfilesBatchTest : public CliProfilesTest {
 protected:
  void StartPrinters(const std::vector<std::string>& faults) {
    std::string list;
    for (const std::string& fault : faults) {
      // One M02 emulator per fault string; an empty string means the printer has no fault.
      printers_.push_back(StartedEmulator("M02", fault));
      ASSERT_NE(printers_.back(), nullptr);
    }
    for (std::size_t i = 0; i < printers_.size(); ++i) {
      const std::string port = EmulatorPort(*printers_[i]);
      // One printer-list line per emulator: model M04, the NET port, the name "shelf i", an empty
      // last field, and CRLF line ends.
      list += "M04|NET|" + port + "|shelf " + std::to_string(i) + "|\r\n";
    }
    // Written into the fixture's Files folder, where the --all and --printers runs below find
    // their printers.
    WriteText(std::filesystem::path(folder_->Files()) / "PrinterList.txt", list);
  }
  void TearDown() override {
    // Emulators are stopped before the fixture's own teardown runs.
    for (auto& printer : printers_) printer->Stop();
    CliProfilesTest::TearDown();
  }
  std::vector<std::unique_ptr<emu::Emulator>> printers_;
};

TEST_F(CliProfilesBatchTest, LoadOverThreePrintersWithOneSilentWritesTheOtherTwo) {
  // The third printer answers the questions that choose its form, but not the block read.
  StartPrinters({"", "", "no-reply@block-read"});
  // Three printers: the first answers everything, the second is as delivered, and the third
  // answers the form questions but not the block read.
  const auto file = Path("shop.ini");
  // The profile: the first printer with its density and stop position changed; then its
  // density is changed once more, so it differs from the profile in one setting, the second
  // printer (as delivered) in two.
  const auto probe = Path("probe.ini");
  // Saves printer 0 as delivered, only to learn its Density and StopPrint before they are changed.
  ASSERT_EQ(On(*printers_[0], {"--model", "M04", "params", "save", probe.string()}).code, 0);
  const SettingsProfile delivered = ParsedFile(probe);
  const std::string density = Other(delivered, "Density", "1", "2");
  // A third density, distinct from the chosen one: if density is "1", again is "3"; if density is
  // "2", again is "1".
  const std::string again = density == "1" ? "3" : "1";
  const std::string stop = Other(delivered, "StopPrint", "40", "41");
  ASSERT_EQ(On(*printers_[0], {"--model", "M04", "params", "set", "Density=" + density, "StopPrint=" + stop}).code, 0);
  ASSERT_EQ(On(*printers_[0], {"--model", "M04", "params", "save", file.string()}).code, 0);
  // The block the profile describes; after the load, printers 0 and 1 must both hold it.
  const std::string wanted = BlockOf(*printers_[0]);
  ASSERT_NE(BlockOf(*printers_[1]), wanted);
  // Printer 0 now differs from the profile in Density only.
  ASSERT_EQ(On(*printers_[0], {"--model", "M04", "params", "set", "Density=" + again}).code, 0);

  // --jobs 3 lets the three printers be handled in parallel. Exit 1 marks the failed printer, even
  // though the other two are written.
  const CliRun batch = Run({"--all", "--jobs", "3", "params", "load", file.string()});
  EXPECT_EQ(batch.code, 1) << batch.out << batch.err;
  EXPECT_EQ(BlockOf(*printers_[0]).substr(0, 254), wanted.substr(0, 254));
  EXPECT_EQ(BlockOf(*printers_[1]).substr(0, 254), wanted.substr(0, 254));
  // The third printer is contacted but never written.
  EXPECT_EQ(CountOf(*printers_[2], "block-write"), 0u);
  EXPECT_GT(Received(*printers_[2]), 0u) << "the silent printer was asked";

  // The table on stdout is a header plus one tab-separated row per printer, in list order. CHANGED
  // names what the load changed on that printer.
  std::istringstream table(batch.out);
  std::vector<std::string> rows;
  for (std::string line; std::getline(table, line);) rows.push_back(line);
  ASSERT_EQ(rows.size(), 4u) << batch.out;
  EXPECT_EQ(rows[0], "PRINTER\tPORT\tRESULT\tCHANGED");
  EXPECT_EQ(rows[1], "M04\t" + EmulatorPort(*printers_[0]) + "\tok\tDensity=" + density);
  EXPECT_EQ(rows[2], "M04\t" + EmulatorPort(*printers_[1]) + "\tok\tDensity=" + density +
                         ", StopPrint=" + stop);
  // Only the start of the failed row is checked: printer, port and the word failed.
  EXPECT_EQ(rows[3].rfind("M04\t" + EmulatorPort(*printers_[2]) + "\tfailed: ", 0), 0u) << rows[3];
}

TEST_F(CliProfilesBatchTest, APrinterSilentFromTheStartIsAFailureNotAnotherForm) {
  // The second printer answers nothing at all, so the firmware version that chooses the M04's
  // form never comes: its form is not known, which is not the same as a printer of another form.
  StartPrinters({"", "no-reply"});
  const auto file = Path("shop.ini");
  // The profile is taken from printer 0 itself, so loading it onto printer 0 changes nothing.
  ASSERT_EQ(On(*printers_[0], {"--model", "M04", "params", "save", file.string()}).code, 0);

  const CliRun batch = Run({"--all", "params", "load", file.string()});
  EXPECT_EQ(batch.code, 1) << batch.out << batch.err;
  EXPECT_EQ(CountOf(*printers_[1], "block-write"), 0u);
  std::istringstream table(batch.out);
  std::vector<std::string> rows;
  for (std::string line; std::getline(table, line);) rows.push_back(line);
  ASSERT_EQ(rows.size(), 3u) << batch.out;
  // "(none)" marks a printer that already matched the profile.
  EXPECT_EQ(rows[1], "M04\t" + EmulatorPort(*printers_[0]) + "\tok\t(none)");
  // The failure row names the firmware question as unanswered, ends with an empty CHANGED column,
  // and the silent printer gets no block write.
  EXPECT_EQ(rows[2], "M04\t" + EmulatorPort(*printers_[1]) +
                         "\tfailed: no answer from the printer to the firmware version query, so "
                         "the form its settings need is not known; nothing was written\t")
      << batch.err;
}

TEST_F(CliProfilesBatchTest, SaveWritesOneFilePerPrinterIntoTheFolder) {
  StartPrinters({"", "", ""});
  const auto probe = Path("probe.ini");
  ASSERT_EQ(On(*printers_[0], {"--model", "M04", "params", "save", probe.string()}).code, 0);
  const std::string density = Other(ParsedFile(probe), "Density", "1", "2");
  // Only printer 1 gets a different density, so its file can be told from the other two.
  ASSERT_EQ(On(*printers_[1], {"--model", "M04", "params", "set", "Density=" + density}).code, 0);
  std::vector<std::size_t> writes;
  for (auto& printer : printers_) writes.push_back(CountOf(*printer, "block-write"));
  const auto folder = Path("backup");
  // --printers M04 selects all three printers by their shared name, and save takes a folder
  // instead of a file.
  const CliRun batch = Run({"--printers", "M04", "params", "save", folder.string()});
  ASSERT_EQ(batch.code, 0) << batch.out << batch.err;
  // Three printers of one name: the later files get a suffix.
  const std::vector<std::string> names = {"M04.ini", "M04-2.ini", "M04-3.ini"};
  for (std::size_t i = 0; i < names.size(); ++i) {
    const SettingsProfile profile = ParsedFile(folder / names[i]);
    EXPECT_EQ(profile.model, "M04") << names[i];
    // Files follow list order, so exactly the second file (M04-2.ini) holds the changed density.
    EXPECT_EQ(SettingOf(profile, "Density") == density, i == 1) << names[i];
    // Each printer's row ends in "ok" followed by the file written for it.
    EXPECT_TRUE(Contains(batch.out, "\tok\t" + (folder / names[i]).string() + "\n")) << batch.out;
  }
  // A batch save only reads; no printer gains a block write.
  for (std::size_t i = 0; i < printers_.size(); ++i) {
    EXPECT_EQ(CountOf(*printers_[i], "block-write"), writes[i]);
  }
}

TEST_F(CliProfilesBatchTest, AnUnknownPrinterNameOrADamagedProfileStopsTheBatchBeforeItStarts) {
  StartPrinters({""});
  const auto file = Path("cut.ini");
  // A profile cut short in its last line.
  WriteText(file, kM02Head + "[Settings]\nDensity=3\nStop");
  // The damaged profile is refused with a usage error before the batch contacts any printer.
  const CliRun damaged = Run({"--all", "params", "load", file.string()});
  EXPECT_EQ(damaged.code, 2);
  EXPECT_TRUE(Contains(damaged.err, "is cut short")) << damaged.err;
  // One unknown name in the comma-separated list stops the whole batch.
  const CliRun unknown = Run({"--printers", "M04,Nobody", "params", "save", Path("b").string()});
  EXPECT_EQ(unknown.code, 2);
  EXPECT_TRUE(Contains(unknown.err, "no printer named Nobody")) << unknown.err;
  // Neither refused run sent a byte to the printer.
  EXPECT_EQ(Received(*printers_[0]), 0u);
}

TEST(CliProfileFileName, NoFolderPartsSurviveInAPrinterName) {
  // Slashes and newlines become underscores, leading dots do too, spaces are kept, and an empty
  // name becomes "printer". For example, "../etc/passwd" gives three underscores, then etc, an
  // underscore, and passwd.
  const std::pair<const char*, const char*> cases[] = {
      {"M04", "M04"},         {"M14 BT", "M14 BT"},   {"../etc/passwd", "___etc_passwd"},
      {"a/b", "a_b"},         {"..", "__"},           {".hidden", "_hidden"},
      {"", "printer"},        {"x\ny", "x_y"}};
  for (const auto& [name, safe] : cases) EXPECT_EQ(cli::SafeFileName(name), safe) << name;
}

TEST(CliProfileFileName, SameNamedPrintersGetNumberedFilesEachOnce) {
  // Traced: the first A gives A.ini and B gives B.ini; the second A gives A-2.ini; the name A-2
  // then clashes and gets A-2-2.ini; the third A gives A-3.ini; a/b becomes a_b.ini, so a_b
  // clashes and gets a_b-2.ini.
  EXPECT_EQ(cli::BatchFileNames({"A", "B", "A", "A-2", "A", "a/b", "a_b"}),
            (std::vector<std::string>{"A.ini", "B.ini", "A-2.ini", "A-2-2.ini", "A-3.ini", "a_b.ini",
                                      "a_b-2.ini"}));
  // Thousands of printers of one name (the naming was cubic in them): every file distinct.
  const std::vector<std::string> names = cli::BatchFileNames(std::vector<std::string>(6000, "P"));
  // 6000 equal names give 6000 files, from P.ini to P-6000.ini, with no duplicate among them.
  ASSERT_EQ(names.size(), 6000u);
  EXPECT_EQ(names.front(), "P.ini");
  EXPECT_EQ(names.back(), "P-6000.ini");
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 6000u);
}

}  // namespace
}  // namespace tarq::test
