// Shared fixture of the tools' exchange tests: English texts in a throw-away program folder, the
// recording prompt, no waits, short read bounds, a clean port layer and the printer emulator on
// 127.0.0.1 as the selected printer. Every process-wide setting is put back when a test ends.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "core/FunctionDispatch.h"
#include "core/mdlGlobalVar.h"
#include "core/Prompt.h"
#include "core/Settings.h"
#include "core/WaitClock.h"
#include "device/mdlDevBasePrt.h"
#include "device/Transport.h"
#include "emulator/Emulator.h"
#include "emulator/Faults.h"
#include "EmulatorTestKit.h"
#include "ProcessSettingsScope.h"
#include "TempProgramFolder.h"

namespace tarq::test {

class ToolsEmulatorFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    TempProgramFolder::Write(folder_.Files() + "UtilityForLabelLanguage.ini",
                             "[1033]\r\n_Err_OpenPort=Open port failed\r\n"
                             "_Err_ReadData=Read failed\r\n_Err_WriteData=Write failed\r\n");
    Module().FilesFolder = folder_.Files();
    Module().ProgramFolder = folder_.Program();
    Module().LanguageFileName = "UtilityForLabelLanguage.ini";
    Module().LanguageId = "1033";
    prompt_ = std::make_shared<RecordingPrompt>();
    SetPrompt(prompt_);
    SetWaitFunction([](int) {});
    UseShortReadBounds();
    ResetPortLayer();
  }
  void TearDown() override {
    ResetPortLayer();
    if (emulator_) emulator_->Stop();
  }

  // The emulator plays profile; the selected printer is it, with these names and family.
  void Select(const std::string& profile, const std::string& defName, const std::string& basName,
              int family = kFamilyTspl, const std::string& fault = "") {
    emulator_ = StartedEmulator(profile, fault);
    ASSERT_NE(emulator_, nullptr);
    SelectPort(EmulatorPort(*emulator_), defName, basName, family);
  }
  void SelectPort(const std::string& port, const std::string& defName, const std::string& basName,
                  int family = kFamilyTspl) {
    Module().PrinterDefName = defName;
    Module().PrinterBasName = basName;
    Module().PrinterMapName = "M30";
    Module().ProtocolCode = family;
    SetCurrentPortString(port);
    ASSERT_EQ(CreateTspl("M30"), 0);
  }

  // Model lists as a test gives them: catalog key → list, group → list.
  ModelListSource Lists() const {
    ModelListSource lists;
    lists.Catalog = [this](std::string_view key) {
      auto it = catalog_.find(std::string(key));
      return it == catalog_.end() ? std::string() : it->second;
    };
    lists.Group = [this](std::string_view group) {
      auto it = groups_.find(std::string(group));
      return it == groups_.end() ? std::string() : it->second;
    };
    return lists;
  }

  // The commands of a kind the emulator received, as hex.
  std::vector<std::string> Received(const std::string& kind) const {
    std::vector<std::string> hex;
    for (const auto& entry : emulator_->JournalEntries()) {
      if (entry.kind == kind) hex.push_back(entry.hex);
    }
    return hex;
  }

  ProcessSettingsScope settings_;
  TempProgramFolder folder_;
  std::shared_ptr<RecordingPrompt> prompt_;
  std::unique_ptr<emu::Emulator> emulator_;
  std::map<std::string, std::string> catalog_, groups_;
};

}  // namespace tarq::test
