// The information and status exchanges against the printer emulator: what goes on the wire for
// each kind of model, what comes back, and the failures (no printer, silence, short answers).
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "../../device/LocalPeers.h"
#include "ToolsEmulatorFixture.h"
#include "device/PrinterSession.h"
#include "tools/PrinterQueries.h"

namespace tarq {
namespace {

// Two lowercase hex digits per byte, high nibble first; Received returns the journal entries of
// one kind in this form.
std::string Hex(const std::string& text) {
  static const char* digits = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : text) {
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  return hex;
}
// These are the seven bytes that lead every getval request on the wire, as the asked checks below
// show.
const std::string kPrefix("\x1B\x1C& V1 ", 7);

// A listener on 127.0.0.1 that accepts connections and never answers.
class SilentPrinter {
 public:
  SilentPrinter() {
    // Binding the zeroed address leaves port 0, so the system picks a free loopback port;
    // getsockname then reads which one it chose.
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(fd_, 8);
    socklen_t length = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    // ntohs turns the network-order port into the number PortString writes.
    port_ = ntohs(address.sin_port);
  }
  ~SilentPrinter() { ::close(fd_); }
  // The socket never accepts or reads. The kernel still completes up to 8 pending connections into
  // the backlog, so opening the port succeeds while nothing ever comes back.
  std::string PortString() const { return "NET,127.0.0.1:" + std::to_string(port_); }

 private:
  int fd_ = -1;
  int port_ = 0;
};

using Queries = test::ToolsEmulatorFixture;

TEST_F(Queries, PlainTsplModelAsksVersionAndJourneyWithFixedCommands) {
  Select("M02", "M02", "M02");
  // rows says which information lines the model shows: M02 shows length and firmware but no
  // production date.
  const InformationRows rows = InformationRowsFor(Lists(), "M02", "M02");
  EXPECT_FALSE(rows.produceDate);
  EXPECT_TRUE(rows.printLength);
  EXPECT_TRUE(rows.firmware);
  const PrinterInformation info = ReadPrinterInformation(Lists(), "M02", "M02", rows);
  ASSERT_TRUE(info.opened);
  // 0x000003E8 is 1000 counts, and since M02 is not a millimetre model, 1000 counts become 3 m.
  EXPECT_EQ(info.printLength, "3 (m)") << "journey 00 00 03 E8";
  EXPECT_EQ(info.firmware, "V 1.3.0");
  EXPECT_EQ(Received("mileage"), std::vector<std::string>{Hex("ZZZGETJOURNEY\r\n")});
  EXPECT_EQ(Received("version"), std::vector<std::string>{Hex("ZZZGETVERSION\r\n")});
  // M02 is not a key-value model, so no getval is sent and no prompt message is raised.
  EXPECT_TRUE(Received("getval").empty());
  EXPECT_TRUE(prompt_->Entries().empty());
}

// A journey answer later than its read is never taken as the firmware version that is asked
// next: the version query drops it (or starts on a fresh connection) first.
TEST_F(Queries, ALateJourneyIsNotReadAsTheVersion) {
  Select("M02", "M02", "M02", kFamilyTspl, "late=1100@mileage");
  const PrinterInformation info =
      ReadPrinterInformation(Lists(), "M02", "M02", InformationRowsFor(Lists(), "M02", "M02"));
  ASSERT_TRUE(info.opened);
  // The late journey counts as a read error, so no length is shown.
  EXPECT_FALSE(info.printLength);
  // The journey's bytes 00 00 03 E8 read as a version would show "V 0.0.3". The version read
  // either gets the printer's own answer or, while the printer still holds the late one back,
  // nothing: a read error, never the journey.
  EXPECT_NE(info.firmware, std::optional<std::string>("V 0.0.3"));
  EXPECT_TRUE(!info.firmware || *info.firmware == "V 1.3.0") << *info.firmware;
}

TEST_F(Queries, JourneyInMillimetresAndFourVersionBytes) {
  // Listing M03 here makes the journey read in millimetres and the version read as four bytes.
  catalog_["JourneyMM"] = ",M03,";
  catalog_["VersionLength4"] = ",M03,";
  Select("M03", "M03", "M03");
  const PrinterInformation info =
      ReadPrinterInformation(Lists(), "M03", "M03", InformationRowsFor(Lists(), "M03", "M03"));
  EXPECT_EQ(info.printLength, "25.4 (m)");
  EXPECT_EQ(info.firmware, "V 1.2.3.Beta5");
}

TEST_F(Queries, ThreeVersionBytesAskedOfAModelThatSendsFour) {
  Select("M03", "M03", "M03");
  const PrinterInformation info =
      ReadPrinterInformation(Lists(), "M03", "M03", InformationRowsFor(Lists(), "M03", "M03"));
  // Without VersionLength4 the fourth byte is not read, so the Beta suffix is absent.
  EXPECT_EQ(info.firmware, "V 1.2.3") << "only three bytes read";
}

TEST_F(Queries, GdsModelsAskKeyValues) {
  catalog_["GDS"] = ",M08,";
  catalog_["GetProduceDateByGDS"] = ",M08,";
  Select("M08", "M08", "M08", kFamilyZpl);
  // 3937 hundredths of an inch is 99.9998 m, which shows as "100m".
  emulator_->WithEngine([](emu::PrinterEngine& e) { e.SetValue("mileage", "3937"); });
  const InformationRows rows = InformationRowsFor(Lists(), "M08", "M08");
  ASSERT_TRUE(rows.produceDate);
  const PrinterInformation info = ReadPrinterInformation(Lists(), "M08", "M08", rows);
  ASSERT_TRUE(info.opened);
  // The expected date and version are taken from the emulator's own values after the exchange.
  std::string date, version;
  emulator_->WithEngine([&](emu::PrinterEngine& e) {
    date = e.Value("factory_produce_time").value_or("");
    version = e.Value("version").value_or("");
  });
  ASSERT_EQ(date.size(), 8u);
  EXPECT_EQ(info.produceDate, date);
  EXPECT_EQ(info.printLength, "100m") << "mileage 3937";
  EXPECT_EQ(info.firmware, version);
  // The three keys are asked in the order produce date, mileage, version, and the fixed-command
  // queries are not used at all.
  const auto asked = Received("getval");
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[0], Hex(kPrefix + "getval \"factory_produce_time\"\r\n"));
  EXPECT_EQ(asked[1], Hex(kPrefix + "getval \"mileage\"\r\n"));
  EXPECT_EQ(asked[2], Hex(kPrefix + "getval \"version\"\r\n"));
  EXPECT_TRUE(Received("version").empty());
  EXPECT_TRUE(Received("mileage").empty());
}

// An M14 speaks CPCL: its mileage key goes through the CPCL library, so it must be asked on the
// CPCL connection (the information's own session opens the TSPL one only).
TEST_F(Queries, M14MileageIsAskedOnTheFamilysOwnConnection) {
  catalog_["M14_Mileage"] = ",M14,";
  Select("M14", "M14", "M14", kFamilyCpcl);
  emulator_->WithEngine([](emu::PrinterEngine& e) { e.SetValue("mileage", "3937"); });
  const PrinterInformation info =
      ReadPrinterInformation(Lists(), "M14", "M14", InformationRowsFor(Lists(), "M14", "M14"));
  ASSERT_TRUE(info.opened);
  EXPECT_EQ(info.printLength, "100m") << "mileage 3937";
  const auto asked = Received("getval");
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked[0], Hex(kPrefix + "getval \"mileage\"\r\n"));
  // No printer session is left open once the information has been read.
  EXPECT_FALSE(PrinterSession::Active());
}

