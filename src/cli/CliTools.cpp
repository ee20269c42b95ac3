// tarq-cli console, info and status: the diagnostic tools.
#include "cli/CliCommandGroup.h"

namespace tarq::cli {

namespace {

class ToolCommands : public CliCommandGroup {
 public:
  void Add(CLI::App&) override {}
  bool Handles(const std::string&) const override { return false; }
  int Run(const std::string&, const PrinterAccess&, std::ostream&, std::ostream&) override {
    return 2;
  }
};

}  // namespace

std::unique_ptr<CliCommandGroup> MakeToolCommands() { return std::make_unique<ToolCommands>(); }

}  // namespace tarq::cli
