// A fixture for whole-program tests: the shipped configuration files in a throw-away program
// folder, the real modules (catalog, language, device) started as the program starts them, the
// main window on a printer list, and the printer emulator on 127.0.0.1. Message boxes are
// recorded, not shown; every process-wide setting a test changes is put back when it ends.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/FormMain_Label.h"
#include "app/ProgramServices.h"
#include "core/mdlGlobalVar.h"
#include "core/Prompt.h"
#include "core/StartUp.h"
#include "device/mdlDevBasePrt.h"
#include "emulator/Emulator.h"
#include "ProcessSettingsScope.h"
#include "TempProgramFolder.h"

namespace tarq::test {

class ProgramEmulatorFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::copy(std::string(TARQ_SOURCE_DIR) + "/files", folder_.Files(),
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    prompt_ = std::make_shared<RecordingPrompt>();
    SetPrompt(prompt_);
  }

  void TearDown() override {
    window_.reset();
    RunAfterMessageLoop();
    if (emulator_) emulator_->Stop();
  }

  void StartEmulator(const std::string& model) {
    emu::EmulatorOptions options;
    options.port = 0;
    options.model = model;
    emulator_ = std::make_unique<emu::Emulator>(options);
    std::string error;
    ASSERT_TRUE(emulator_->Start(&error)) << error;
  }

  std::string Address() const { return "NET,127.0.0.1:" + std::to_string(emulator_->Port()); }

  // Starts the program's modules and its main window on this printer list (English texts).
  void StartProgram(const std::string& printerList) {
    TempProgramFolder::Write(folder_.Files() + "PrinterList.txt", printerList);
    const std::vector<std::string> args = {"tarq-utility", "-EN"};
    InstallProgramModules();
    InitialiseGlobalUnit();
    RunStartUpBeforeWindows(args);
    window_ = std::make_unique<T_frmMain_Label>(args, ProgramMainWindowServices());
    window_->show();
    QApplication::processEvents();
  }

  // The emulator playing `profile` and the program on a one-printer list naming it `listed`
  // (the profile's own name when none is given).
  void StartOn(const std::string& profile, const std::string& listed = "") {
    const std::string name = listed.empty() ? profile : listed;
    StartEmulator(profile);
    StartProgram(name + "|NET|" + Address() + "||0\r\n");
    ASSERT_EQ(Module().PrinterDefName, name);
  }

  QPushButton* Button(const char* name) {
    auto* button = window_->findChild<QPushButton*>(name);
    EXPECT_NE(button, nullptr) << name;
    return button;
  }

  // The commands of a kind the emulator received, as hex (waiting a bounded time for the first).
  std::vector<std::string> Received(const std::string& kind) const {
    emulator_->WaitForCommand(kind);
    std::vector<std::string> hex;
    for (const auto& entry : emulator_->JournalEntries()) {
      if (entry.kind == kind) hex.push_back(entry.hex);
    }
    return hex;
  }

  // How many commands of a kind the emulator received so far.
  std::size_t CountOf(const std::string& kind) const {
    std::size_t n = 0;
    for (const auto& entry : emulator_->JournalEntries()) n += entry.kind == kind ? 1 : 0;
    return n;
  }

  ProcessSettingsScope settings_;  // first: it ends after everything else
  TempProgramFolder folder_;
  std::shared_ptr<RecordingPrompt> prompt_;
  std::unique_ptr<emu::Emulator> emulator_;
  std::unique_ptr<T_frmMain_Label> window_;
};

}  // namespace tarq::test
