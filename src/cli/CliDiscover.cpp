// tarq-cli discover: finds printers on the local network (device/NetworkDiscovery) and prints
// address, command family and firmware version of each; --add puts them into the printer list.
//
//   discover [--subnet CIDR]... [--timeout MS] [--wide] [--add]
//
// Without --subnet the subnets of this machine's interfaces are scanned (each at most a /22, or
// a /16 with --wide). Exit codes: 0 done (also when nothing was found), 1 no subnet to scan or
// the printer list could not be written, 2 bad arguments.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <iomanip>
#include <ostream>
#include <sstream>

#include "cli/CliCommandGroup.h"
#include "cli/CliCommands.h"
#include "core/mdlGlobalVar.h"
#include "core/PrinterList.h"
#include "core/TextFile.h"
#include "device/mdlDevBasePrt.h"
#include "device/NetworkDiscovery.h"

namespace tarq::cli {

namespace {

struct DiscoverRequest {
  std::vector<std::string> subnets;
  int timeoutMs = kDefaultScanTimeoutMs;
  bool wide = false;
  bool add = false;
};

// The port string as it is compared: "NET,<address>" with the default port left out.
std::string ComparablePort(const std::string& portString) {
  std::string text(TrimBlanks(portString));
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::string suffix = ":" + std::to_string(9100);
  if (text.size() > suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0) {
    text.resize(text.size() - suffix.size());
  }
  return text;
}

class DiscoverCommands : public CliCommandGroup {
 public:
  void Add(CLI::App& app) override {
    auto* discover = app.add_subcommand(
        "discover",
        "find printers on the local network (TCP port 9100) and print address, family, version");
    discover->add_option("--subnet", r_.subnets,
                         "scan this subnet (ADDRESS/BITS, or one address) instead of the local "
                         "ones; may be repeated. Wider than a /22 only with --wide");
    discover->add_option("--timeout", r_.timeoutMs,
                         "connection timeout per address in milliseconds (1-60000)")
        ->check(CLI::Range(1, 60000))
        ->capture_default_str();
    discover->add_flag("--wide", r_.wide,
                       "allow subnets wider than a /22 (up to a /16), given or local");
    discover->add_flag("--add", r_.add,
                       "add the printers found to the printer list (addresses already listed are "
                       "skipped)");
  }

  bool Handles(const std::string& command) const override { return command == "discover"; }

  int Run(const std::string& /*command*/, const PrinterAccess& /*printer*/, std::ostream& out,
          std::ostream& err) override {
    std::vector<Subnet> subnets;
    for (const std::string& text : r_.subnets) {
      std::string error;
      const std::optional<Subnet> subnet = ParseSubnet(text, &error);
      if (!subnet) {
        err << "error: " << error << "\n";
        return kExitUsage;
      }
      const std::string problem = SubnetSizeProblem(*subnet, r_.wide);
      if (!problem.empty()) {
        err << "error: " << problem << "\n";
        return kExitUsage;
      }
      subnets.push_back(*subnet);
    }
    if (r_.subnets.empty()) subnets = LocalSubnets(r_.wide);
    if (subnets.empty()) {
      err << "error: no local IPv4 network to scan (no interface is up); give --subnet\n";
      return kExitFailed;
    }

    std::string names;
    for (const Subnet& subnet : subnets) names += (names.empty() ? "" : ", ") + SubnetText(subnet);
    err << "scanning " << names << " (port 9100, timeout " << r_.timeoutMs << " ms)\n";

    // The responders are asked over the port layer, which creates its library printer with the
    // selected printer's map name.
    if (Module().PrinterMapName.empty()) Module().PrinterMapName = "M30";
    DiscoveryOptions options;
    options.scan.timeoutMs = r_.timeoutMs;
    const DiscoveryResult result = DiscoverPrinters(subnets, options);
    if (result.found.empty()) {
      out << "No printers found on " << names << ".\n";
      return kExitOk;
    }
    PrintTable(result.found, out);
    if (!r_.add) return kExitOk;
    return AddToList(result.found, out, err);
  }

 private:
  static void PrintTable(const std::vector<DiscoveredPrinter>& found, std::ostream& out) {
    std::size_t width = std::string("ADDRESS").size();
    for (const DiscoveredPrinter& printer : found) {
      width = std::max(width, DiscoveredAddress(printer).size());
    }
    auto row = [&](const std::string& a, const std::string& b, const std::string& c) {
      std::ostringstream line;
      line << std::left << std::setw(static_cast<int>(width) + 2) << a << std::setw(9) << b << c;
      out << line.str() << "\n";
    };
    row("ADDRESS", "FAMILY", "VERSION");
    for (const DiscoveredPrinter& printer : found) {
      row(DiscoveredAddress(printer), printer.family, printer.version);
    }
  }

  // Appends each printer (responders that answered nothing are not printers) whose address is
  // not in the list yet; the existing records stay as they are.
  static int AddToList(const std::vector<DiscoveredPrinter>& found, std::ostream& out,
                       std::ostream& err) {
    std::vector<std::string> listed;
    for (const PrinterRecord& record : LoadPrinterList()) listed.push_back(ComparablePort(record.PortString));
    int added = 0, skipped = 0;
    for (const DiscoveredPrinter& printer : found) {
      if (!printer.printer) continue;
      const std::string port = NetPortString(DiscoveredAddress(printer));
      if (std::find(listed.begin(), listed.end(), ComparablePort(port)) != listed.end()) {
        ++skipped;
        continue;
      }
      const std::string notes = "Found on the network: " + printer.family + " " + printer.version;
      if (!AppendPrinterRecord(
              ComposePrinterRecord(DefaultPrinterRecord().Name, "NET", port, notes, ""))) {
        err << "error: " << PrinterListFailureText() << "\n";
        return kExitFailed;
      }
      listed.push_back(ComparablePort(port));
      ++added;
    }
    out << "Added " << added << " printer" << (added == 1 ? "" : "s") << " to the printer list";
    if (skipped > 0) out << " (" << skipped << " already listed)";
    out << ".\n";
    return kExitOk;
  }

  DiscoverRequest r_;
};

}  // namespace

std::unique_ptr<CliCommandGroup> MakeDiscoverCommands() { return std::make_unique<DiscoverCommands>(); }

}  // namespace tarq::cli
