// Bad input never wedges the printer: garbage, truncated and oversized commands, abrupt
// disconnects. The journal records what was skipped, and the next command is answered.
#include "EmulatorTestSupport.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <cstdio>
#include <fstream>
#include <random>

using namespace emutest;
using tarq::emu::JournalEntry;

namespace {

std::unique_ptr<tarq::emu::Emulator> StartQuick() {
  tarq::emu::EmulatorOptions options;
  options.timing.truncateAfterMs = 150;
  return StartEmulator(options);
}

std::vector<JournalEntry> Skipped(const tarq::emu::Emulator& emu) {
  std::vector<JournalEntry> out;
  for (const auto& e : emu.JournalEntries())
    if (e.kind == "skipped") out.push_back(e);
  return out;
}

TEST(Robustness, GarbageBeforeACommandIsSkippedAndRecorded) {
  auto emu = StartQuick();
  RawClient client(emu->Port());
  EXPECT_EQ(client.Exchange(Hex("00 ff 07 80 fe") + Hex("1b 1b 08"), 1), std::string(1, '\x01'));
  auto skipped = Skipped(*emu);
  ASSERT_EQ(skipped.size(), 1u);
  EXPECT_EQ(skipped[0].hex, "00ff0780fe");
  EXPECT_EQ(skipped[0].note, "unrecognised bytes");
}

TEST(Robustness, UnknownKeywordVerbIsSkippedAndTheNextCommandAnswered) {
  auto emu = StartQuick();
  RawClient client(emu->Port());
  ASSERT_TRUE(client.Send(Kv("explode \"now\"")));
  EXPECT_EQ(client.Exchange(Kv("getval \"ppl\""), 3), "tsc");
  auto skipped = Skipped(*emu);
  ASSERT_FALSE(skipped.empty());
  EXPECT_EQ(skipped[0].hex, "1b1c2620563120");
  EXPECT_EQ(skipped[0].note, "unknown keyword verb");
}

TEST(Robustness, UnclosedQuoteIsAMalformedCommand) {
  auto emu = StartQuick();
  RawClient client(emu->Port());
  ASSERT_TRUE(client.Send(Kv("getval \"ppl")));
  EXPECT_EQ(client.Exchange(Kv("getval \"dpi\""), 3), "203");
  auto skipped = Skipped(*emu);
  ASSERT_EQ(skipped.size(), 1u);
  EXPECT_EQ(skipped[0].note, "malformed keyword command");
}

TEST(Robustness, TruncatedBlockWriteIsGivenUpAfterSilence) {
  auto emu = StartQuick();
  RawClient client(emu->Port());
  std::string before = client.Exchange("ZZZCR\n", 256);
  ASSERT_TRUE(client.Send("ZZZCW " + std::string(100, '\x01')));  // 156 bytes short
  ASSERT_TRUE(emu->WaitForCommand("skipped", "", 2000));
  EXPECT_EQ(client.Exchange(Hex("1b 1b 08"), 1), std::string(1, '\x01'));
  EXPECT_EQ(client.Exchange("ZZZCR\n", 256), before) << "the partial block changed nothing";
  auto skipped = Skipped(*emu);
  ASSERT_EQ(skipped.size(), 1u);
  EXPECT_EQ(skipped[0].note, "truncated command");
  EXPECT_EQ(skipped[0].hex.size(), 2u * 106);
}

TEST(Robustness, OversizedKeywordLineIsSkipped) {
  auto emu = StartQuick();
  RawClient client(emu->Port());
  ASSERT_TRUE(client.Send(kPrefix + "getval \"" + std::string(5000, 'a')));
  ASSERT_TRUE(emu->WaitForCommand("skipped", "", 2000));
  EXPECT_EQ(client.Exchange(Kv("getval \"ppl\""), 3), "tsc");
  bool oversized = false;
  for (const auto& e : Skipped(*emu)) oversized = oversized || e.note == "oversized keyword command";
  EXPECT_TRUE(oversized);
}

TEST(Robustness, DisconnectInsideAPacketLeavesThePrinterServing) {
  auto emu = StartQuick();
  {
    RawClient client(emu->Port());
    ASSERT_EQ(client.Exchange(Kv("do \"download\" \"fonts\" \"E_a.TTF\""), 2), "OK");
    ASSERT_TRUE(client.Send(Hex("dd cc bb aa 00 00 00 00") + std::string(300, 'z')));
  }
  ASSERT_TRUE(emu->WaitForCommand("disconnect", "", 2000));
  RawClient next(emu->Port());
  EXPECT_EQ(next.Exchange(Hex("1b 1b 08"), 1), std::string(1, '\x01'));
  auto skipped = Skipped(*emu);
  ASSERT_EQ(skipped.size(), 1u);
  EXPECT_EQ(skipped[0].note, "connection closed inside a command");
  EXPECT_EQ(skipped[0].hex.size(), 2u * 308);
  // The session ended with the connection: a packet now is refused.
  std::string packet = Hex("dd cc bb aa 00 00 00 00 03 00 41 42 43") + std::string(1021, '\0') + Hex("d7 03");
  std::string ack = next.Exchange(packet, 12);
  ASSERT_EQ(ack.size(), 12u);
  EXPECT_NE(Byte(ack, 8), 0u);
}

TEST(Robustness, RandomBytesNeverWedgeThePrinter) {
  auto emu = StartQuick();
  RawClient client(emu->Port());
  std::mt19937 random(20261213);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int round = 0; round < 20; ++round) {
    std::string junk;
    for (int i = 0; i < 2000; ++i) junk.push_back(static_cast<char>(byte(random)));
    ASSERT_TRUE(client.Send(junk));
  }
  // Every junk byte consumed (each entry's hex holds the bytes it took), then whatever the junk
  // happened to ask for is read away. A fixed quiet period alone is not enough on a busy machine.
  ASSERT_TRUE(emu->WaitForJournal(
      [&](const std::vector<JournalEntry>& entries) {
        size_t consumed = 0;
        for (const auto& e : entries) consumed += e.hex.size() / 2;
        return consumed == 20u * 2000u;
      },
      20000));
  client.ReadQuiet(300);
  EXPECT_EQ(client.Exchange(Hex("1b 1b 08"), 1), std::string(1, '\x01'));
  EXPECT_FALSE(Skipped(*emu).empty());
}

