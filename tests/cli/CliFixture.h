// The set-up every tarq-cli test shares: the shipped configuration in a throw-away program
// folder, no fixed waits, short read bounds, the printer emulator on 127.0.0.1, and a runner
// that captures what a command printed.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cli/CliCommands.h"
#include "core/WaitClock.h"
#include "device/mdlDevBasePrt.h"
#include "device/Transport.h"
#include "emulator/Emulator.h"
#include "EmulatorTestKit.h"
#include "ProcessSettingsScope.h"
#include "TempProgramFolder.h"

namespace tarq::test {

struct CliRun {
  int code = -1;
  std::string out;
  std::string err;
};

class CliFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::make_unique<TempProgramFolder>();
    std::filesystem::copy(std::string(TARQ_SOURCE_DIR) + "/files", folder_->Files(),
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    SetWaitFunction([](int) {});
    UseShortReadBounds();
  }
  void TearDown() override {
    if (emulator_) emulator_->Stop();
    folder_.reset();
  }

  void StartEmulator(const std::string& model, const std::string& fault = "") {
    emulator_ = StartedEmulator(model, fault);
    ASSERT_NE(emulator_, nullptr);
  }
  std::string Port() const { return EmulatorPort(*emulator_); }

  // Runs tarq-cli with the given arguments; the console prompt's lines land in err as well.
  CliRun Run(std::vector<std::string> args) {
    CliRun run;
    std::ostringstream out, err;
    std::streambuf* previous = std::cerr.rdbuf(err.rdbuf());
    run.code = cli::RunCli(args, out, std::cerr);
    std::cerr.rdbuf(previous);
    run.out = out.str();
    run.err = err.str();
    return run;
  }

  ProcessSettingsScope settings_;  // first: it ends after everything else
  std::unique_ptr<TempProgramFolder> folder_;
  std::unique_ptr<emu::Emulator> emulator_;
};

}  // namespace tarq::test