TEST_F(Queries, RowsFollowTheModelLists) {
  // The lists hold comma-framed names.
  catalog_["GetProduceDateByGDS"] = ",M08,M09_D,";
  groups_["ModelsWithoutIdentityCheck"] = ",M09_D,";
  groups_["FirmwareVersionHiddenModels"] = ",M07_II,";
  EXPECT_TRUE(InformationRowsFor(Lists(), "M08", "M08").produceDate);
  // M09_D is in GetProduceDateByGDS and also in ModelsWithoutIdentityCheck, and its date row stays
  // off.
  EXPECT_FALSE(InformationRowsFor(Lists(), "M09_D", "M08").produceDate) << "listed name";
  // FirmwareVersionHiddenModels removes only the firmware row; the length row remains.
  EXPECT_FALSE(InformationRowsFor(Lists(), "M07_II", "M07_II").firmware);
  EXPECT_TRUE(InformationRowsFor(Lists(), "M07_II", "M07_II").printLength);
}

TEST_F(Queries, ProductionDateOfAnotherLengthIsAReadError) {
  catalog_["GetProduceDateByGDS"] = ",M02,";
  Select("M02", "M02", "M02");
  // "NG" is not eight characters, so the date becomes a read error.
  emulator_->WithEngine([](emu::PrinterEngine& e) { e.SetValue("factory_produce_time", "NG"); });
  const PrinterInformation info =
      ReadPrinterInformation(Lists(), "M02", "M02", InformationRowsFor(Lists(), "M02", "M02"));
  ASSERT_TRUE(info.opened);
  EXPECT_FALSE(info.produceDate);
  EXPECT_EQ(info.firmware, "V 1.3.0") << "the other rows are still read";
}

