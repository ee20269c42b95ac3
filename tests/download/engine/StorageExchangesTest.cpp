// The storage exchanges against the printer emulator over TCP: free space, the stored lists,
// delete with its wait for "OK", print, and the timer-driven user-font transfer packet by packet.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "device/mdlCommands.h"
#include "download/DownloadPacket.h"
#include "DownloadFixture.h"

namespace tarq::test {
namespace {

// Uses DownloadFixture unchanged; each test starts the emulator with a model and, where needed, a
// fault.
class Storage : public DownloadFixture {};

TEST_F(Storage, FreeSpaceReadsUsedAndRemainingOfTheMemory) {
  StartEmulator("M02");  // flash 4 MiB, RAM 512 KiB, E_logo.GRF (1024 bytes)
  PrinterSession session;
  ASSERT_TRUE(session.IsOpen());
  // The result keeps both raw replies as well as the parsed remaining byte count.
  const auto flash = QueryFreeSpace(StorageMemory::Flash);
  ASSERT_TRUE(flash);
  EXPECT_EQ(flash->usedReply, "1024");
  EXPECT_EQ(flash->remainingReply, "4193280");
  EXPECT_EQ(flash->remainingBytes, 4193280);
  const auto ram = QueryFreeSpace(StorageMemory::Ram);
  ASSERT_TRUE(ram);
  EXPECT_EQ(ram->remainingBytes, 512 * 1024);
  // Each QueryFreeSpace sends two getval keys, used then remaining; the RAM query uses the "_ram"
  // variants. The journal therefore shows four keys in this order.
  std::vector<std::string> keys;
  for (const auto& entry : EntriesOf("getval")) keys.push_back(entry.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"use_capacity", "remain_capacity", "use_capacity_ram",
                                            "remain_capacity_ram"}));
}

TEST_F(Storage, FreeSpaceIsUnknownWhenAReplyIsEmpty) {
  // Silencing only the remaining-capacity key is enough to make the whole flash query yield no
  // value.
  StartEmulator("M02", "no-reply@getval:remain_capacity");
  PrinterSession session;
  EXPECT_FALSE(QueryFreeSpace(StorageMemory::Flash));
}

TEST_F(Storage, ListsDeleteAndPrintSendTheirCommands) {
  StartEmulator("Zephal M250");  // bitmaps E_logo.GRF, R_tmp.GRF
  PrinterSession session;
  const auto list = ReadStoredList(kKindBitmaps);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[1].StoredName(), "R_tmp.GRF");
  // The fonts list reply is empty, and an empty reply yields no value rather than an empty list.
  EXPECT_FALSE(ReadStoredList(kKindFonts)) << "an empty reply leaves the list as it was";

  DeleteStored(kKindBitmaps, (*list)[1].StoredName());
  EXPECT_EQ(PrintStoredPicture("logo.GRF"), 0);
  // Waiting for the print command to reach the emulator before reading the journal keeps the count
  // from racing the socket.
  ASSERT_TRUE(emulator_->WaitForCommand("do", "print"));
  const auto dos = EntriesOf("do");
  ASSERT_EQ(dos.size(), 2u);
  EXPECT_EQ(dos[0].key, "delete");
  EXPECT_EQ(dos[0].values, (std::vector<std::string>{"bitmaps", "R_tmp.GRF"}));
  EXPECT_EQ(dos[1].key, "print");
  EXPECT_EQ(dos[1].values, (std::vector<std::string>{"bitmaps", "logo.GRF"}));
  // The exact bytes of the print command, compared in hex: prefix, "V1 do", the three quoted
  // arguments and CR LF.
  EXPECT_EQ(dos[1].hex, HexOf(std::string("\x1B\x1C& V1 do \"print\" \"bitmaps\" \"logo.GRF\"\r\n")));
  // The emulator's own store confirms the delete removed the RAM file and left the flash one.
  auto files = emulator_->WithEngine([](emu::PrinterEngine& e) { return e.Files(); });
  EXPECT_EQ(files.count("R_tmp.GRF"), 0u);
  EXPECT_EQ(files.count("E_logo.GRF"), 1u);
}

TEST_F(Storage, WaitForOkTakesTheOkAndGivesUpAfterElevenRounds) {
  StartEmulator("Zephal M250");
  PrinterSession session;
  // Deleting a file that exists is answered "OK", so the first WaitForOk succeeds.
  ASSERT_EQ(session.Request(BuildDoArgs(QuoteKey("delete"), QuoteKey("bitmaps"), "E_logo.GRF")), 0);
  EXPECT_TRUE(WaitForOk());
  // An unknown file is answered "NG": every round reads, none is "OK".
  ASSERT_EQ(session.Request(BuildDoArgs(QuoteKey("delete"), QuoteKey("bitmaps"), "E_none.GRF")), 0);
  {
    // Waits recorded so far are cleared under the lock, so only the failing wait is counted.
    std::lock_guard lock(waitMutex_);
    waits_.clear();
  }
  EXPECT_FALSE(WaitForOk());
  const auto waits = Waits();
  // Each of the 11 rounds records a 50 ms pause and a 50 ms reply read, which gives 22 entries of
  // 50.
  EXPECT_EQ(std::count(waits.begin(), waits.end(), 50), 22) << "11 pauses and 11 reply reads";
  EXPECT_TRUE(EntriesOf("getval").empty()) << "the reads send nothing";
}

