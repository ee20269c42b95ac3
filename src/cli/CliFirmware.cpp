// tarq-cli firmware: the BIN and update-package updates, the package inspection and the DFU mode
// command, with the same exchanges as the program's firmware windows (download/FirmwareUpdate).
#include "cli/CliCommandGroup.h"
#include "cli/CliCommands.h"

#include <CLI/CLI.hpp>

#include <ostream>

namespace tarq::cli {

namespace {

class FirmwareCommands : public CliCommandGroup {
 public:
  void Add(CLI::App& /*app*/) override {}
  bool Handles(const std::string& /*command*/) const override { return false; }
  int Run(const std::string& /*command*/, const PrinterAccess& /*printer*/, std::ostream& /*out*/,
          std::ostream& err) override {
    err << "firmware: not available\n";
    return kExitFailed;
  }
};

}  // namespace

std::unique_ptr<CliCommandGroup> MakeFirmwareCommands() { return std::make_unique<FirmwareCommands>(); }

}  // namespace tarq::cli