TEST_F(Queries, SilentPrinterGivesReadErrorsNotAHang) {
  Select("M02", "M02", "M02", kFamilyTspl, "no-reply");
  const PrinterInformation info =
      ReadPrinterInformation(Lists(), "M02", "M02", InformationRowsFor(Lists(), "M02", "M02"));
  ASSERT_TRUE(info.opened);
  // Both reads end as errors within the read bounds while the port itself opened.
  EXPECT_FALSE(info.printLength);
  EXPECT_FALSE(info.firmware);
  const PrinterStatusReading status = ReadPrinterStatus();
  ASSERT_TRUE(status.opened);
  EXPECT_FALSE(status.words);
}

TEST_F(Queries, ShortAnswersAreReadErrors) {
  Select("M02", "M02", "M02", kFamilyTspl, "short=2");
  const PrinterInformation info =
      ReadPrinterInformation(Lists(), "M02", "M02", InformationRowsFor(Lists(), "M02", "M02"));
  EXPECT_FALSE(info.firmware) << "two version bytes";
  const PrinterStatusReading status = ReadPrinterStatus();
  ASSERT_TRUE(status.opened);
  // count is the number of status bytes that came back; two is short of the twenty needed, so no
  // words are decoded.
  EXPECT_EQ(status.count, 2);
  EXPECT_FALSE(status.words);
}

TEST_F(Queries, NoPrinterAtThePort) {
  SelectPort("NET,127.0.0.1:1", "M02", "M02");  // nobody listens on port 1
  const PrinterInformation info =
      ReadPrinterInformation(Lists(), "M02", "M02", InformationRowsFor(Lists(), "M02", "M02"));
  EXPECT_FALSE(info.opened);
  // openCode keeps the failing open's result, which is nonzero here.
  EXPECT_NE(info.openCode, 0);
  const PrinterStatusReading status = ReadPrinterStatus();
  EXPECT_FALSE(status.opened);
}

TEST_F(Queries, ListenerThatNeverAnswers) {
  SilentPrinter silent;
  SelectPort(silent.PortString(), "M02", "M02");
  const PrinterStatusReading status = ReadPrinterStatus();
  ASSERT_TRUE(status.opened);
  EXPECT_FALSE(status.words);
}

TEST_F(Queries, StatusWordsOfTheRaisedCondition) {
  Select("M02", "M02", "M02");
  emulator_->WithEngine([](emu::PrinterEngine& e) { e.RaiseStatus(0x20, 0x12, -1); });
  const PrinterStatusReading status = ReadPrinterStatus();
  ASSERT_TRUE(status.opened);
  ASSERT_TRUE(status.words);
  ASSERT_EQ(status.words->size(), 3u);
  EXPECT_STREQ((*status.words)[0].name, "StandBy");
  EXPECT_STREQ((*status.words)[1].name, "LabelEnd");
  EXPECT_STREQ((*status.words)[2].name, "CoverOpen");
  // The status is asked with a single getval of printer_status.
  EXPECT_EQ(Received("getval"), std::vector<std::string>{Hex(kPrefix + "getval \"printer_status\"\r\n")});
}

// A status reply has exactly 20 bytes: a longer one (here 5000 bytes of garbage) is a read
// error, not its first 20 bytes read as status words.
TEST_F(Queries, AStatusReplyLongerThanTwentyBytesIsAReadError) {
  const std::string request = kPrefix + "getval \"printer_status\"\r\n";
  std::string garbage(5000, '\0');
  // These are filler bytes; only their length matters to the check.
  for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>((i * 37 + 11) & 0xFF);
  test::TcpPeer peer({test::PeerStep{request.size(), garbage}});
  SelectPort("NET,127.0.0.1:" + std::to_string(peer.Port()), "M02", "M02");
  const PrinterStatusReading status = ReadPrinterStatus();
  ASSERT_TRUE(status.opened);
  // The request must still arrive whole even though the reply is refused.
  EXPECT_EQ(peer.WaitForBytes(request.size()), request);
  EXPECT_FALSE(status.words);
  // Exactly twenty bytes are a status.
  test::TcpPeer exact({test::PeerStep{request.size(), std::string(17, '\0') + "\x20\x12" + std::string(1, '\0')}});
  SelectPort("NET,127.0.0.1:" + std::to_string(exact.Port()), "M02", "M02");
  const PrinterStatusReading good = ReadPrinterStatus();
  ASSERT_TRUE(good.words);
  EXPECT_EQ(good.words->size(), 3u) << "StandBy, LabelEnd, CoverOpen";
}

}  // namespace
}  // namespace tarq
