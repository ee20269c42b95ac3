// The console's ESC-library line: it sends exactly the bytes, keeps the port open between sends,
// reads what comes back, and repeat sending sends once per tick and ends when asked.
#include <atomic>
#include <mutex>

#include "device/PrinterSdk.h"
#include "ToolsEmulatorFixture.h"
#include "tools/ConsoleBytes.h"
#include "tools/ConsolePort.h"

namespace tarq {
namespace {

using Console = test::ToolsEmulatorFixture;

// Spells each byte as two lowercase hex digits, high nibble first, so "\r\n" becomes "0d0a".
// Received returns the journal's bytes in this form, as the "1b1b08" expectation shows.
std::string Hex(const std::string& text) {
  static const char* digits = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : text) {
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  return hex;
}

TEST_F(Console, SendsTheParsedBytesOverOneConnection) {
  Select("M02", "M02", "M02");
  ConsolePort port;
  ASSERT_EQ(port.Create(), 0);
  ASSERT_EQ(port.Open(CurrentPortString()), 0);
  // The console text is parsed into raw bytes first, and the three listed values must arrive as
  // exactly three bytes, which the journal check at the end confirms.
  EXPECT_EQ(port.Write(ParseConsoleHex("0x1B,0x1B,0x08").bytes), 0);
  EXPECT_EQ(port.Read(1).size(), 1u) << "the protocol query answers one byte";
  // Waiting for the journal entry makes sure the printer has logged the first command before the
  // second is written on the same open port.
  ASSERT_TRUE(emulator_->WaitForCommand("protocol-query"));
  EXPECT_EQ(port.Write("ZZZGETVERSION\r\n"), 0);
  EXPECT_EQ(port.ReadFull(3, 100, 2), std::string("\x01\x03\x00", 3));
  EXPECT_EQ(Received("protocol-query"), std::vector<std::string>{"1b1b08"});
  EXPECT_EQ(Received("version"), std::vector<std::string>{Hex("ZZZGETVERSION\r\n")});
}

TEST_F(Console, ReadOfASilentPrinterEndsEmpty) {
  Select("M02", "M02", "M02");
  ConsolePort port;
  ASSERT_EQ(port.Create(), 0);
  ASSERT_EQ(port.Open(CurrentPortString()), 0);
  EXPECT_EQ(port.ReadFull(256, 100, 2), "");
}

TEST_F(Console, RepeatSendingTicksUntilItsCountAndStopsWhenAsked) {
  Select("M02", "M02", "M02");
  ConsolePort port;
  ASSERT_EQ(port.Create(), 0);
  ASSERT_EQ(port.Open(CurrentPortString()), 0);

  RepeatPlan plan;
  plan.bytes = "ZZZGETVERSION\r\n";
  plan.intervalMs = 100;
  plan.readAfterSend = true;
  plan.readLength = 3;
  plan.count = 3;
  std::vector<int> ticks;
  std::vector<std::string> replies;
  std::atomic<bool> ended{false};
  RepeatSender sender;
  sender.Start(
      port, plan, [&](int n) { ticks.push_back(n); },
      [&](const std::string& reply) { replies.push_back(reply); }, [&] { ended = true; });
  // With a count of 3 the sender ends by itself, so Join returns without any stop request.
  sender.Join();
  EXPECT_TRUE(ended);
  // Ticks are numbered from 1, one per send.
  EXPECT_EQ(ticks, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(replies, std::vector<std::string>(3, std::string("\x01\x03\x00", 3)));
  EXPECT_EQ(Received("version").size(), 3u);

  // Without a count it runs until stopped; a stop in the interval sends nothing more.
  plan.count = 0;
  plan.intervalMs = 100;
  std::mutex mutex;
  int sent = 0;
  ended = false;
  // This second run uses the same port and plan, passes a null reply callback, and its tick
  // callback runs on the sender's thread, which is why a mutex guards sent.
  sender.Start(
      port, plan,
      [&](int n) {
        std::lock_guard<std::mutex> lock(mutex);
        sent = n;
      },
      nullptr, [&] { ended = true; });
  ASSERT_TRUE(emulator_->WaitForJournal([](const std::vector<emu::JournalEntry>& entries) {
    int versions = 0;
    for (const auto& entry : entries) versions += entry.kind == "version" ? 1 : 0;
    return versions >= 4;
  }));
  sender.RequestStop();
  sender.Join();
  EXPECT_TRUE(ended);
  EXPECT_FALSE(sender.Running());
  const std::size_t after = Received("version").size();
  EXPECT_GE(after, 4u);
  // The journal still holds the three sends of the first run, so the last tick number plus 3 must
  // equal every version command received. A send after the stop would make the journal one entry
  // longer.
  EXPECT_EQ(static_cast<std::size_t>(sent) + 3u, after);
}

}  // namespace
}  // namespace tarq
