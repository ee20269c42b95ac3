// Fault injection: each fault kind, by command kind or for the next N commands, and the rule text.
#include "EmulatorTestSupport.h"

#include <chrono>

using namespace emutest;
using tarq::emu::FaultKind;
using tarq::emu::ParseFault;

namespace {

// Parses the rule and starts an emulator of the given model with it. If the rule does not parse,
// the failure is reported, but the emulator still starts without the rule, so the later
// expectations fail without dereferencing an empty optional.
std::unique_ptr<tarq::emu::Emulator> StartWithFault(const std::string& rule, const std::string& model = "M02") {
  auto parsed = ParseFault(rule);
  EXPECT_TRUE(parsed) << rule;
  tarq::emu::EmulatorOptions options;
  options.model = model;
  if (parsed) options.faults.push_back(*parsed);
  return StartEmulator(options);
}

// The rule "no-reply@protocol-query*1" matches only protocol queries (1B 1B 08), at most once. The
// version command before it is answered in full, the first query gets nothing, and the second gets
// its status byte. The journal entry of the spoilt command names the rule and has an empty reply.
TEST(Faults, NoReplyForOneCommandKindThenNormal) {
  auto emu = StartWithFault("no-reply@protocol-query*1");
  RawClient client(emu->Port());
  EXPECT_EQ(client.Exchange("ZZZGETVERSION\r\n", 3), Hex("01 03 00")) << "other kinds are not touched";
  // The third argument, 300, bounds the wait wherever silence is the expected answer.
  EXPECT_EQ(client.Exchange(Hex("1b 1b 08"), 1, 300), "");
  EXPECT_EQ(client.Exchange(Hex("1b 1b 08"), 1), std::string(1, '\x01')) << "the rule was used up";
  auto entry = emu->WaitForCommand("protocol-query");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->fault, "no-reply@protocol-query*1");
  EXPECT_EQ(entry->reply, "");
}

// Without an "@" target, the count applies to whatever commands come next: the version command and
// the query are both silenced, and the third command is answered.
TEST(Faults, NextNCommandsWhateverTheirKind) {
  auto emu = StartWithFault("no-reply*2");
  RawClient client(emu->Port());
  EXPECT_EQ(client.Exchange("ZZZGETVERSION\r\n", 3, 300), "");
  EXPECT_EQ(client.Exchange(Hex("1b 1b 08"), 1, 300), "");
  EXPECT_EQ(client.Exchange(Hex("1b 1b 08"), 1), std::string(1, '\x01'));
}

// A target of "getval:ppl" matches the key as well as the command, so getval "dpi" still answers
// "203". With no "*N", the rule never wears out.
TEST(Faults, KeyedRuleSpoilsOnlyThatKey) {
  auto emu = StartWithFault("no-reply@getval:ppl");
  RawClient client(emu->Port());
  EXPECT_EQ(client.Exchange(Kv("getval \"ppl\""), 3, 300), "");
  EXPECT_EQ(client.Exchange(Kv("getval \"dpi\""), 3), "203");
  EXPECT_EQ(client.Exchange(Kv("getval \"ppl\""), 3, 300), "") << "no count: every time";
}

// The clock starts before the send, so the 600 ms bound covers the whole round trip. The 250 ms
// read shows that no early part of the reply leaks out.
TEST(Faults, LateReplyComesAfterTheDelay) {
  auto emu = StartWithFault("late=600@version");
  RawClient client(emu->Port());
  auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(client.Send("ZZZGETVERSION\r\n"));
  EXPECT_EQ(client.ReadExactly(3, 250), "") << "nothing within the first 250 ms";
  EXPECT_EQ(client.ReadExactly(3, 3000), Hex("01 03 00"));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(600));
}

TEST(Faults, ShortReplyKeepsHalfOrTheGivenCount) {
  auto emu = StartWithFault("short@block-read*1");
  RawClient client(emu->Port());
  // "short" without a value keeps half the reply: a 256-byte block read comes back as 128 bytes.
  std::string cut = client.Exchange("ZZZCR\n", 256, 500);
  EXPECT_EQ(cut.size(), 128u);
  // A rule added to a running emulator takes effect for the next command. "short=1" keeps one byte
  // of the "tsc" answer.
  emu->AddFault(*ParseFault("short=1@getval"));
  EXPECT_EQ(client.Exchange(Kv("getval \"ppl\""), 3, 300), "t");
}