TEST(Robustness, SecondConnectionWaitsUntilTheFirstCloses) {
  auto emu = StartQuick();
  auto first = std::make_unique<RawClient>(emu->Port());
  ASSERT_EQ(first->Exchange(Hex("1b 1b 08"), 1), std::string(1, '\x01'));
  RawClient second(emu->Port());
  ASSERT_TRUE(second.Send("ZZZGETVERSION\r\n"));
  EXPECT_EQ(second.ReadExactly(3, 400), "") << "one connection at a time";
  first.reset();
  EXPECT_EQ(second.ReadExactly(3, 3000), Hex("01 03 00"));
}

TEST(Robustness, ListensOnlyOnTheAddressGiven) {
  auto emu = StartQuick();  // 127.0.0.1
  RawClient elsewhere(emu->Port(), 0x7F000002);  // 127.0.0.2, also this machine
  EXPECT_FALSE(elsewhere.Connected());
  RawClient here(emu->Port());
  EXPECT_TRUE(here.Connected());
}

TEST(Robustness, StopReturnsPromptlyWhileAReplyIsHeldBack) {
  auto emu = StartQuick();
  emu->AddFault(*tarq::emu::ParseFault("late=20000@version"));
  RawClient client(emu->Port());
  ASSERT_TRUE(client.Send("ZZZGETVERSION\r\n"));
  ASSERT_TRUE(emu->WaitForCommand("version"));
  auto start = std::chrono::steady_clock::now();
  emu->Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(client.ReadExactly(3, 200), "");
}

