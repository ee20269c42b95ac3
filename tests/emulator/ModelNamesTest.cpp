// Model names: every profile is a catalog model under its product name, the older family names
// still start the profile they stood for, names are unique, and --list-models shows name, aliases
// and what each plays. Catalog agreement itself is checked in CatalogModelsTest.
#include "EmulatorTestSupport.h"

#include "emulator/ModelProfile.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <set>

using namespace emutest;
using tarq::emu::AllProfiles;
using tarq::emu::FindProfile;

namespace {

// The char is cast to unsigned char first, because std::tolower is undefined for negative values
// other than EOF.
std::string Lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// One lookup: the text given to FindProfile and the profile name it must find.
struct NameCase {
  const char* given;
  const char* profile;  // nullptr: no such model
};

class ModelNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(ModelNameTest, FindsTheProfileByNameOrAlias) {
  const auto& c = GetParam();
  // FindProfile returns a pointer into the profile list, or null for a name it does not know.
  const auto* profile = FindProfile(c.given);
  if (c.profile == nullptr) {
    EXPECT_EQ(profile, nullptr);
    return;
  }
  ASSERT_NE(profile, nullptr);
  EXPECT_EQ(profile->name, c.profile);
}

// The cases show that lookup ignores case ("m02", "zephal m250 bt") but not a trailing blank ("M04
// "), that the alias M02 leads to M04, and that an empty name finds nothing; the index keeps every
// generated test name distinct.
INSTANTIATE_TEST_SUITE_P(
    Names, ModelNameTest,
    ::testing::Values(NameCase{"M04", "M04"}, NameCase{"M02", "M04"}, NameCase{"m02", "M04"},
                      NameCase{"M04 Net", "M04 Net"}, NameCase{"zephal m250 bt", "Zephal M250 BT"},
                      NameCase{"M41(02)", "M41(02)"}, NameCase{"CH-58", "CH-58"},
                      NameCase{"M01D", "M01D"}, NameCase{"M99", nullptr},
                      NameCase{"M04 ", nullptr}, NameCase{"", nullptr}),
    [](const auto& info) { return NameOf(std::string(info.param.given) + "_") + std::to_string(info.index); });

// Names and aliases share one set of lowercased texts, so no alias may equal any profile's name or
// another alias in any case.
TEST(ModelNames, NamesAndAliasesAreUniqueWithoutRegardToCase) {
  std::set<std::string> seen;
  for (const auto& p : AllProfiles()) {
    EXPECT_TRUE(seen.insert(Lower(p.name)).second) << p.name;
    for (const auto& alias : p.aliases) {
      EXPECT_TRUE(seen.insert(Lower(alias)).second) << alias;
      // Each alias must resolve to the very profile object that lists it, not merely to an equal
      // name.
      EXPECT_EQ(FindProfile(alias), &p) << alias;
    }
  }
}

TEST(ModelNames, AnAliasStartsTheProfileItStandsFor) {
  // Starting by the alias M02 must run the M04 profile, checked through its name and the version
  // text it answers.
  auto emu = StartModel("M02");
  ASSERT_NE(emu->Profile().name, "");
  EXPECT_EQ(emu->Profile().name, "M04");
  RawClient client(emu->Port());
  EXPECT_EQ(client.Exchange(Kv("getval \"printer_version\""), 11), "M04 V1.03.0");
  // The M02 block layout: density item 2 at byte 34, 300 mm maximum label length at 70-71.
  const std::string block = client.Exchange("ZZZCR\n", 256);
  ASSERT_EQ(block.size(), 256u);
  EXPECT_EQ(Byte(block, 34), 2u);
  EXPECT_EQ(block.substr(70, 2), Hex("60 09"));
}

// Port 0 asks for any free port, so only the unknown model can make Start fail; the error text
// names that model.
TEST(ModelNames, AnUnknownModelDoesNotStart) {
  tarq::emu::EmulatorOptions options;
  options.model = "M99";
  options.port = 0;
  tarq::emu::Emulator emu(options);
  std::string error;
  EXPECT_FALSE(emu.Start(&error));
  EXPECT_NE(error.find("M99"), std::string::npos) << error;
}

// A model built on another answers under its own name and with its own language.
struct AnswerCase {
  // Name of the model to start.
  const char* model;
  const char* request;   // keyword command body
  // Exact answer bytes; their count is also how many bytes the test reads.
  const char* expected;
};

class DerivedModelAnswerTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(DerivedModelAnswerTest, AnswersAsItsOwnModel) {
  const auto& c = GetParam();
  auto emu = StartModel(c.model);
  RawClient client(emu->Port());
  const std::string expected = c.expected;
  EXPECT_EQ(client.Exchange(Kv(c.request), expected.size()), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Models, DerivedModelAnswerTest,
    ::testing::Values(AnswerCase{"M04 Net", "getval \"printer_version\"", "M04 Net V1.03.0"},
                      AnswerCase{"M08 Pro", "getval \"printer_version\"", "M08 Pro V1.00.8"},
                      AnswerCase{"M08", "getval \"ppl\"", "tsc"},
                      AnswerCase{"M08 Z", "getval \"ppl\"", "zpl"},
                      AnswerCase{"M08 E", "getval \"ppl\"", "epl"},
                      AnswerCase{"Glavey G80", "getval \"ppl\"", "zpl"},
                      AnswerCase{"M09 D", "getval \"ppl\"", "zpl"},
                      AnswerCase{"M08 Pro", "getval \"rfid_version\"", "RF 2.1"},
                      AnswerCase{"M19 BT", "do \"scan_trigger\"", "ABC\r\n123\r\n"}),
    [](const auto& info) { return NameOf(info.param.model) + "_" + std::to_string(info.index); });

// M14 Pro answers four version bytes and plain M41 three; ReadQuiet confirms that no fourth byte
// follows for M41.
TEST(ModelNames, FourPartVersionWhereTheModelHasOne) {
  auto pro = StartModel("M14 Pro");
  RawClient a(pro->Port());
  EXPECT_EQ(a.Exchange("ZZZGETVERSION\r\n", 4), Hex("01 04 02 00"));
  auto plain = StartModel("M41");
  RawClient b(plain->Port());
  EXPECT_EQ(b.Exchange("ZZZGETVERSION\r\n", 3), Hex("01 04 00"));
  EXPECT_EQ(b.ReadQuiet(150), "");
}

#ifdef TARQ_EMULATOR_PROGRAM
// The --list-models table: columns of fixed width, so names with blanks stay in their column.
std::map<std::string, std::vector<std::string>> ListedModels(std::string* header) {
  // Runs the program with --list-models and returns its rows keyed by model name; the first line
  // is handed back through header.
  std::map<std::string, std::vector<std::string>> rows;
  const std::string command = std::string(TARQ_EMULATOR_PROGRAM) + " --list-models";
  FILE* pipe = ::popen(command.c_str(), "r");
  // If the program cannot be started the map stays empty, and the row-count check in the caller
  // fails.
  if (pipe == nullptr) return rows;
  char line[512];
  bool first = true;
  // Drops trailing blanks and the newline fgets keeps, so cells padded to their column width
  // compare as plain text.
  auto trim = [](std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\n')) s.pop_back();
    return s;
  };
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    const std::string text = trim(line);
    if (first) {
      *header = text;
      first = false;
      continue;
    }
    // model 15, aliases 9, form 12, protocol 9, layout 6, then settings and the note.
    std::vector<std::string> cells;
    size_t at = 0;
    // Each column is followed by one separating blank, so cells start at 0, 16, 26, 39 and 49, and
    // the last cell takes the rest of the line from 56.
    for (size_t width : {15u, 9u, 12u, 9u, 6u}) {
      cells.push_back(trim(text.substr(at, width)));
      at += width + 1;
    }
    // A line that ends inside the fixed columns gives an empty last cell.
    cells.push_back(at < text.size() ? text.substr(at) : "");
    // A model listed twice would overwrite its first row; the row count in the caller then falls
    // short of the profile count.
    rows[cells[0]] = cells;
  }
  // pclose returns the program's wait status, which is 0 only for a normal exit with code 0.
  EXPECT_EQ(::pclose(pipe), 0);
  return rows;
}

TEST(Program, ListModelsShowsNameAliasesAndWhatEachPlays) {
  std::string header;
  const auto rows = ListedModels(&header);
  // The first 30 characters of the header show the column widths: "model" padded to 16 and
  // "aliases" to 10.
  EXPECT_EQ(header.substr(0, 30), "model           aliases   form");
  EXPECT_EQ(rows.size(), AllProfiles().size());
  for (const auto& p : AllProfiles()) EXPECT_EQ(rows.count(p.name), 1u) << p.name;
  using Row = std::vector<std::string>;
  ASSERT_EQ(rows.count("M04"), 1u);
  // The cells are name, aliases, form, protocol, layout and the rest of the line, with "-" for an
  // empty column.
  EXPECT_EQ(rows.at("M04"), (Row{"M04", "M02", "M02", "TSPL 1", "M02", "block"}));
  ASSERT_EQ(rows.count("M50"), 1u);
  EXPECT_EQ(rows.at("M50"), (Row{"M50", "-", "M05", "TSPL 1", "M50", "block"}));
  ASSERT_EQ(rows.count("M04 Net"), 1u);
  EXPECT_EQ(rows.at("M04 Net"), (Row{"M04 Net", "-", "M02", "TSPL 1", "M02", "block"}));
  ASSERT_EQ(rows.count("M14 BT"), 1u);
  EXPECT_EQ(rows.at("M14 BT"), (Row{"M14 BT", "-", "M14", "CPCL 3", "-", "numbered"}));
  ASSERT_EQ(rows.count("M09 D"), 1u);
  EXPECT_EQ(rows.at("M09 D"), (Row{"M09 D", "-", "M09", "ZPL 4", "-", "named"}));
  ASSERT_EQ(rows.count("M01D"), 1u);
  EXPECT_EQ(rows.at("M01D"),
            (Row{"M01D", "-", "M01_Deruvuz", "TSPL 1", "M01", "block (older firmware, no catalog model)"}));
}
#endif

}  // namespace
