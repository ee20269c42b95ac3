// Status conditions the emulator can be told to raise: the words, their bits in the 20-byte status
// reply, a condition that clears after a number of status answers, and the state file.
#include "EmulatorTestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "emulator/StatusWords.h"

using namespace emutest;
using tarq::emu::ParseStatusWords;

namespace {

// Expects exactly 20 bytes; if the emulator does not answer within the default two seconds, the
// string comes back shorter.
std::string StatusReply(RawClient& client) { return client.Exchange(Kv("getval \"printer_status\""), 20); }

// Words separated by commas OR their bits together: in byte 18, paper-out alone gives 0x10 and the
// three-word case gives 0x12, so standby contributes 0x02. A "*3" suffix sets clearAfter to 3; -1
// means the condition never clears.
TEST(StatusWords, WordsSetTheirBitsInBytes17And18) {
  struct Case {
    const char* text;
    unsigned byte17, byte18;
    int clearAfter;
  };
  for (const Case& c : {Case{"paper-out", 0x00, 0x10, -1}, Case{"cover-open", 0x20, 0x00, -1},
                        Case{"standby,paper-out,cover-open", 0x20, 0x12, -1},
                        Case{"head-hot,label-skip,calibrating*3", 0x01, 0x81, 3},
                        Case{"none", 0x00, 0x00, -1}}) {
    auto raised = ParseStatusWords(c.text);
    ASSERT_TRUE(raised) << c.text;
    EXPECT_EQ(raised->byte17, c.byte17) << c.text;
    EXPECT_EQ(raised->byte18, c.byte18) << c.text;
    EXPECT_EQ(raised->clearAfter, c.clearAfter) << c.text;
  }
}

// The refused texts are an underscore spelling, a trailing comma, an empty text, a zero count, a
// count that is not a number and a missing count; each refusal must also fill in a reason.
TEST(StatusWords, UnknownWordsAndBadCountsAreRefused) {
  for (const char* text : {"paper_out", "paper-out,", "", "paper-out*0", "paper-out*x", "paper-out*"}) {
    std::string why;
    EXPECT_FALSE(ParseStatusWords(text, &why)) << text;
    EXPECT_FALSE(why.empty()) << text;
  }
}

TEST(StatusWords, RaisedConditionClearsAfterItsStatusAnswers) {
  auto emu = StartModel("M02");
  // Raises bit 0x20 in byte 17 and 0x10 in byte 18 for two status answers, so the first two
  // replies carry them and the third does not.
  emu->WithEngine([](tarq::emu::PrinterEngine& e) { e.RaiseStatus(0x20, 0x10, 2); });
  RawClient client(emu->Port());
  std::string reply = StatusReply(client);
  ASSERT_EQ(reply.size(), 20u);
  EXPECT_EQ(Byte(reply, 17), 0x20u);
  EXPECT_EQ(Byte(reply, 18), 0x10u);
  reply = StatusReply(client);
  EXPECT_EQ(Byte(reply, 18), 0x10u) << "still out of paper on the second answer";
  reply = StatusReply(client);
  EXPECT_EQ(Byte(reply, 17), 0x00u);
  // 0x02 is the same bit the standby word sets in the cases above.
  EXPECT_EQ(Byte(reply, 18), 0x02u) << "recovered: standing by again";
}

TEST(StatusWords, StateFileKeepsARaisedCondition) {
  // The process id in the name keeps concurrent test runs from sharing one state file.
  const std::string file =
      (std::filesystem::temp_directory_path() / ("tarq-status-" + std::to_string(::getpid()))).string();
  tarq::emu::EmulatorOptions options;
  options.model = "M02";
  options.stateFile = file;
  {
    auto emu = StartEmulator(options);
    // A count of -1 means the condition stays, so the second emulator started with the same
    // options must still report it.
    emu->WithEngine([](tarq::emu::PrinterEngine& e) { e.RaiseStatus(0x20, 0x00, -1); });
    emu->Stop();
  }
  {
    auto emu = StartEmulator(options);
    RawClient client(emu->Port());
    const std::string reply = StatusReply(client);
    ASSERT_EQ(reply.size(), 20u);
    EXPECT_EQ(Byte(reply, 17), 0x20u);
    EXPECT_EQ(Byte(reply, 18), 0x00u);
    emu->Stop();
  }
  std::filesystem::remove(file);
}

#ifdef TARQ_EMULATOR_PROGRAM
// Runs the built program through the shell with an unknown word and discards stderr. WIFEXITED is
// checked first, because a program ended by a signal has no exit code to compare.
TEST(StatusWords, ProgramRefusesAnUnknownStatusWord) {
  const std::string command =
      std::string(TARQ_EMULATOR_PROGRAM) + " --listen 127.0.0.1:0 --status paper-gone 2>/dev/null";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
}
#endif

}  // namespace