TEST(Robustness, TextWithoutLineEndIsKeptAsPrintText) {
  auto emu = StartQuick();
  RawClient client(emu->Port());
  ASSERT_TRUE(client.Send(Hex("1b 53") + "Hello printer"));
  auto entry = emu->WaitForCommand("print", "", 2000);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->values, std::vector<std::string>{"Hello printer"});
  EXPECT_EQ(entry->note, "text without line end");
  ASSERT_TRUE(emu->WaitForCommand("test-print-lead-in"));
}

// A connection that never sends a byte must not keep the printer from answering others.
TEST(Robustness, ASilentConnectionBlocksNobody) {
  auto emu = StartQuick();
  RawClient silent(emu->Port());
  ASSERT_TRUE(silent.Connected());
  ASSERT_TRUE(emu->WaitForCommand("connect"));
  RawClient second(emu->Port());
  EXPECT_EQ(second.Exchange("ZZZGETVERSION\r\n", 3, 5000), Hex("01 03 00"));
  RawClient third(emu->Port());
  EXPECT_EQ(third.Exchange(Hex("1b 1b 08"), 1, 5000), std::string(1, '\x01'));
}

// A connection that stopped talking hands the printer over to one that has bytes waiting; the
// first connection stays open and is served again at its next turn.
TEST(Robustness, AConnectionSilentPastTheHandoverLetsTheNextOneIn) {
  tarq::emu::EmulatorOptions options;
  options.timing.truncateAfterMs = 150;
  options.handoverMs = 200;
  auto emu = StartEmulator(options);
  RawClient first(emu->Port());
  ASSERT_EQ(first.Exchange(Hex("1b 1b 08"), 1), std::string(1, '\x01'));
  RawClient second(emu->Port());
  EXPECT_EQ(second.Exchange("ZZZGETVERSION\r\n", 3, 5000), Hex("01 03 00"));
  second.Close();
  EXPECT_EQ(first.Exchange("ZZZGETVERSION\r\n", 3, 5000), Hex("01 03 00"));
}

// A client that keeps sending a byte at a time and never completes a command is never silent
// long enough for the handover: after the stall bound it is dropped and the next one is served.
TEST(Robustness, AStalledClientIsDroppedAndTheNextOneServed) {
  tarq::emu::EmulatorOptions options;
  options.stallMs = 1500;
  auto emu = StartEmulator(options);
  RawClient trickle(emu->Port());
  ASSERT_TRUE(trickle.Connected());
  ASSERT_TRUE(emu->WaitForCommand("connect"));
  // A keyword command that never ends: no line end ever comes. Its first byte makes the trickle
  // the printer's talker before the second client is there.
  const std::string partial = kPrefix + "getval \"pp";
  ASSERT_TRUE(trickle.Send(partial.substr(0, 1)));
  std::atomic<bool> stop{false};
  std::thread sender([&] {
    for (std::size_t i = 1; !stop; i = (i + 1) % partial.size()) {
      for (int n = 0; n < 30 && !stop; ++n) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (stop || !trickle.Send(partial.substr(i, 1))) break;  // dropped
    }
  });
  RawClient second(emu->Port());
  EXPECT_EQ(second.Exchange(Kv("getval \"ppl\""), 3, 10000), "tsc");
  EXPECT_TRUE(emu->WaitForCommand("dropped", "", 10000)) << "the trickle was dropped to let it in";
  stop = true;
  sender.join();
}