// The last two bytes of a 256-byte block are the little-endian 16-bit sum of bytes 0 to 253.
// Because the rule is "*1", only the first block is spoilt, and the second one serves as the
// reference.
TEST(Faults, BadChecksumSpoilsTheBlockSum) {
  auto emu = StartWithFault("bad-checksum@block-read*1");
  RawClient client(emu->Port());
  std::string bad = client.Exchange("ZZZCR\n", 256);
  std::string good = client.Exchange("ZZZCR\n", 256);
  ASSERT_EQ(bad.size(), 256u);
  EXPECT_EQ(bad.substr(0, 254), good.substr(0, 254)) << "only the checksum differs";
  unsigned sum = SumOf(bad, 0, 254);
  EXPECT_NE(Byte(bad, 254) | (Byte(bad, 255) << 8), sum);
  EXPECT_EQ(Byte(good, 254) | (Byte(good, 255) << 8), sum);
}

TEST(Faults, BadChecksumSpoilsTheAcknowledgementSum) {
  auto emu = StartWithFault("bad-checksum@download-packet");
  RawClient client(emu->Port());
  ASSERT_EQ(client.Exchange(Kv("do \"download\" \"fonts\" \"E_a.TTF\""), 2), "OK");
  // The layout is: the magic dd cc bb aa, four index bytes, a length of 3, "ABC", zero padding up
  // to 1024 data bytes, then the 16-bit little-endian sum of all earlier bytes: 782 + 3 + 198 =
  // 983 = 0x03D7.
  std::string packet = Hex("dd cc bb aa 00 00 00 00 03 00 41 42 43") + std::string(1021, '\0') + Hex("d7 03");
  std::string ack = client.Exchange(packet, 12);
  ASSERT_EQ(ack.size(), 12u);
  EXPECT_EQ(ack.substr(0, 10), Hex("dd cc bb aa 00 00 00 00 00 00")) << "status still 0";
  // A good acknowledgement's only nonzero bytes are the magic, so its sum is 0xdd + 0xcc + 0xbb +
  // 0xaa = 782 = 0x030E.
  EXPECT_NE(ack.substr(10), Hex("0e 03"));
}

TEST(Faults, RefusalSetsTheStatusAndKeepsTheChecksumRight) {
  auto emu = StartWithFault("refuse=1@download-packet*1");
  RawClient client(emu->Port());
  ASSERT_EQ(client.Exchange(Kv("do \"download\" \"fonts\" \"E_a.TTF\""), 2), "OK");
  std::string packet = Hex("dd cc bb aa 00 00 00 00 03 00 41 42 43") + std::string(1021, '\0') + Hex("d7 03");
  // Status 01 00 with the checksum of the spoilt acknowledgement: 0x030E + 1.
  EXPECT_EQ(client.Exchange(packet, 12), Hex("dd cc bb aa 00 00 00 00 01 00 0f 03"));
}

TEST(Faults, BadEchoSpoilsTheAcknowledgedIndexAndKeepsTheChecksumRight) {
  auto emu = StartWithFault("bad-echo@download-packet*1");
  RawClient client(emu->Port());
  ASSERT_EQ(client.Exchange(Kv("do \"download\" \"fonts\" \"E_a.TTF\""), 2), "OK");
  std::string packet = Hex("dd cc bb aa 00 00 00 00 03 00 41 42 43") + std::string(1021, '\0') + Hex("d7 03");
  // Index byte 00 answered as 01, status 0, checksum of the spoilt acknowledgement 0x030E + 1.
  EXPECT_EQ(client.Exchange(packet, 12), Hex("dd cc bb aa 01 00 00 00 00 00 0f 03"));
}

// A refusal has a different form for each kind of answer: a do command's "OK" becomes "NG"; the
// version command's three bytes become the single status byte 09; and the package header after do
// "dfu" is answered with 04. The header has "MAIN" at offset 12.
TEST(Faults, RefusalTurnsOkIntoNgAndOtherAnswersIntoTheStatusByte) {
  auto emu = StartWithFault("refuse@do:download*1");
  RawClient client(emu->Port());
  EXPECT_EQ(client.Exchange(Kv("do \"download\" \"fonts\" \"E_a.TTF\""), 2), "NG");
  emu->AddFault(*ParseFault("refuse=9@version*1"));
  EXPECT_EQ(client.Exchange("ZZZGETVERSION\r\n", 3, 300), std::string(1, '\x09'));
  emu->AddFault(*ParseFault("refuse=4@package-header*1"));
  ASSERT_TRUE(client.Send(Kv("do \"dfu\"")));
  std::string header(76, '\0');
  header.replace(12, 4, "MAIN");
  EXPECT_EQ(client.Exchange(header, 1), std::string(1, '\x04'));
}

