// tarq-cli font, userfont and image against the printer emulator over TCP: the bytes the
// emulator received, what was stored, the exit codes and Ctrl-C.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

#include "cli/CliDownload.h"
#include "core/Settings.h"
#include "device/PrinterSession.h"
#include "CliFixture.h"

namespace tarq::test {
namespace {

std::string Patterned(std::size_t size) {
  std::string file(size, '\0');
  for (std::size_t i = 0; i < size; ++i) file[i] = static_cast<char>((i * 13 + 5) % 256);
  return file;
}

// A download packet spelt out field by field.
std::string Packet(std::uint32_t index, const std::string& payload, char padding) {
  std::string p("\xDD\xCC\xBB\xAA", 4);
  for (int i = 0; i < 4; ++i) p.push_back(static_cast<char>((index >> (8 * i)) & 0xFF));
  p.push_back(static_cast<char>(payload.size() & 0xFF));
  p.push_back(static_cast<char>(payload.size() >> 8));
  p += payload;
  p.resize(1034, padding);
  unsigned sum = 0;
  for (char c : p) sum += static_cast<unsigned char>(c);
  p.push_back(static_cast<char>(sum & 0xFF));
  p.push_back(static_cast<char>((sum >> 8) & 0xFF));
  return p;
}

// A 24-bit BMP of width × height dots, every dot black (bottom-up rows padded to 4 bytes).
std::string BlackBmp(int width, int height) {
  const int row = (width * 3 + 3) / 4 * 4;
  const int size = 54 + row * height;
  std::string b(static_cast<std::size_t>(size), '\0');
  auto put32 = [&b](int at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[static_cast<std::size_t>(at + i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, static_cast<std::uint32_t>(size));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<std::uint32_t>(width));
  put32(22, static_cast<std::uint32_t>(height));
  b[26] = 1;
  b[28] = 24;
  put32(34, static_cast<std::uint32_t>(row * height));
  return b;
}

class CliDownload : public CliFixture {
 protected:
  std::string WriteFile(const std::string& name, const std::string& bytes) {
    const std::string path = folder_->Drive() + name;
    TempProgramFolder::Write(path, bytes);
    return path;
  }
  std::vector<emu::JournalEntry> EntriesOf(const std::string& kind) const {
    return test::EntriesOf(*emulator_, kind);
  }
  std::vector<std::string> PacketsReceived() const {
    std::vector<std::string> hex;
    for (const auto& entry : EntriesOf("download-packet")) hex.push_back(entry.hex);
    return hex;
  }
  std::vector<std::vector<std::string>> DoCommands(const std::string& key) const {
    std::vector<std::vector<std::string>> found;
    for (const auto& entry : EntriesOf("do")) {
      if (entry.key == key) found.push_back(entry.values);
    }
    return found;
  }
  bool AllConnectionsClosed() const { return test::AllConnectionsClosed(*emulator_); }
  std::map<std::string, std::string> Files() {
    return emulator_->WithEngine([](emu::PrinterEngine& e) { return e.Files(); });
  }
};

TEST_F(CliDownload, FontDownloadSendsEveryPacketAndListsTheResult) {
  StartEmulator("M02");
  const std::string font = Patterned(1500);
  const std::string path = WriteFile("ARIAL.TTF", font);
  const CliRun run = Run({"--port", Port(), "font", "download", path});
  ASSERT_EQ(run.code, cli::kExitOk) << run.err;
  EXPECT_EQ(DoCommands("download"), (std::vector<std::vector<std::string>>{{"fonts", "E_ARIAL.TTF"}}));
  EXPECT_EQ(PacketsReceived(), (std::vector<std::string>{HexOf(Packet(0, font.substr(0, 1024), '\0')),
                                                         HexOf(Packet(1, font.substr(1024), '\0'))}));
  EXPECT_EQ(Files().at("E_ARIAL.TTF"), font);
  EXPECT_NE(run.out.find("\tARIAL.TTF\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("sent 2 KB / 2 KB\n"), std::string::npos) << "plain progress lines: " << run.out;
  EXPECT_TRUE(AllConnectionsClosed());

  const CliRun list = Run({"--port", Port(), "font", "list"});
  EXPECT_EQ(list.code, cli::kExitOk);
  EXPECT_NE(list.out.find("\tARIAL.TTF\n"), std::string::npos) << list.out;
}

// A name with a letter beyond ASCII goes to the printer one byte per character (Latin-1) and is
// read back the same way, so the list shows it as it was and a delete finds it.
TEST_F(CliDownload, ALatinOneNameRoundTrips) {
  StartEmulator("M02");
  const std::string font = Patterned(100);
  CliRun run = Run({"--port", Port(), "font", "download", WriteFile("caf\xC3\xA9.TTF", font)});
  ASSERT_EQ(run.code, cli::kExitOk) << run.err;
  EXPECT_EQ(Files().at("E_caf\xE9.TTF"), font) << "stored as one byte per character";
  EXPECT_NE(run.out.find("\tcaf\xC3\xA9.TTF\n"), std::string::npos) << run.out;
  run = Run({"--port", Port(), "font", "delete", "caf\xC3\xA9.TTF"});
  EXPECT_EQ(run.code, cli::kExitOk) << run.err;
  EXPECT_EQ(Files().count("E_caf\xE9.TTF"), 0u);
}

struct RefusalCase {
  const char* name;
  std::string file;        // file name written (empty: not written)
  std::size_t size;
  std::uint32_t flash;     // flash size of the printer (0: the model's)
  int code;
  bool printerAsked;       // whether the printer heard anything at all
};

class CliFontRefusals : public CliDownload, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(CliFontRefusals, EndBeforeAnyPacketWithTheirExitCode) {
  const RefusalCase& c = GetParam();
  StartEmulator("M02");
  if (c.flash != 0) {
    emulator_->WithEngine([&c](emu::PrinterEngine& e) { e.SetCapacity('E', c.flash); return 0; });
  }
  const std::string path = c.file.empty() ? folder_->Drive() + "missing.TTF" : WriteFile(c.file, Patterned(c.size));
  const CliRun run = Run({"--port", Port(), "font", "download", path});
  EXPECT_EQ(run.code, c.code) << run.err;
  EXPECT_NE(run.err.find("error: "), std::string::npos);
  EXPECT_TRUE(DoCommands("download").empty());
  EXPECT_TRUE(PacketsReceived().empty());
  EXPECT_EQ(!EntriesOf("connect").empty(), c.printerAsked);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CliFontRefusals,
    ::testing::Values(
        RefusalCase{"NameOf33Characters", std::string(29, 'a') + ".TTF", 10, 0, cli::kExitFileRefused, false},
        RefusalCase{"NameWithABlank", "my font.TTF", 10, 0, cli::kExitFileRefused, false},
        RefusalCase{"MissingFile", "", 0, 0, cli::kExitFileRefused, false},
        // Nothing to send: an empty download would be reported as a stored font.
        RefusalCase{"EmptyFile", "EMPTY.TTF", 0, 0, cli::kExitFileRefused, false},
        // A name that would leave the download command's quotes: a factory reset after CR LF.
        RefusalCase{"NameWithALineEnd", "a\r\n\x1B!R.TTF", 10, 0, cli::kExitFileRefused, false},
        RefusalCase{"NameWithAQuote", "q\"x.TTF", 10, 0, cli::kExitFileRefused, false},
        // 2000 bytes of flash, 1024 used by E_logo.GRF: 976 left for 1500.
        RefusalCase{"LargerThanTheRoomLeft", "BIG.TTF", 1500, 2000, cli::kExitNoRoom, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The fast transfer drops the pauses, never the patience: a handshake answer 0.5 s late and an
// acknowledgement 2.5 s late, which the paced transfer waits for, are waited for too.
TEST_F(CliDownload, FastTransferWaitsAsLongAsThePacedOneForEachAnswer) {
  StartEmulator("M02", "late=500@do:download");
  emulator_->AddFault(*emu::ParseFault("late=2500@download-packet*1"));
  const std::string font = Patterned(1500);
  const CliRun run = Run({"--port", Port(), "font", "download", WriteFile("LATE.TTF", font), "--fast"});
  ASSERT_EQ(run.code, cli::kExitOk) << run.err;
  EXPECT_EQ(Files().at("E_LATE.TTF"), font);
}

TEST_F(CliDownload, HandshakeRefusedIsAnExchangeFailureWithThePortClosed) {
  StartEmulator("M02");
  emulator_->AddFault(*emu::ParseFault("refuse@do:download*1"));
  const CliRun run = Run({"--port", Port(), "font", "download", WriteFile("A.TTF", "abc")});
  EXPECT_EQ(run.code, cli::kExitFailed);
  EXPECT_TRUE(PacketsReceived().empty());
  EXPECT_TRUE(AllConnectionsClosed());
}

TEST_F(CliDownload, CtrlCStopsBeforeTheNextPacketWithItsOwnExitCode) {
  StartEmulator("M02");
  // The user presses Ctrl-C during the wait after the first packet; the wait lasts until the
  // command has passed the cancel on (bounded).
  bool pressed = false;
  SetWaitFunction([&pressed](int ms) {
    if (ms != 200 || pressed) return;
    pressed = true;
    std::raise(SIGINT);
    for (int i = 0; i < 1000 && !CancelRequested(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  });
  // The handler before the run (SIG_IGN when the tests run in the background of a shell).
  struct sigaction before {};
  ::sigaction(SIGINT, nullptr, &before);
  const CliRun run = Run({"--port", Port(), "font", "download", WriteFile("A.TTF", Patterned(5000))});
  SetWaitFunction([](int) {});
  ClearCancel();
  EXPECT_TRUE(pressed);
  EXPECT_EQ(run.code, cli::kExitCancelled) << run.err;
  EXPECT_TRUE(AllConnectionsClosed());
  emulator_->WaitForCommand("download-packet");
  EXPECT_EQ(PacketsReceived().size(), 1u);
  // The handler is the one before the run again.
  struct sigaction now {};
  ::sigaction(SIGINT, nullptr, &now);
  EXPECT_EQ(now.sa_handler, before.sa_handler);
}

TEST_F(CliDownload, CtrlCStopsAUserFontBeforeItsNextPacket) {
  StartEmulator("M02");
  // Ctrl-C during the 1000 ms wait after the first user-font packet.
  bool pressed = false;
  SetWaitFunction([&pressed](int ms) {
    if (ms == 1000 && !pressed) {
      pressed = true;
      std::raise(SIGINT);
    }
  });
  const CliRun run = Run({"--port", Port(), "userfont", "download", WriteFile("u.bin", Patterned(5000)),
                          "--encoding", "GBK"});
  SetWaitFunction([](int) {});
  EXPECT_TRUE(pressed);
  EXPECT_EQ(run.code, cli::kExitCancelled) << run.err;
  EXPECT_TRUE(AllConnectionsClosed());
  emulator_->WaitForCommand("download-packet");
  EXPECT_EQ(PacketsReceived().size(), 1u);
}

TEST_F(CliDownload, DeleteOneAndAllSendOneCommandPerFileInListOrder) {
  StartEmulator("Zephal M250");  // bitmaps E_logo.GRF, R_tmp.GRF
  CliRun run = Run({"--port", Port(), "image", "delete", "--all"});
  EXPECT_EQ(run.code, cli::kExitOk) << run.err;
  EXPECT_EQ(DoCommands("delete"), (std::vector<std::vector<std::string>>{{"bitmaps", "E_logo.GRF"},
                                                                         {"bitmaps", "R_tmp.GRF"}}));
  EXPECT_EQ(Files().count("E_logo.GRF") + Files().count("R_tmp.GRF"), 0u);

  StartEmulator("M02");
  run = Run({"--port", Port(), "image", "delete", "logo.GRF"});
  EXPECT_EQ(run.code, cli::kExitOk) << run.err;
  EXPECT_EQ(DoCommands("delete"), (std::vector<std::vector<std::string>>{{"bitmaps", "E_logo.GRF"}}));
  EXPECT_EQ(Files().count("E_logo.GRF"), 0u);
  EXPECT_EQ(Run({"--port", Port(), "image", "delete"}).code, cli::kExitUsage);
}

// A delete the printer answers "NG" (it holds no such file) is reported as failed, not done.
TEST_F(CliDownload, ADeleteThePrinterDoesNotConfirmIsAFailure) {
  StartEmulator("M02");  // stores E_logo.GRF only
  const CliRun run = Run({"--port", Port(), "image", "delete", "none.GRF"});
  EXPECT_EQ(run.code, cli::kExitFailed);
  EXPECT_EQ(run.out.find("deleted"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("did not confirm deleting E_none.GRF"), std::string::npos) << run.err;
  EXPECT_EQ(DoCommands("delete"), (std::vector<std::vector<std::string>>{{"bitmaps", "E_none.GRF"}}));
}

TEST_F(CliDownload, ImagePrintSetsThePositionFirstAndNamesThePictureWithoutPrefix) {
  StartEmulator("M02");
  ASSERT_EQ(Run({"--port", Port(), "image", "print", "E_logo.GRF", "--position", "120"}).code, cli::kExitOk);
  ASSERT_TRUE(emulator_->WaitForCommand("do", "print"));
  std::vector<std::string> sequence;
  for (const auto& entry : emulator_->JournalEntries()) {
    if (entry.kind == "setval" || entry.kind == "do") {
      sequence.push_back(entry.kind + " " + entry.key + " " + (entry.values.empty() ? "" : entry.values.back()));
    }
  }
  EXPECT_EQ(sequence, (std::vector<std::string>{"setval pic_start_pos 120", "do print logo.GRF"}));
}

struct TestPrintCase {
  const char* name;
  std::vector<std::string> options;
  std::string expected;
};

class CliFontTestPrint : public CliDownload, public ::testing::WithParamInterface<TestPrintCase> {};

TEST_P(CliFontTestPrint, SendsTheCommandTextOfTheModelAndFamily) {
  StartEmulator("M02");
  std::vector<std::string> args = {"--port", Port()};
  args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
  const CliRun run = Run(args);
  ASSERT_EQ(run.code, cli::kExitOk) << run.err;
  ASSERT_TRUE(AllConnectionsClosed());
  std::string received;
  for (const auto& entry : EntriesOf("print")) received += entry.hex;
  EXPECT_EQ(received, HexOf(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliFontTestPrint,
    ::testing::Values(
        TestPrintCase{"Tspl", {"--family", "tspl", "font", "test", "ARIAL.TTF", "Hi", "--width", "40", "--height", "30"},
                      "SIZE 40 mm,30 mm\r\nCLS\r\nTEXT 10,10,\"ARIAL.TTF\",0,48,48,\"Hi\"\r\nPRINT 1,1\r\n"},
        // 0 becomes 10, 250 becomes 210; a width beyond the paper (48 mm without a model) the paper's.
        TestPrintCase{"TsplCorrected", {"--family", "tspl", "font", "test", "ARIAL.TTF", "Hi", "--width", "0", "--height", "250"},
                      "SIZE 10 mm,210 mm\r\nCLS\r\nTEXT 10,10,\"ARIAL.TTF\",0,48,48,\"Hi\"\r\nPRINT 1,1\r\n"},
        TestPrintCase{"TsplWidest", {"--family", "tspl", "font", "test", "ARIAL.TTF", "Hi", "--width", "500"},
                      "SIZE 48 mm,30 mm\r\nCLS\r\nTEXT 10,10,\"ARIAL.TTF\",0,48,48,\"Hi\"\r\nPRINT 1,1\r\n"},
        TestPrintCase{"Zpl", {"--family", "zpl", "font", "test", "E_ARIAL.TTF", "Hi"},
                      "^XA\r\n^A@N,50,50,E_ARIAL.TTF\r\n^FO100,100\r\n^FDHi^FS\r\n^XZ\r\n"},
        TestPrintCase{"M11", {"--family", "zpl", "--model", "M11", "font", "test", "ARIAL.TTF", "Hi"},
                      "^XA\r\n^CI28\r\n^FO50,50\r\n^A@N,40,40,E:ARIAL.TTF\r\n^FDHi^FS\r\n^XZ\r\n"},
        TestPrintCase{"Latin1", {"--family", "tspl", "font", "test", "A.TTF", "\xC3\xA9", "--width", "40"},
                      "SIZE 40 mm,30 mm\r\nCLS\r\nTEXT 10,10,\"A.TTF\",0,48,48,\"\xE9\"\r\nPRINT 1,1\r\n"},
        TestPrintCase{"Utf8", {"--family", "tspl", "font", "test", "A.TTF", "\xC3\xA9", "--width", "40", "--utf8"},
                      "SIZE 40 mm,30 mm\r\nCLS\r\nTEXT 10,10,\"A.TTF\",0,48,48,\"\xC3\xA9\"\r\nPRINT 1,1\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliDownload, UserFontIsPaddedWithFfAndItsSizeLimitHolds) {
  StartEmulator("M02");
  const std::string font = Patterned(1500);
  CliRun run = Run({"--port", Port(), "userfont", "download", WriteFile("u.bin", font), "--encoding", "BIG5"});
  ASSERT_EQ(run.code, cli::kExitOk) << run.err;
  EXPECT_EQ(DoCommands("userfont_download"), (std::vector<std::vector<std::string>>{{"big5"}}));
  EXPECT_EQ(PacketsReceived(), (std::vector<std::string>{HexOf(Packet(0, font.substr(0, 1024), '\xFF')),
                                                         HexOf(Packet(1, font.substr(1024), '\xFF'))}));
  EXPECT_EQ(emulator_->WithEngine([](emu::PrinterEngine& e) { return e.UserFonts(); }).at("big5"), font);

  emulator_->ClearJournal();
  run = Run({"--port", Port(), "userfont", "download", WriteFile("big.bin", std::string(3133441, 'x')),
             "--encoding", "GBK"});
  EXPECT_EQ(run.code, cli::kExitFileRefused);
  EXPECT_TRUE(EntriesOf("connect").empty());
  EXPECT_EQ(Run({"--port", Port(), "userfont", "download", WriteFile("u.bin", font), "--encoding", "UTF8"}).code,
            cli::kExitUsage);
}

TEST_F(CliDownload, ImageDownloadSendsThePrinterBitmap) {
  StartEmulator("M02");
  const CliRun run = Run({"--port", Port(), "image", "download", WriteFile("dots.bmp", BlackBmp(9, 3))});
  ASSERT_EQ(run.code, cli::kExitOk) << run.err;
  EXPECT_EQ(DoCommands("download"), (std::vector<std::vector<std::string>>{{"bitmaps", "E_dots.GRF"}}));
  // B = 2, H8 = 1: header 02 00 01 00, three rows FF 80, five rows 00 00.
  const std::string payload = std::string("\x02\x00\x01\x00", 4) + "\xFF\x80\xFF\x80\xFF\x80" + std::string(10, '\0');
  EXPECT_EQ(PacketsReceived(), std::vector<std::string>{HexOf(Packet(0, payload, '\0'))});
  EXPECT_EQ(Files().at("E_dots.GRF"), payload);
}

// A font, a picture and a user font reach a printer of every command family over the network:
// the handshake, its "OK", the packets and their acknowledgements on the one connection the
// printer has (ESC and CPCL printers used to hear the handshake on one connection and be read on
// another, and every download ended "did not accept").
class CliDownloadEveryFamily : public CliDownload, public ::testing::WithParamInterface<const char*> {};

TEST_P(CliDownloadEveryFamily, FontPictureAndUserFontAreStored) {
  StartEmulator(GetParam());
  const std::string font = Patterned(1500);
  CliRun run = Run({"--port", Port(), "font", "download", WriteFile("ARIAL.TTF", font)});
  ASSERT_EQ(run.code, cli::kExitOk) << run.err;
  EXPECT_EQ(Files().at("E_ARIAL.TTF"), font);
  run = Run({"--port", Port(), "image", "download", WriteFile("dots.bmp", BlackBmp(9, 3))});
  ASSERT_EQ(run.code, cli::kExitOk) << run.err;
  EXPECT_EQ(Files().count("E_dots.GRF"), 1u);
  run = Run({"--port", Port(), "userfont", "download", WriteFile("u.bin", font), "--encoding", "GBK"});
  ASSERT_EQ(run.code, cli::kExitOk) << run.err;
  EXPECT_EQ(emulator_->WithEngine([](emu::PrinterEngine& e) { return e.UserFonts(); }).at("gbk"), font);
  EXPECT_TRUE(AllConnectionsClosed());
}

// M02 speaks TSPL, M07 ESC, M14 CPCL, M09 ZPL.
INSTANTIATE_TEST_SUITE_P(Families, CliDownloadEveryFamily, ::testing::Values("M02", "M07", "M14", "M09"),
                         [](const auto& info) { return std::string(info.param); });

TEST_F(CliDownload, PicturesThePrinterCannotTakeAreRefused) {
  StartEmulator("M02");  // dpi 203: at most 864 dots wide
  CliRun run = Run({"--port", Port(), "image", "download", WriteFile("wide.bmp", BlackBmp(865, 1))});
  EXPECT_EQ(run.code, cli::kExitFileRefused) << run.err;
  EXPECT_FALSE(EntriesOf("getval").empty()) << "the dpi decides";
  EXPECT_TRUE(DoCommands("download").empty());

  emulator_->ClearJournal();
  run = Run({"--port", Port(), "image", "download", WriteFile("PHOTO.BMP", BlackBmp(9, 3))});
  EXPECT_EQ(run.code, cli::kExitFileRefused) << "the extension is compared exactly";
  EXPECT_TRUE(EntriesOf("connect").empty());
}

TEST_F(CliDownload, PreviewNeedsNoPrinterAndWritesTheConvertedPicture) {
  const std::string out = folder_->Drive() + "preview.png";
  const CliRun run = Run({"--port", "NET,127.0.0.1:1", "image", "preview", WriteFile("dots.bmp", BlackBmp(3, 2)),
                          "--out", out, "--scale", "2.5"});
  ASSERT_EQ(run.code, cli::kExitOk) << run.err;
  EXPECT_EQ(run.out, "8 x 5 dots\n");  // round(7.5) = 8, round(5.0) = 5
  EXPECT_EQ(TempProgramFolder::Read(out).substr(1, 3), "PNG");
  EXPECT_EQ(Run({"image", "preview", WriteFile("dots.bmp", BlackBmp(3, 2)), "--out", folder_->Drive() + "p.gif"}).code,
            cli::kExitUsage);
}

// A box value the window would correct on leaving it is corrected here too, and said.
TEST_F(CliDownload, FontTestSaysWhenItCorrectsASize) {
  StartEmulator("M02");
  const CliRun run = Run({"--port", Port(), "--family", "tspl", "font", "test", "A.TTF", "Hi",
                          "--width", "0", "--height", "250"});
  ASSERT_EQ(run.code, cli::kExitOk) << run.err;
  EXPECT_NE(run.err.find("note: --width 0 taken as 10 mm"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("note: --height 250 taken as 210 mm"), std::string::npos) << run.err;
}

// A preview the disk cannot take (the out file is /dev/full) is a failure with nothing claimed.
TEST_F(CliDownload, PreviewOnAFullDiskFails) {
  for (const char* name : {"full.png", "full.bmp"}) {
    const std::string out = folder_->Drive() + name;
    std::filesystem::create_symlink("/dev/full", out);
    const CliRun run = Run({"image", "preview", WriteFile("dots.bmp", BlackBmp(3, 2)), "--out", out});
    EXPECT_EQ(run.code, cli::kExitFailed) << name;
    EXPECT_EQ(run.out, "") << name;
    EXPECT_NE(run.err.find("could not write"), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace tarq::test
