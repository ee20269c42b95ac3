// tarq-cli print-text, scan-test and rfid: the test print, scan test and RFID tools.
#include "cli/CliCommandGroup.h"

namespace tarq::cli {

namespace {

class PrintToolCommands : public CliCommandGroup {
 public:
  void Add(CLI::App&) override {}
  bool Handles(const std::string&) const override { return false; }
  int Run(const std::string&, const PrinterAccess&, std::ostream&, std::ostream&) override {
    return 2;
  }
};

}  // namespace

std::unique_ptr<CliCommandGroup> MakePrintToolCommands() { return std::make_unique<PrintToolCommands>(); }

}  // namespace tarq::cli
