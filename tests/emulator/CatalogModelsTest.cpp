// The emulator's models against the catalog: every model name the printer entry dialog offers (in
// the general label edition and in each label edition) starts a profile of that name, and the
// program's own steps — command family detection, the firmware test and the parameter button's
// form choice, run over TCP against that profile — end where the profile says it plays. The
// profile's settings style and block layout are the ones the chosen form reads.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "catalog/CatalogFiles.h"
#include "catalog/CatalogStartUp.h"
#include "catalog/mdlOemClass.h"
#include "core/FunctionDispatch.h"
#include "core/IniFile.h"
#include "core/mdlGlobalVar.h"
#include "core/Settings.h"
#include "core/WaitClock.h"
#include "device/mdlDevBasePrt.h"
#include "device/mdlReplies.h"
#include "emulator/ModelProfile.h"
#include "EmulatorTestKit.h"
#include "params/BlockForms.h"
#include "params/BlockLayouts.h"
#include "ProcessSettingsScope.h"
#include "TempProgramFolder.h"

namespace tarq {
namespace {

using test::EmulatorPort;
using test::StartedEmulator;

// One offered name and the edition that offers it (null: the general label edition).
struct Offered {
  std::string name;
  std::string editionTag;
};

// The shipped catalog files in a throw-away program folder, wired in as the program does.
class CatalogModels : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::copy(std::string(TARQ_SOURCE_DIR) + "/files", folder_.Files(),
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    folder_.UseAsLabelProgram();
    // The Velmo edition offers two more generation names behind the programmer switch.
    Module().ProgrammerSwitch = true;
    InstallCatalogHooks();
    IniClearCache();
    SetWaitFunction([](int) {});
    test::UseShortReadBounds();
  }

  // Every name the entry dialog offers, once, with the first edition offering it: the general
  // edition's company list first, then the label editions' lists. A name with "____" is the
  // Velmo edition's marker entry for a developer machine, not a model.
  static std::vector<Offered> OfferedNames() {
    std::vector<Offered> offered;
    std::set<std::string> seen;
    auto take = [&](const TOemClass& edition, const std::string& tag) {
      std::vector<std::string> list;
      edition.FillModelList(list);
      for (const auto& name : list) {
        if (name.empty() || name.find("____") != std::string::npos) continue;
        if (seen.insert(name).second) offered.push_back({name, tag});
      }
    };
    take(*CreateEdition("Label", ""), "");
    for (const auto& row : EditionRows()) {
      if (std::string(row.toolType) != "Label") continue;
      take(*CreateEdition(row.toolType, row.tag), row.tag);
    }
    return offered;
  }

  // The lists detection uses, as the edition combines them (ReadProtocolListsFromCatalog with
  // this edition instead of the running program's).
  static ProtocolFamilyLists DetectionLists(const TOemClass& edition) {
    const ProtocolListTexts families = ReadProtocolLists(&edition);
    ProtocolFamilyLists lists;
    lists.tspl = families.Tspl;
    lists.cpcl = families.Cpcl;
    lists.esc = families.Esc;
    lists.zpl = families.Zpl;
    lists.haveTwoProtocol = ReadCatalog("PrinterTypeList_Label.ini", "ParameterSet", "HaveTwoProtocol");
    lists.gds = ReadCatalog("PrinterTypeList_Label.ini", "ParameterSet", "GDS");
    return lists;
  }

  // The family the catalog itself names for a model, without asking any printer: its protocol
  // list, else EPL for the HaveEPL models; -1 when it names none (the printer decides).
  static int ListedFamily(const ProtocolFamilyLists& lists, const std::string& name) {
    if (InModelList(lists.cpcl, name)) return kFamilyCpcl;
    if (InModelList(lists.tspl, name)) return kFamilyTspl;
    if (InModelList(lists.esc, name)) return kFamilyEsc;
    if (InModelList(lists.zpl, name)) return kFamilyZpl;
    if (InModelList(ReadCatalog("PrinterTypeList_Label.ini", "ParameterSet", "HaveEPL"), name)) {
      return kFamilyEpl;
    }
    return -1;
  }

  test::ProcessSettingsScope settings_;  // first: it ends after everything else
  test::TempProgramFolder folder_;
};

TEST_F(CatalogModels, TheEntryDialogOffersTheWholeProductLine) {
  const auto offered = OfferedNames();
  std::set<std::string> names;
  for (const auto& o : offered) names.insert(o.name);
  // A few of each source: the company list, edition lists, the programmer-switch names.
  for (const char* name : {"M01", "M04 Net", "M150", "M41", "Zephal M250", "Zephal M250 BT",
                           "Glavey G80", "N300", "M41(02)"}) {
    EXPECT_EQ(names.count(name), 1u) << name;
  }
  EXPECT_GE(offered.size(), 70u);
}

TEST_F(CatalogModels, EveryOfferedNameStartsAProfileOfThatName) {
  for (const auto& o : OfferedNames()) {
    SCOPED_TRACE(o.name);
    const emu::ModelProfile* profile = emu::FindProfile(o.name);
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->name, o.name) << "offered names are profile names, not aliases";
    EXPECT_FALSE(profile->variant);
    auto emulator = StartedEmulator(o.name);
    ASSERT_NE(emulator, nullptr);
    EXPECT_EQ(emulator->Profile().name, o.name);
  }
}

