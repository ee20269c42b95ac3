// The Linux transports against real local peers: TCP on 127.0.0.1, a pseudo-terminal for the
// serial line, temporary files standing in for parallel and USB printer devices.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "device/DeviceErrors.h"
#include "device/JournalingTransport.h"
#include "device/Transport.h"
#include "LocalPeers.h"
#include "ProcessSettingsScope.h"

namespace tarq {
namespace {

using test::Bytes;
using test::PeerStep;
using test::PtyPeer;
using test::TcpPeer;

// Short bounds so silent peers cost little; restored after each test.
class TransportTest : public ::testing::Test {
 protected:
  // Shrinks every bound so a silent peer ends a test in milliseconds: a read with no reply gives
  // up after 150 ms, and the connect, write and total bounds are 1 s. It also gives each test a
  // fresh device folder, so port names resolve into files the test owns.
  void SetUp() override {
    ReadTimeouts fast;
    fast.firstByteMs = 150;
    fast.interByteMs = 20;
    fast.totalMs = 1000;
    fast.writeMs = 1000;
    fast.connectMs = 1000;
    SetReadTimeouts(fast);
    // mkdtemp replaces the six X characters in place, so the pattern must be a writable array
    // rather than a string literal; the resulting folder is new and empty for each test.
    char pattern[] = "/tmp/tarq-dev-XXXXXX";
    root_ = ::mkdtemp(pattern);
    // Relative device names are joined to this root (see the expected paths below), so "LPT1"
    // opens root_/lp0 instead of anything under /dev.
    SetDeviceRoot(root_.string());
  }
  // Deletes the device folder with everything the test created in it.
  void TearDown() override { std::filesystem::remove_all(root_); }
  // A port string that does not parse gives nullptr here; tests that start from a good string
  // dereference the result without checking.
  std::unique_ptr<ITransport> Make(const std::string& port) {
    auto target = ParsePortString(port);
    if (!target) return nullptr;
    return MakeTransport(*target);
  }
  // Returns the transport's own result code, kResultOk or a device error, with no translation.
  static int Send(ITransport& t, const std::string& bytes) {
    return t.Write(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  }
  // count starts far above any maximum the tests use, so if Read leaves it unset, or reports more
  // than fits, the result is empty rather than bytes from the zero-filled buffer. Example: maximum
  // 4 and count 4 gives "0123"; count left at 99999 gives "".
  static std::string Receive(ITransport& t, std::size_t maximum, int* result = nullptr) {
    std::string buffer(maximum, '\0');
    std::size_t count = 99999;
    const int r = t.Read(reinterpret_cast<std::uint8_t*>(buffer.data()), maximum, &count);
    if (result) *result = r;
    buffer.resize(count <= maximum ? count : 0);
    return buffer;
  }
  // Parent folders are created first, so names like "usb/lp1" work; an empty file is enough to
  // stand in for a device node.
  void MakeFile(const std::string& relative, const std::string& content = "") {
    std::filesystem::create_directories((root_ / relative).parent_path());
    std::ofstream(root_ / relative, std::ios::binary) << content;
  }

  test::ProcessSettingsScope settings_;  // puts the bounds, device root and calls back
  std::filesystem::path root_;
};

// When valid is false, the other fields are not checked; kind is left value-initialised.
struct ParseCase {
  std::string port;
  bool valid;
  PortKindId kind;
  std::string path;  // relative to the device root unless absolute
  std::string host;
  int tcpPort;
  int baud;
};

class PortStringParse : public TransportTest, public ::testing::WithParamInterface<ParseCase> {};

// Network targets are checked by host and port, serial and parallel ones by path, and serial ones
// also by baud. USB targets get no path check, because the printer file is chosen at open time
// (see FirstUsbPrinterPath below).
TEST_P(PortStringParse, MapsToTheLinuxDevice) {
  const ParseCase& c = GetParam();
  auto target = ParsePortString(c.port);
  ASSERT_EQ(target.has_value(), c.valid) << c.port;
  if (!c.valid) return;
  EXPECT_EQ(target->kind, c.kind);
  if (c.kind == PortKindId::Network) {
    EXPECT_EQ(target->host, c.host);
    EXPECT_EQ(target->tcpPort, c.tcpPort);
  } else if (c.kind != PortKindId::Usb) {
    // An absolute path such as "/dev/pts/7" is expected unchanged; "ttyS0" is expected as
    // DeviceRoot() + "ttyS0".
    const std::string expected = (!c.path.empty() && c.path[0] == '/') ? c.path : DeviceRoot() + c.path;
    EXPECT_EQ(target->path, expected);
  }
  if (c.kind == PortKindId::Serial) {
    EXPECT_EQ(target->baudRate, c.baud);
  }
}

// The valid cases show the mapping: COMn becomes ttyS(n-1) (COM3 gives ttyS2), LPTn becomes
// lp(n-1), COM-name takes the name as given, and NET defaults to port 9100 and trims blanks. The
// invalid cases reject a missing or zero number, a baud of 1200, a keyword other than BAUDRATE_,
// an empty name after "COM-", and a TCP port of 0 or one above 65535.
INSTANTIATE_TEST_SUITE_P(
    Forms, PortStringParse,
    ::testing::Values(
        ParseCase{"USB", true, PortKindId::Usb, "", "", 0, 0},
        ParseCase{"COM1,BAUDRATE_9600", true, PortKindId::Serial, "ttyS0", "", 0, 9600},
        ParseCase{"COM3,BAUDRATE_115200", true, PortKindId::Serial, "ttyS2", "", 0, 115200},
        ParseCase{"COM2,BAUDRATE_4800", true, PortKindId::Serial, "ttyS1", "", 0, 4800},
        ParseCase{"COM-ttyUSB0,BAUDRATE_57600", true, PortKindId::Serial, "ttyUSB0", "", 0, 57600},
        ParseCase{"COM-/dev/pts/7,BAUDRATE_38400", true, PortKindId::Serial, "/dev/pts/7", "", 0,
                  38400},
        ParseCase{"COM1,BAUDRATE_19200", true, PortKindId::Serial, "ttyS0", "", 0, 19200},
        ParseCase{"LPT1", true, PortKindId::Parallel, "lp0", "", 0, 0},
        ParseCase{"LPT3", true, PortKindId::Parallel, "lp2", "", 0, 0},
        ParseCase{"NET,192.168.1.50", true, PortKindId::Network, "", "192.168.1.50", 9100, 0},
        ParseCase{"NET,10.0.0.2:6101", true, PortKindId::Network, "", "10.0.0.2", 6101, 0},
        ParseCase{"NET, 127.0.0.1 ", true, PortKindId::Network, "", "127.0.0.1", 9100, 0},
        // Not parsable: each must fail to open, never guess.
        ParseCase{"Invalid", false, {}, "", "", 0, 0},
        ParseCase{"", false, {}, "", "", 0, 0},
        ParseCase{"COM,BAUDRATE_9600", false, {}, "", "", 0, 0},
        ParseCase{"COM0,BAUDRATE_9600", false, {}, "", "", 0, 0},
        ParseCase{"COM1,BAUDRATE_1200", false, {}, "", "", 0, 0},
        ParseCase{"COM1,SPEED_9600", false, {}, "", "", 0, 0},
        ParseCase{"COM-,BAUDRATE_9600", false, {}, "", "", 0, 0},
        ParseCase{"LPT0", false, {}, "", "", 0, 0},
        ParseCase{"LPTx", false, {}, "", "", 0, 0},
        ParseCase{"NET,", false, {}, "", "", 0, 0},
        ParseCase{"NET,1.2.3.4:0", false, {}, "", "", 0, 0},
        ParseCase{"NET,1.2.3.4:70000", false, {}, "", "", 0, 0},
        ParseCase{"USB2", false, {}, "", "", 0, 0}));

// The test sends three bytes, expects the one byte 0x01 back, and then checks that the peer
// received exactly the three bytes sent.
TEST_F(TransportTest, TcpExchangesBytesBothWays) {
  TcpPeer peer({PeerStep{3, Bytes({0x01})}});
  auto t = Make(peer.PortString());
  ASSERT_TRUE(t);
  ASSERT_EQ(t->Open(), kResultOk);
  EXPECT_EQ(Send(*t, Bytes({0x1B, 0x1B, 0x08})), kResultOk);
  EXPECT_EQ(Receive(*t, 1), Bytes({0x01}));
  EXPECT_EQ(peer.WaitForBytes(3), Bytes({0x1B, 0x1B, 0x08}));
}

// The reply arrives as two pieces, and one read of up to 16 bytes must return both joined. A read
// that stopped after the first piece would give "ABC".
TEST_F(TransportTest, TcpReadCollectsAReplySentInPieces) {
  TcpPeer peer;
  peer.AddStep(PeerStep{1, "ABC"});
  peer.AddStep(PeerStep{1, "DEF", 5});
  auto t = Make(peer.PortString());
  ASSERT_EQ(t->Open(), kResultOk);
  ASSERT_EQ(Send(*t, "?"), kResultOk);
  EXPECT_EQ(Receive(*t, 16), "ABCDEF");
}

// Silence is not an error: the read returns kResultOk with no bytes once the 150 ms first-byte
// bound runs out. The 3 s limit only catches a read that ignores its bounds.
TEST_F(TransportTest, ReadFromASilentPeerEndsWithinItsBoundWithNoBytes) {
  TcpPeer peer;
  auto t = Make(peer.PortString());
  ASSERT_EQ(t->Open(), kResultOk);
  const auto start = std::chrono::steady_clock::now();
  int result = -1;
  EXPECT_EQ(Receive(*t, 10, &result), "");
  EXPECT_EQ(result, kResultOk);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

// A read that stops at its maximum leaves the rest unread. The next read returns the six bytes
// that remain, not the whole reply again.
TEST_F(TransportTest, ReadStopsAtTheMaximumAndLeavesTheRest) {
  TcpPeer peer({PeerStep{1, "0123456789"}});
  auto t = Make(peer.PortString());
  ASSERT_EQ(t->Open(), kResultOk);
  ASSERT_EQ(Send(*t, "?"), kResultOk);
  EXPECT_EQ(Receive(*t, 4), "0123");
  EXPECT_EQ(Receive(*t, 100), "456789");
}

// The peer closes instead of answering. Unlike silence, that read reports kErrConnectionClosed,
// still with no bytes.
TEST_F(TransportTest, TcpPeerClosingIsReported) {
  TcpPeer peer({PeerStep{1, "", 0, true}});
  auto t = Make(peer.PortString());
  ASSERT_EQ(t->Open(), kResultOk);
  ASSERT_EQ(Send(*t, "x"), kResultOk);
  int result = 0;
  EXPECT_EQ(Receive(*t, 4, &result), "");
  EXPECT_EQ(result, kErrConnectionClosed);
}

// Destroying the peer at the end of the block frees its port, so a connect to that port is
// refused. The failed Open leaves the transport closed, which makes a later write give
// kErrNotOpen.
TEST_F(TransportTest, TcpRefusedConnectionHasItsOwnCode) {
  int port = 0;
  {
    TcpPeer closed;  // take a free port, then let it go
    port = closed.Port();
  }
  auto t = Make("NET,127.0.0.1:" + std::to_string(port));
  EXPECT_EQ(t->Open(), kErrConnectRefused);
  EXPECT_FALSE(t->IsOpen());
  EXPECT_EQ(Send(*t, "x"), kErrNotOpen);
}

// The settings are read through the master side, which shares them with the slave the transport
// opened. With canonical mode, echo, signals, IXON/ICRNL input processing and OPOST output
// processing all off, 0x11/0x13 are not taken as flow control and CR/LF are not rewritten.
TEST_F(TransportTest, SerialOverAPseudoTerminalIsRawAtTheChosenRate) {
  PtyPeer peer({PeerStep{6, Bytes({0x78, 0x0D, 0x0A, 0x00, 0x11, 0x13})}});
  auto t = Make(peer.PortString(115200));
  ASSERT_EQ(t->Open(), kResultOk) << peer.SlavePath();
  termios tio{};
  ASSERT_EQ(::tcgetattr(peer.Master(), &tio), 0);
  EXPECT_EQ(::cfgetospeed(&tio), static_cast<speed_t>(B115200));
  EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(tio.c_iflag & (IXON | ICRNL), 0u);
  EXPECT_EQ(tio.c_oflag & OPOST, 0u);
  // CR, LF, XON and XOFF pass untouched in both directions.
  const std::string request = Bytes({0x5A, 0x5A, 0x0D, 0x0A, 0x11, 0x13});
  ASSERT_EQ(Send(*t, request), kResultOk);
  EXPECT_EQ(peer.WaitForBytes(6), request);
  EXPECT_EQ(Receive(*t, 6), Bytes({0x78, 0x0D, 0x0A, 0x00, 0x11, 0x13}));
}

// The second transport is refused while the first holds the port. After Close, the same second
// transport opens, which shows that Close gives the port up again.
TEST_F(TransportTest, SecondOpenOfAHeldSerialPortIsBusy) {
  PtyPeer peer;
  auto first = Make(peer.PortString());
  ASSERT_EQ(first->Open(), kResultOk);
  auto second = Make(peer.PortString());
  EXPECT_EQ(second->Open(), kErrDeviceBusy);
  first->Close();
  EXPECT_EQ(second->Open(), kResultOk);
}

// flock locks belong to an open file description, so this lock taken through a separate open()
// conflicts with the transport's own, even in the same process. Once holder is closed, the lock is
// gone and the open succeeds.
TEST_F(TransportTest, DeviceLockedByAnotherProgramIsBusy) {
  MakeFile("lp0");
  const int holder = ::open((root_ / "lp0").c_str(), O_RDWR);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
  auto t = Make("LPT1");
  EXPECT_EQ(t->Open(), kErrDeviceBusy);
  ::close(holder);
  EXPECT_EQ(t->Open(), kResultOk);
}

// LPT2 maps to lp1 and COM4 to ttyS3, and neither exists in the fresh device folder; the absolute
// path is outside it altogether.
TEST_F(TransportTest, MissingDevicesHaveTheNoSuchDeviceCode) {
  EXPECT_EQ(Make("LPT2")->Open(), kErrNoSuchDevice);
  EXPECT_EQ(Make("COM4,BAUDRATE_9600")->Open(), kErrNoSuchDevice);
  EXPECT_EQ(Make("COM-/nonexistent/tarq/ttyX,BAUDRATE_9600")->Open(), kErrNoSuchDevice);
  EXPECT_EQ(Make("USB")->Open(), kErrNoSuchDevice);  // no usb/lp* at all
}

// The file exists, so the code is not kErrNoSuchDevice. It is a plain file and no terminal, and
// the open must fail with kErrOpenFailed.
TEST_F(TransportTest, ASerialPortThatIsNoTerminalFailsToOpen) {
  MakeFile("ttyS0");
  EXPECT_EQ(Make("COM1,BAUDRATE_9600")->Open(), kErrOpenFailed);
}

// Opens the port in a process without the right to the device file: as root the child drops to
// an unprivileged user first (root may open any file).
int OpenAsUnprivileged(const std::string& port) {
  // The child process does the dropping of rights and the open, so the test process keeps its own
  // ids. The child reports its outcome through its exit code: 0 denied, 1 opened, 2 another code,
  // 200 if giving up root failed.
  const pid_t child = ::fork();
  if (child == 0) {
    // The group is set before the user, because once setuid has given up root, setgid is no longer
    // allowed.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(200);
    auto target = ParsePortString(port);
    auto t = MakeTransport(*target);
    const int result = t->Open();
    ::_exit(result == kErrPermissionDenied ? 0 : (result == kResultOk ? 1 : 2));
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child that did not exit normally, for example one killed by a signal, is reported as 255.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

// A test run as root gets denied by mode 0600, because the child runs as a different user. A run
// without root still owns the file, so the mode goes to 0000. The folder is opened to everyone so
// the denial comes from the file, not from the 0700 folder mkdtemp made.
TEST_F(TransportTest, DeviceWithoutAccessRightsIsPermissionDenied) {
  MakeFile("lp0");
  ::chmod((root_ / "lp0").c_str(), 0600);
  if (::geteuid() != 0) ::chmod((root_ / "lp0").c_str(), 0000);
  ::chmod(root_.c_str(), 0755);
  EXPECT_EQ(OpenAsUnprivileged("LPT1"), 0) << "child exit: 0 denied, 1 opened, 2 other code";
}

// lp3 is created before lp1, so the choice does not follow creation order; hiddev0 is not a
// printer name and is skipped. Close comes before the file is read back, so the written bytes are
// checked once the transport is closed.
TEST_F(TransportTest, UsbOpensTheLowestNumberedPrinterAndWritesToIt) {
  MakeFile("usb/lp3");
  MakeFile("usb/lp1");
  MakeFile("usb/hiddev0");
  EXPECT_EQ(FirstUsbPrinterPath(), (root_ / "usb/lp1").string());
  auto t = Make("USB");
  ASSERT_EQ(t->Open(), kResultOk);
  ASSERT_EQ(Send(*t, "SELFTEST\r\n"), kResultOk);
  EXPECT_THAT(t->Describe(), ::testing::HasSubstr("usb/lp1"));
  t->Close();
  std::ifstream in(root_ / "usb/lp1", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "SELFTEST\r\n");
}

// A second Open on an open transport is refused with its own code, not treated as success.
TEST_F(TransportTest, OpenTwiceReportsAlreadyOpen) {
  TcpPeer peer;
  auto t = Make(peer.PortString());
  ASSERT_EQ(t->Open(), kResultOk);
  EXPECT_EQ(t->Open(), kErrAlreadyOpen);
}

// The wrapper passes one line per event to the callback: OPEN, then TX and RX with the byte count
// followed by the bytes in hex, then CLOSE. That makes exactly four lines for this exchange.
TEST_F(TransportTest, JournalRecordsEachExchangeInHex) {
  TcpPeer peer({PeerStep{3, Bytes({0x01})}});
  std::vector<std::string> lines;
  JournalingTransport t(Make(peer.PortString()),
                        [&](std::string_view line) { lines.emplace_back(line); });
  ASSERT_EQ(t.Open(), kResultOk);
  ASSERT_EQ(Send(t, Bytes({0x1B, 0x1B, 0x08})), kResultOk);
  EXPECT_EQ(Receive(t, 1), Bytes({0x01}));
  t.Close();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_THAT(lines[0], ::testing::StartsWith("OPEN tcp 127.0.0.1:"));
  EXPECT_THAT(lines[1], ::testing::EndsWith(" 3: 1B 1B 08"));
  EXPECT_THAT(lines[1], ::testing::StartsWith("TX "));
  EXPECT_THAT(lines[2], ::testing::EndsWith(" 1: 01"));
  EXPECT_THAT(lines[2], ::testing::StartsWith("RX "));
  EXPECT_THAT(lines[3], ::testing::StartsWith("CLOSE "));
}

}  // namespace
}  // namespace tarq

#include "device/PortEnumeration.h"

namespace tarq {
namespace {

// Only ttyS entries whose type file is not 0 are listed, so ttyS1 and tty1 are left out; ttyS10
// becomes COM11. ttyACM and ttyUSB names are listed as COM-name, in name order after the numbered
// ports. lpx is not numbered and is skipped; lp0 and lp1 become LPT1 and LPT2.
TEST_F(TransportTest, PortNamesAsThePrinterDialogListsThem) {
  MakeFile("ttyS0");
  MakeFile("ttyS1");
  MakeFile("ttyS10");
  MakeFile("ttyUSB1");
  MakeFile("ttyUSB0");
  MakeFile("ttyACM0");
  MakeFile("tty1");
  MakeFile("lp1");
  MakeFile("lp0");
  MakeFile("lpx");
  const auto sys = root_ / "sys";
  for (auto [name, type] : {std::pair{"ttyS0", "4"}, {"ttyS1", "0"}, {"ttyS10", "4"}}) {
    std::filesystem::create_directories(sys / name);
    std::ofstream(sys / name / "type") << type << "\n";
  }
  SetTtyClassFolder(sys.string());
  EXPECT_THAT(SerialPortNames(),
              ::testing::ElementsAre("COM1:", "COM11:", "COM-ttyACM0:", "COM-ttyUSB0:",
                                     "COM-ttyUSB1:"));
  EXPECT_THAT(ParallelPortNames(), ::testing::ElementsAre("LPT1:", "LPT2:"));
  // The folder setting is cleared so later tests do not read the fake type files from a folder
  // that TearDown deletes.
  SetTtyClassFolder("");
}

}  // namespace
}  // namespace tarq

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace tarq {
namespace {

// A listener whose queue is full drops further connection requests: the connect must give up
// at its bound with the timeout code.
TEST_F(TransportTest, ConnectToAPeerThatNeverAnswersTimesOut) {
  // Port 0 in the zeroed address lets bind pick a free port; getsockname reads it back for the
  // connect below.
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 0), 0);
  socklen_t size = sizeof address;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
  std::vector<int> fillers;
  // The filler connects are non-blocking, so filling the listener's queue cannot hang the loop
  // itself.
  for (int i = 0; i < 8; ++i) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    fillers.push_back(fd);
  }
  // Only the connect bound changes; the other bounds keep their SetUp values.
  ReadTimeouts t = CurrentReadTimeouts();
  t.connectMs = 300;
  SetReadTimeouts(t);
  auto transport = Make("NET,127.0.0.1:" + std::to_string(ntohs(address.sin_port)));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(transport->Open(), kErrConnectTimeout);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  for (int fd : fillers) ::close(fd);
  ::close(listener);
}

}  // namespace
}  // namespace tarq

#include <future>

namespace tarq {
namespace {

// Host names go through a resolver the tests replace: nothing here asks a name server.
class HostResolverTest : public TransportTest {
 protected:
  // The port is stored in network byte order, and length tells the caller how much of the address
  // storage holds the IPv4 address.
  static ResolvedAddress Loopback(int port) {
    ResolvedAddress address;
    auto* in = reinterpret_cast<sockaddr_in*>(&address.address);
    in->sin_family = AF_INET;
    in->sin_port = htons(static_cast<std::uint16_t>(port));
    in->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.length = sizeof(sockaddr_in);
    return address;
  }
};

// A look-up that never answers must not hold the open past the connect bound: the open gives
// up with the name code while the resolver is still blocked.
TEST_F(HostResolverTest, AHangingLookUpEndsAtTheConnectBoundWithTheNameCode) {
  // The resolver blocks until released, for at most 20 s, while the connect bound is 200 ms. The
  // promises are captured by shared_ptr copy, so they still exist whenever the resolver finally
  // runs. openReturned is set only after Open returns, so the resolver seeing it true proves Open
  // came back while the look-up was still blocked.
  ReadTimeouts t = CurrentReadTimeouts();
  t.connectMs = 200;
  SetReadTimeouts(t);
  auto release = std::make_shared<std::promise<void>>();
  std::shared_future<void> released = release->get_future().share();
  auto returned = std::make_shared<std::promise<void>>();
  std::future<void> resolverReturned = returned->get_future();
  std::atomic<bool> openReturned{false};
  std::atomic<bool> resolverSawOpenReturn{false};
  SetHostResolver([=, &openReturned, &resolverSawOpenReturn](
                      const std::string&, int, std::vector<ResolvedAddress>*) {
    released.wait_for(std::chrono::seconds(20));
    resolverSawOpenReturn = openReturned.load();
    returned->set_value();
    return false;
  });
  auto transport = Make("NET,printer.invalid:9100");
  ASSERT_TRUE(transport);
  EXPECT_EQ(transport->Open(), kErrHostUnknown);
  openReturned = true;
  EXPECT_FALSE(transport->IsOpen());
  release->set_value();
  // Waiting here keeps the atomics captured by reference alive until the resolver has finished
  // reading them.
  ASSERT_EQ(resolverReturned.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  // The open came back before the resolver was let go.
  EXPECT_TRUE(resolverSawOpenReturn);
}

// The resolver is asked exactly once, with the host as written. The name error must differ from
// the timeout error, so the two failures can be told apart.
TEST_F(HostResolverTest, ANameThatDoesNotResolveHasTheNameCode) {
  int asked = 0;
  std::string askedFor;
  SetHostResolver([&](const std::string& host, int, std::vector<ResolvedAddress>*) {
    ++asked;
    askedFor = host;
    return false;
  });
  auto transport = Make("NET,no-such-printer.invalid");
  EXPECT_EQ(transport->Open(), kErrHostUnknown);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(askedFor, "no-such-printer.invalid");
  EXPECT_NE(std::string(DeviceErrorName(kErrHostUnknown)), DeviceErrorName(kErrConnectTimeout));
}

// The resolver receives the port taken from the port string and answers with loopback on that
// port, which is where the test peer listens.
TEST_F(HostResolverTest, AResolvedNameConnectsToTheAddressesGiven) {
  TcpPeer peer({PeerStep{1, "K"}});
  SetHostResolver([&](const std::string&, int port, std::vector<ResolvedAddress>* out) {
    out->push_back(Loopback(port));
    return true;
  });
  auto transport = Make("NET,printer.invalid:" + std::to_string(peer.Port()));
  ASSERT_EQ(transport->Open(), kResultOk);
  ASSERT_EQ(Send(*transport, "?"), kResultOk);
  EXPECT_EQ(Receive(*transport, 1), "K");
}

// A numeric address needs no look-up: the resolver is never asked, even one that would block.
TEST_F(HostResolverTest, NumericAddressesNeverAskTheResolver) {
  // Because this resolver refuses every name, any call to it would also make the open fail.
  TcpPeer peer({PeerStep{1, "K"}});
  int asked = 0;
  SetHostResolver([&](const std::string&, int, std::vector<ResolvedAddress>*) {
    ++asked;
    return false;
  });
  auto transport = Make("NET,127.0.0.1:" + std::to_string(peer.Port()));
  ASSERT_EQ(transport->Open(), kResultOk);
  EXPECT_EQ(asked, 0);
}

// The parallel port driver has no poll: poll() calls it ready at once and the write or read
// answers EAGAIN. The fake calls play that driver and count the tries: within a 100 ms bound a
// loop that pauses 5 ms between tries makes about 20 of them, a busy loop many thousands.
class DriverWithoutPollTest : public TransportTest {
 protected:
  // Writes and reads get a 100 ms bound, while the total bound stays at 1000 ms. The fake calls
  // replace the real ones for the whole process, and lp0 is created so LPT1 opens at all.
  void SetUp() override {
    TransportTest::SetUp();
    ReadTimeouts t = CurrentReadTimeouts();
    t.writeMs = 100;
    t.firstByteMs = 100;
    t.totalMs = 1000;
    SetReadTimeouts(t);
    FdCalls calls;
    calls.write = [this](int, const void*, std::size_t) -> ssize_t {
      ++writes_;
      errno = EAGAIN;
      return -1;
    };
    calls.read = [this](int, void*, std::size_t) -> ssize_t {
      ++reads_;
      errno = EAGAIN;
      return -1;
    };
    calls.poll = [](pollfd* fds, nfds_t, int) {
      // Every requested event is reported at once, so poll gives the loop no wait: any pause
      // between tries has to come from the transport itself.
      fds[0].revents = fds[0].events;
      return 1;
    };
    SetFdCalls(calls);
    MakeFile("lp0");
  }
  std::atomic<long> writes_{0};
  std::atomic<long> reads_{0};
};

// The fake write only answers EAGAIN, so the write ends with kErrWriteTimeout. If the wait is 5
// ms, the upper limit is 100 / 5 + 5 = 25 tries; a busy loop would exceed it by far.
TEST_F(DriverWithoutPollTest, AWriteTheDeviceRefusesWaitsBetweenTries) {
  auto t = Make("LPT1");
  ASSERT_EQ(t->Open(), kResultOk);
  EXPECT_EQ(Send(*t, "SELFTEST\r\n"), kErrWriteTimeout);
  EXPECT_GE(writes_.load(), 2);
  EXPECT_LE(writes_.load(), 100 / kDeviceRetryWaitMs + 5);
}

// A read that never gets a byte still ends with kResultOk and no data, as with a silent TCP peer.
TEST_F(DriverWithoutPollTest, AReadWithNothingToGiveWaitsBetweenTries) {
  auto t = Make("LPT1");
  ASSERT_EQ(t->Open(), kResultOk);
  int result = -1;
  EXPECT_EQ(Receive(*t, 16, &result), "");
  EXPECT_EQ(result, kResultOk);
  EXPECT_GE(reads_.load(), 2);
  // The first-byte bound (100 ms), not the total bound (1000 ms), ends the read.
  EXPECT_LE(reads_.load(), 100 / kDeviceRetryWaitMs + 5);
}

}  // namespace
}  // namespace tarq