// Idle connections in every slot do not lock a live client out: the one silent the longest makes
// room.
TEST(Robustness, IdleConnectionsMakeRoomForALiveOne) {
  tarq::emu::EmulatorOptions options;
  options.maxClients = 4;
  options.handoverMs = 100;
  auto emu = StartEmulator(options);
  std::vector<std::unique_ptr<RawClient>> idle;
  for (int i = 0; i < 4; ++i) {
    idle.push_back(std::make_unique<RawClient>(emu->Port()));
    ASSERT_TRUE(idle.back()->Connected());
  }
  ASSERT_TRUE(emu->WaitForJournal([](const std::vector<tarq::emu::JournalEntry>& entries) {
    return std::count_if(entries.begin(), entries.end(), [](const auto& e) { return e.kind == "connect"; }) == 4;
  }));
  // Until the idle ones have been silent past the handover time a fifth is refused; then it is
  // let in. Each try is bounded; the tries stop at the first answer.
  std::string answer;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (answer.empty() && std::chrono::steady_clock::now() < deadline) {
    RawClient live(emu->Port());
    answer = live.Exchange(Kv("getval \"ppl\""), 3, 500);
  }
  EXPECT_EQ(answer, "tsc");
  EXPECT_TRUE(emu->WaitForCommand("dropped"));
}

// A long stream of junk: memory keeps only the newest entries, the journal file gets them all.
TEST(Robustness, JunkKeepsTheJournalInMemoryBounded) {
  const std::string file = ::testing::TempDir() + "tarq-junk-journal.jsonl";
  std::remove(file.c_str());
  tarq::emu::EmulatorOptions options;
  options.timing.truncateAfterMs = 150;
  options.journalMaxEntries = 200;
  options.journalFile = file;
  auto emu = StartEmulator(options);
  RawClient client(emu->Port());
  std::string junk;
  for (int i = 0; i < 20000; ++i) junk += Hex("1b 00");  // each pair is one skipped run
  ASSERT_TRUE(client.Send(junk));
  ASSERT_EQ(client.Exchange("ZZZGETVERSION\r\n", 3, 30000), Hex("01 03 00"));
  ASSERT_TRUE(emu->WaitForCommand("version", "", 5000));
  const auto entries = emu->JournalEntries();
  EXPECT_LE(entries.size(), 200u + 200u / 4);
  EXPECT_GE(emu->DroppedJournalEntries(), 20000u - 250u);
  emu->Stop();
  std::ifstream in(file);
  size_t lines = 0;
  size_t skipped = 0;
  for (std::string line; std::getline(in, line);) {
    ++lines;
    if (line.find("\"kind\":\"skipped\"") != std::string::npos) ++skipped;
  }
  EXPECT_EQ(skipped, 20000u);
  // Every entry ever made (numbered from 1) is a line of the file.
  EXPECT_EQ(lines, emu->JournalEntries().back().seq);
  std::remove(file.c_str());
}

TEST(JournalMemory, KeepsTheNewestEntriesWithinTheCountAndByteBounds) {
  tarq::emu::Journal journal;
  journal.SetMemoryBound(10, 1u << 20);
  for (int i = 0; i < 100; ++i) {
    JournalEntry e;
    e.kind = "skipped";
    journal.Add(e);
  }
  auto entries = journal.Entries();
  EXPECT_LE(entries.size(), 12u);
  EXPECT_GE(entries.size(), 10u);
  EXPECT_EQ(entries.back().seq, 100u);
  EXPECT_EQ(journal.DroppedEntries() + entries.size(), 100u);

  journal.Clear();
  journal.SetMemoryBound(1000, 20000);
  for (int i = 0; i < 50; ++i) {
    JournalEntry e;
    e.kind = "print";
    e.hex = std::string(2000, 'a');
    journal.Add(e);
  }
  entries = journal.Entries();
  size_t bytes = 0;
  for (const auto& e : entries) bytes += tarq::emu::EntryBytes(e);
  EXPECT_LE(bytes, 20000u + tarq::emu::EntryBytes(entries.back()));
  EXPECT_EQ(entries.back().seq, 150u);  // numbering goes on after Clear
}

}  // namespace