TEST_F(Storage, TimerDrivenUserFontPadsWithFfAndStoresTheFileExactly) {
  StartEmulator("M02");
  std::string file(1500, '\0');
  // i % 200 gives a byte pattern distinct from the one used in the packet tests.
  for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<char>(i % 200);
  PrinterSession session;
  ASSERT_TRUE(StartUserFontHandshake("GBK"));
  TransferState state(file);
  // 1500 bytes split into a full 1024-byte packet and a 476-byte one.
  ASSERT_EQ(state.PacketCount(), 2);
  // Each SendNextPacket call sends exactly one packet and waits for its acknowledgement.
  EXPECT_EQ(SendNextPacket(state, kPaddingTimerDriven, UserFontPacing()), PacketOutcome::Accepted);
  EXPECT_EQ(SendNextPacket(state, kPaddingTimerDriven, UserFontPacing()), PacketOutcome::Accepted);
  EXPECT_EQ(state.sent, 2);

  const auto start = EntriesOf("do");
  ASSERT_EQ(start.size(), 1u);
  EXPECT_EQ(start[0].key, "userfont_download");
  // The encoding name is sent lowercased: "GBK" becomes "gbk".
  EXPECT_EQ(start[0].values, std::vector<std::string>{"gbk"});
  const auto packets = PacketsReceived();
  ASSERT_EQ(packets.size(), 2u);
  // Second packet: index 1, 476 bytes, then 548 bytes of FF.
  EXPECT_EQ(packets[1].substr(8, 12), "01000000dc01");
  // The journal holds hex text, so byte offsets double: byte 486 starts at character 972, and the
  // 548 FF bytes are 1096 'f' characters.
  EXPECT_EQ(packets[1].substr(2 * 486, 2 * 548), std::string(2 * 548, 'f'));
  auto fonts = emulator_->WithEngine([](emu::PrinterEngine& e) { return e.UserFonts(); });
  // The emulator reassembles exactly the 1500 file bytes; the FF padding is not stored.
  EXPECT_EQ(fonts.at("gbk"), file);
  // 1000 ms after the first packet, 30 ms after the next.
  const auto waits = Waits();
  EXPECT_NE(std::find(waits.begin(), waits.end(), 1000), waits.end());
  EXPECT_NE(std::find(waits.begin(), waits.end(), 30), waits.end());
}

TEST_F(Storage, TimerDrivenFailureSetsTheCancelFlagAndNamesItsText) {
  // The first packet's acknowledgement carries status 1, which the transfer treats as an I/O
  // error.
  StartEmulator("M02", "refuse=1@download-packet*1");
  PrinterSession session;
  ASSERT_TRUE(StartUserFontHandshake("big5"));
  TransferState state(std::string(100, 'a'));
  const PacketOutcome outcome = SendNextPacket(state, kPaddingTimerDriven, UserFontPacing());
  EXPECT_EQ(outcome, PacketOutcome::IoError);
  EXPECT_TRUE(state.cancel);
  // A refused packet does not count as sent.
  EXPECT_EQ(state.sent, 0);
  // PacketFailure pairs the outcome with the caller's error-text key; a checksum error uses its
  // own text whatever the key.
  const auto failure = PacketFailure(outcome, "FormDownloadFont_ErrIO");
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->captionKey, "_MSG_Title_Error");
  EXPECT_EQ(failure->text, "User font I/O error");
  // Once cancel is set, the next call returns Cancelled without touching the port.
  EXPECT_EQ(SendNextPacket(state, kPaddingTimerDriven, UserFontPacing()), PacketOutcome::Cancelled);
  EXPECT_EQ(PacketsReceived().size(), 1u) << "nothing is sent once the flag is set";
  EXPECT_EQ(PacketFailure(PacketOutcome::ChecksumError, "FormGDL_ErrIO")->text, "Checksum error");
  EXPECT_FALSE(PacketFailure(PacketOutcome::Cancelled, "FormGDL_ErrIO"));
}

TEST_F(Storage, UserFontHandshakeRefusedByTheNgAnswer) {
  StartEmulator("M02");
  PrinterSession session;
  // The emulator answers "NG" for KOI8, so the handshake fails, while ASCII is accepted.
  EXPECT_FALSE(StartUserFontHandshake("KOI8"));
  EXPECT_TRUE(StartUserFontHandshake("ASCII"));
}

}  // namespace
}  // namespace tarq::test