// The program's steps for one model against an emulator playing it: detection (lists, "ppl" or
// the protocol query), the firmware test, the parameter button's choice.
TEST_F(CatalogModels, TheProgramDetectsAndOpensWhatEachProfilePlays) {
  for (const auto& o : OfferedNames()) {
    SCOPED_TRACE(o.name + (o.editionTag.empty() ? "" : " (" + o.editionTag + ")"));
    const emu::ModelProfile* profile = emu::FindProfile(o.name);
    ASSERT_NE(profile, nullptr);
    const auto edition = CreateEdition("Label", o.editionTag);
    const ProtocolFamilyLists lists = DetectionLists(*edition);

    auto emulator = StartedEmulator(o.name);
    ASSERT_NE(emulator, nullptr);
    Module().PrinterDefName = o.name;
    Module().PrinterBasName = o.name;
    SetCurrentPortString(EmulatorPort(*emulator));
    ASSERT_EQ(CreateTspl("M30"), 0);
    const int opened = OpenTspl(CurrentPortString());
    ASSERT_TRUE(opened == 0 || opened == 5) << opened;
    Module().ProtocolCode = kFamilyTspl;
    const int detected = DetectProtocol(lists);
    CloseTspl();
    EXPECT_EQ(detected, profile->family) << "the program detects another command family";
    // Where the printer is asked (GDS and two-protocol models), its answer must still be the
    // family the catalog lists for it.
    const int listed = ListedFamily(lists, o.name);
    if (listed >= 0) {
      EXPECT_EQ(profile->family, listed) << "the catalog lists another family";
    }

    SelectedPrinter printer;
    printer.DefName = printer.BasName = o.name;
    printer.PortString = CurrentPortString();
    ParameterFormQueries queries;
    queries.FirmwareAtLeast = [](std::string_view v) { return FirmwareAtLeast(std::string(v)); };
    queries.UsbIdentityInFirmwareMode = [] { return false; };
    const ParameterFormChoice choice = ChooseParameterForm(printer, ModelListSource::Program(), queries);
    EXPECT_EQ(choice.FormName, "T_frmParaSet_" + profile->formFamily);

    // The settings are kept the way that form reads them.
    if (const BlockFormSpec* form = FindBlockForm(profile->formFamily)) {
      EXPECT_EQ(profile->style, emu::SettingsStyle::Block);
      EXPECT_EQ(std::string(LayoutName(form->layout)), profile->blockLayout);
      ParameterBlock block{};
      EXPECT_EQ(ReadParameterBlock(block), kBlockReadOk);
    } else if (profile->formFamily == "M08" || profile->formFamily == "M09") {
      EXPECT_EQ(profile->style, emu::SettingsStyle::Named);
    } else {
      EXPECT_TRUE(profile->formFamily == "M14" || profile->formFamily == "M01P") << profile->formFamily;
      EXPECT_EQ(profile->style, emu::SettingsStyle::Numbered);
    }
    emulator->Stop();
  }
}

// The catalog's features where the emulator models them.
TEST_F(CatalogModels, CatalogFeaturesAreTheProfilesFeatures) {
  auto list = [](const char* key) { return ReadCatalog("PrinterTypeList_Label.ini", "ParameterSet", key); };
  for (const auto& o : OfferedNames()) {
    SCOPED_TRACE(o.name);
    const emu::ModelProfile& p = *emu::FindProfile(o.name);
    // Four version parts for the VersionLength4 models.
    if (InModelList(list("VersionLength4"), o.name)) {
      EXPECT_EQ(p.versionBytes.size(), 4u);
    }
    // The scan-test button's model has a scanner; the RFID button's models an RFID unit.
    if (InModelList(list("HaveScanTest"), o.name)) {
      EXPECT_FALSE(p.scanReply.empty());
    }
    if (ModelListSource::Program().InGroup("ModelsWithRfid", o.name)) {
      EXPECT_TRUE(p.rfid);
    }
    // The firmware button asks these models for their update method.
    if (InModelList(list("FTN_Dfu_UpdateMethod1"), o.name)) {
      EXPECT_FALSE(p.updateMethod.empty());
    }
    // Bluetooth models of the numbered-key form hold the Bluetooth name key.
    if (p.style == emu::SettingsStyle::Numbered && p.formFamily == "M14") {
      bool name = false;
      for (const auto& key : p.keys) name = name || key.code == 104;
      EXPECT_EQ(name, InModelList(list("M14_WithBT"), o.name));
    }
  }
}

// The firmware variants open the older form of their family for a catalog model of it.
TEST_F(CatalogModels, FirmwareVariantsOpenTheOlderFormOfTheirFamily) {
  struct Case {
    const char* variant;
    const char* listedAs;
  };
  int variants = 0;
  for (const auto& p : emu::AllProfiles()) variants += p.variant ? 1 : 0;
  EXPECT_EQ(variants, 3);
  for (const Case& c : {Case{"M01D", "M01"}, Case{"M02D", "M04"}, Case{"M05D", "M05"}}) {
    SCOPED_TRACE(c.variant);
    const emu::ModelProfile* profile = emu::FindProfile(c.variant);
    ASSERT_NE(profile, nullptr);
    EXPECT_TRUE(profile->variant);
    auto emulator = StartedEmulator(c.variant);
    ASSERT_NE(emulator, nullptr);
    SetCurrentPortString(EmulatorPort(*emulator));
    ASSERT_EQ(CreateTspl("M30"), 0);
    SelectedPrinter printer;
    printer.DefName = printer.BasName = c.listedAs;
    ParameterFormQueries queries;
    queries.FirmwareAtLeast = [](std::string_view v) { return FirmwareAtLeast(std::string(v)); };
    const ParameterFormChoice choice = ChooseParameterForm(printer, ModelListSource::Program(), queries);
    EXPECT_EQ(choice.FormName, "T_frmParaSet_" + profile->formFamily);
    emulator->Stop();
  }
}

}  // namespace
}  // namespace tarq
