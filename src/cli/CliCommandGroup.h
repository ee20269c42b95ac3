// A group of tarq-cli commands kept in a module of its own (downloads, diagnostic tools). The
// program adds each group's subcommands to the command line and hands a parsed command to the
// group that handles it.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

namespace CLI {
class App;
}

namespace tarq::cli {

// The printer of the run as a group sees it: the --model and --port given, and the connection
// step (prepares the module state, selects the port and settles the command family; false after
// it printed why it failed). A command that needs no printer never calls connect. prepare is the
// connection step without the family detection, so without any exchange (the firmware commands:
// a printer in update mode may not answer the detection).
struct PrinterAccess {
  std::string model;
  std::string port;
  std::function<bool()> connect;
  std::function<void()> prepare;
};

class CliCommandGroup {
 public:
  virtual ~CliCommandGroup() = default;
  // Adds the group's subcommands (and their options) to the program.
  virtual void Add(CLI::App& app) = 0;
  // True for the top-level subcommand names the group added.
  virtual bool Handles(const std::string& command) const = 0;
  // Runs a parsed command; the exit code (kExitOk, kExitFailed, kExitUsage or a code of the
  // group's own, documented in the README).
  virtual int Run(const std::string& command, const PrinterAccess& printer, std::ostream& out,
                  std::ostream& err) = 0;
};

// font, userfont, image.
std::unique_ptr<CliCommandGroup> MakeDownloadCommands();
// console, info, status.
std::unique_ptr<CliCommandGroup> MakeToolCommands();
// print-text, scan-test, rfid.
std::unique_ptr<CliCommandGroup> MakePrintToolCommands();
// firmware.
std::unique_ptr<CliCommandGroup> MakeFirmwareCommands();
// discover.
std::unique_ptr<CliCommandGroup> MakeDiscoverCommands();

}  // namespace tarq::cli
