// The set-up of the test print, scan test and RFID exchange tests: the shipped configuration in a
// throw-away program folder, the catalog and language modules as the program installs them, the
// selected printer on the printer emulator at 127.0.0.1, no fixed waits and short read bounds.
// What the printer received is read back from the emulator's journal as one byte string.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "catalog/CatalogStartUp.h"
#include "core/mdlGlobalVar.h"
#include "core/Prompt.h"
#include "core/WaitClock.h"
#include "device/mdlDevBasePrt.h"
#include "device/Transport.h"
#include "emulator/Emulator.h"
#include "EmulatorTestKit.h"
#include "language/LanguageStartUp.h"
#include "language/TextTable.h"
#include "ProcessSettingsScope.h"
#include "TempProgramFolder.h"

namespace tarq::test {

class PrintToolsEmulator : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::copy(std::string(TARQ_SOURCE_DIR) + "/files", folder_.Files(),
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    prompt_ = std::make_shared<RecordingPrompt>();
    SetPrompt(prompt_);
    SetWaitFunction([](int) {});
    UseShortReadBounds(30, 300);
    InstallCatalogHooks();
    InstallLanguageHooks();
    ModuleState& state = Module();
    state.ProgramFolder = folder_.Program();
    state.FilesFolder = folder_.Files();
    state.LanguageFileName = "UtilityForLabelLanguage.ini";
    state.LanguageId = "1033";
    state.PrinterTypeListFile = "PrinterTypeList_Label.ini";
    state.PrinterMapFile = "PrinterMap.ini";
    state.ProtocolTypeFile = "ProtocolType.ini";
    state.PrinterMapName = "M30";
    state.ProtocolCode = kFamilyTspl;
    LoadTextTable();
  }

  void TearDown() override {
    if (emulator_) emulator_->Stop();
    ClearTextTable();
  }

  // Starts an emulator of the given profile and selects it as a printer listed as `model`.
  void Select(const std::string& emulatorModel, const std::string& model, int family) {
    emulator_ = StartedEmulator(emulatorModel);
    ASSERT_NE(emulator_, nullptr);
    Module().PrinterDefName = model;
    Module().PrinterBasName = model;
    Module().ProtocolCode = family;
    SelectConnection("NET", Address());
  }

  // A port where nothing listens (the emulator's port after it stopped).
  void SelectSilentPort(const std::string& model) {
    Select("M02", model, kFamilyTspl);
    const std::string address = Address();
    emulator_->Stop();
    emulator_.reset();
    SelectConnection("NET", address);
  }

  std::string Address() const { return EmulatorPort(*emulator_); }

  // Every byte the emulator received, in order.
  std::string Received() const { return BytesOf(emulator_->JournalEntries()); }

  // What the emulator received once it has taken in `expected` (a bounded wait), for comparing.
  std::string ReceivedOnce(const std::string& expected) const {
    emulator_->WaitForJournal([&](const std::vector<emu::JournalEntry>& entries) {
      return BytesOf(entries).size() >= expected.size();
    });
    return Received();
  }

  ProcessSettingsScope settings_;  // first: it ends after everything else
  TempProgramFolder folder_;
  std::shared_ptr<RecordingPrompt> prompt_;
  std::unique_ptr<emu::Emulator> emulator_;
};

inline const std::string kKv("\x1b\x1c\x26\x20\x56\x31\x20", 7);

}  // namespace tarq::test
