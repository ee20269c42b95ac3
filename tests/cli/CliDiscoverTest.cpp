// tarq-cli discover against emulated printers on a random loopback /28 (never any other
// subnet): the table, nothing found, refused subnets, and --add keeping the printer list.
#include <gmock/gmock.h>

#include <fstream>

#include "CliFixture.h"
#include "core/PrinterList.h"
#include "LoopbackEmulators.h"

namespace tarq::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class CliDiscover : public CliFixture {
 protected:
  std::string ListPath() const { return folder_->Files() + "PrinterList.txt"; }
  std::string ReadList() const {
    std::ifstream file(ListPath(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
  }
};

TEST_F(CliDiscover, PrintsAddressFamilyAndVersionOfEachPrinter) {
  auto printers = StartLoopbackPrinters({{5, "M02"}, {6, "M07"}});
  ASSERT_EQ(printers.emulators.size(), 2u);
  const CliRun run = Run({"discover", "--subnet", printers.subnet, "--timeout", "1000"});
  EXPECT_EQ(run.code, 0) << run.err;
  const std::string five = printers.Address(5), six = printers.Address(6);
  // Columns: the address column as wide as the longest address plus two blanks.
  const std::size_t width = five.size() + 2;
  auto row = [&](std::string a, std::string b, std::string c) {
    a.resize(width, ' ');
    b.resize(9, ' ');
    return a + b + c + "\n";
  };
  EXPECT_EQ(run.out, row("ADDRESS", "FAMILY", "VERSION") + row(five, "TSPL", "1.3.0") +
                         row(six, "ESC", "1.0.7"));
  EXPECT_THAT(run.err, HasSubstr("scanning " + printers.subnet));
  // Without --add the list is not touched.
  EXPECT_THAT(ReadList(), Not(HasSubstr(five)));
  printers.Stop();
}

TEST_F(CliDiscover, NothingFoundIsSaidAndIsNoFailure) {
  auto printers = StartLoopbackPrinters({});
  const CliRun run = Run({"discover", "--subnet", printers.subnet, "--timeout", "200"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, "No printers found on " + printers.subnet + ".\n");
}

TEST_F(CliDiscover, RefusesBadAndTooWideSubnets) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"discover", "--subnet", "127.1.2.0/33"}, "0 to 32"},
      {{"discover", "--subnet", "printers"}, "not a subnet: printers"},
      {{"discover", "--subnet", "127.4.0.0/21"}, "--wide"},
      {{"discover", "--subnet", "127.0.0.0/8", "--wide"}, "too wide"},
  };
  for (const Case& c : cases) {
    const CliRun run = Run(c.args);
    EXPECT_EQ(run.code, cli::kExitUsage) << c.args[2];
    EXPECT_THAT(run.err, HasSubstr(c.message)) << c.args[2];
    EXPECT_EQ(run.out, "") << c.args[2];
  }
  const CliRun timeout = Run({"discover", "--subnet", "127.1.2.3", "--timeout", "0"});
  EXPECT_EQ(timeout.code, cli::kExitUsage);
}

TEST_F(CliDiscover, AddKeepsTheListAndSkipsAddressesAlreadyInIt) {
  auto printers = StartLoopbackPrinters({{5, "M02"}, {6, "M07"}});
  ASSERT_EQ(printers.emulators.size(), 2u);
  const std::string five = printers.Address(5), six = printers.Address(6);
  // Two printers the user entered: one of them is the printer at .6 (with the port written out).
  const std::string existing = "M02|USB|USB|desk|\r\nM14 BT|NET|NET," + six + ":9100|shelf|V1\r\n";
  {
    std::ofstream file(ListPath(), std::ios::binary | std::ios::trunc);
    file << existing;
  }
  const CliRun run = Run({"discover", "--subnet", printers.subnet, "--timeout", "1000", "--add"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("Added 1 printer to the printer list (1 already listed).\n"));
  const std::string list = ReadList();
  EXPECT_EQ(list.rfind(existing, 0), 0u) << list;  // the old records first, unchanged
  const std::vector<PrinterRecord> records = LoadPrinterList();
  ASSERT_EQ(records.size(), 3u) << list;
  EXPECT_EQ(records[2].Kind, "NET");
  EXPECT_EQ(records[2].PortString, "NET," + five);
  EXPECT_EQ(records[2].Notes, "Found on the network: TSPL 1.3.0");

  // A second run finds both in the list and adds nothing.
  const CliRun again = Run({"discover", "--subnet", printers.subnet, "--timeout", "1000", "--add"});
  EXPECT_EQ(again.code, 0) << again.err;
  EXPECT_THAT(again.out, HasSubstr("Added 0 printers to the printer list (2 already listed).\n"));
  EXPECT_EQ(LoadPrinterList().size(), 3u);
  printers.Stop();
}

}  // namespace
}  // namespace tarq::test