// "#2" lets the first two matching queries through, and the version command in between is not
// counted. Only the third query is silenced, and "*1" then retires the rule.
TEST(Faults, SkipLetsTheFirstMatchingCommandsThrough) {
  auto emu = StartWithFault("no-reply@protocol-query#2*1");
  RawClient client(emu->Port());
  EXPECT_EQ(client.Exchange(Hex("1b 1b 08"), 1), std::string(1, '\x01'));
  EXPECT_EQ(client.Exchange("ZZZGETVERSION\r\n", 3), Hex("01 03 00")) << "other kinds do not count";
  EXPECT_EQ(client.Exchange(Hex("1b 1b 08"), 1), std::string(1, '\x01'));
  EXPECT_EQ(client.Exchange(Hex("1b 1b 08"), 1, 300), "") << "the third one is spoilt";
  EXPECT_EQ(client.Exchange(Hex("1b 1b 08"), 1), std::string(1, '\x01')) << "and the rule is used up";
}

// The first client is scoped so that it is closed before the second connects. The second
// connection gets the full "tsc", and the journal entry of the getval "ppl" command names the rule
// that was applied.
TEST(Faults, DropClosesTheConnectionAndTheNextOneIsServed) {
  auto emu = StartWithFault("drop@getval*1");
  {
    RawClient client(emu->Port());
    EXPECT_EQ(client.Exchange(Hex("1b 1b 08"), 1), std::string(1, '\x01'));
    EXPECT_EQ(client.Exchange(Kv("getval \"ppl\""), 3, 1000), "");
    EXPECT_TRUE(client.PeerClosed());
  }
  RawClient again(emu->Port());
  EXPECT_EQ(again.Exchange(Kv("getval \"ppl\""), 3), "tsc");
  auto entry = emu->WaitForCommand("getval", "ppl");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->fault, "drop@getval*1");
}

// A rule text, and whether ParseFault must accept it.
struct RuleText {
  const char* text;
  bool valid;
};

class FaultRuleTextTest : public ::testing::TestWithParam<RuleText> {};

TEST_P(FaultRuleTextTest, ParsesOnlyWellFormedRules) {
  auto rule = ParseFault(GetParam().text);
  EXPECT_EQ(rule.has_value(), GetParam().valid) << GetParam().text;
  if (rule) {
    // Round-tripping requires every valid text in the list to already be in the form that
    // FaultText prints.
    EXPECT_EQ(tarq::emu::FaultText(*rule), GetParam().text) << "the text form round-trips";
  }
}

// The rejected texts cover: a value on bad-echo or drop, a skip or count of zero, a refuse status
// above 255, a negative or non-numeric late value, an unknown kind, and an empty target. The index
// prefix keeps test names unique, and NameOf turns "=", "@", "*" and "#" into "_".
INSTANTIATE_TEST_SUITE_P(Texts, FaultRuleTextTest,
                         ::testing::Values(RuleText{"no-reply", true}, RuleText{"late=300@getval*2", true},
                                           RuleText{"refuse=1@download-packet*1", true},
                                           RuleText{"short=5@block-read", true}, RuleText{"drop*1", true},
                                           RuleText{"bad-checksum@do:download", true},
                                           RuleText{"bad-echo@download-packet*1", true}, RuleText{"bad-echo=2", false},
                                           RuleText{"drop@download-packet#2*1", true}, RuleText{"drop#0", false},
                                           RuleText{"refuse=256", false}, RuleText{"late=-1", false},
                                           RuleText{"drop=3", false}, RuleText{"no-reply*0", false},
                                           RuleText{"explode", false}, RuleText{"late@", false},
                                           RuleText{"late=abc", false}),
                         [](const auto& info) { return std::to_string(info.index) + "_" + NameOf(info.param.text); });

}  // namespace
