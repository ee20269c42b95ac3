// tarq-cli font, userfont and image: downloads and the printer's stored files.
#include "cli/CliCommandGroup.h"

namespace tarq::cli {

namespace {

class DownloadCommands : public CliCommandGroup {
 public:
  void Add(CLI::App&) override {}
  bool Handles(const std::string&) const override { return false; }
  int Run(const std::string&, const PrinterAccess&, std::ostream&, std::ostream&) override {
    return 2;
  }
};

}  // namespace

std::unique_ptr<CliCommandGroup> MakeDownloadCommands() { return std::make_unique<DownloadCommands>(); }

}  // namespace tarq::cli
