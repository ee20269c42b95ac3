// Recorded printer sessions as regression tests: tarq-cli runs the recorded command against the
// recording (tests/data/recordings, made once with tarq-cli --record against the printer
// emulator) and must send exactly the recorded bytes. And --record itself: what it writes is the
// journal of the run, secrets masked, and plays back clean.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CliFixture.h"
#include "core/TextFile.h"
#include "device/ReplayTransport.h"

namespace tarq::test {
namespace {

const std::string kRecordings = std::string(TARQ_SOURCE_DIR) + "/tests/data/recordings/";

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class CliReplayTest : public CliFixture {
 protected:
  // The port given is never reached: the recording plays the printer.
  CliRun Replay(const std::string& recording, std::vector<std::string> args) {
    args.insert(args.begin(), {"--lang", "1033", "--port", "NET,127.0.0.1:9", "--replay", recording});
    return Run(std::move(args));
  }
};

struct RecordedSession {
  const char* recording;
  std::vector<std::string> args;
  const char* printed;  // a line the command prints from the printer's replies
};

const RecordedSession kSessions[] = {
    // Parameter block form: read, and a Set (read, change, write back, read again, restart).
    {"block-form-get.log", {"--model", "M17", "params", "get"}, "StopPrint=30"},
    {"block-form-set.log", {"--model", "M17", "params", "set", "StopPrint=12"}, "StopPrint=12"},
    // Named parameters (getval / setval) and numbered keys (getkey / setkey).
    {"named-form-set.log", {"--model", "M08", "params", "set", "Density=3"}, "Density=3"},
    {"numbered-form-set.log", {"--model", "M14", "params", "set", "Density=12"}, "Density=12"},
    // A font download.
    {"font-download.log", {"font", "download", kRecordings + "RPLY.TTF"}, "RPLY.TTF"},
};

TEST_F(CliReplayTest, EveryRecordedSessionIsSentAgainByteForByte) {
  for (const RecordedSession& session : kSessions) {
    const CliRun run = Replay(kRecordings + session.recording, session.args);
    EXPECT_EQ(run.code, cli::kExitOk) << session.recording << "\n" << run.err;
    EXPECT_FALSE(Contains(run.err, "replay")) << session.recording << "\n" << run.err;
    EXPECT_TRUE(Contains(run.out, session.printed)) << session.recording << "\n" << run.out;
  }
}

// The same recordings with the program asked for something else: the replay must notice.
TEST_F(CliReplayTest, ADifferentByteSentIsADivergenceAndExits1) {
  const struct {
    const char* recording;
    std::vector<std::string> args;
  } cases[] = {
      {"block-form-set.log", {"--model", "M17", "params", "set", "StopPrint=13"}},
      {"named-form-set.log", {"--model", "M08", "params", "set", "Density=4"}},
      {"numbered-form-set.log", {"--model", "M14", "params", "set", "Density=11"}},
  };
  for (const auto& c : cases) {
    const CliRun run = Replay(kRecordings + c.recording, c.args);
    EXPECT_EQ(run.code, cli::kExitFailed) << c.recording;
    EXPECT_TRUE(Contains(run.err, "error: replay: the program diverged from the recording at line "))
        << c.recording << "\n" << run.err;
  }
}

TEST_F(CliReplayTest, AProgramThatStopsEarlyOrDoesMoreThanRecordedFails) {
  // get instead of set: the program stops after the block read the recording goes on from.
  CliRun run = Replay(kRecordings + "block-form-set.log", {"--model", "M17", "params", "get"});
  EXPECT_EQ(run.code, cli::kExitFailed);
  EXPECT_TRUE(Contains(run.err, "error: replay: the program stopped before the end of the recording: "
                                "line 7 (OPEN tcp 127.0.0.1:19311 result 0) was never played"))
      << run.err;
  // set instead of get: the program writes where the recording ends.
  run = Replay(kRecordings + "block-form-get.log", {"--model", "M17", "params", "set", "StopPrint=12"});
  EXPECT_EQ(run.code, cli::kExitFailed);
  EXPECT_TRUE(Contains(run.err, "error: replay: the program diverged from the recording")) << run.err;
}

TEST_F(CliReplayTest, ARecordingThatCannotBeReadIsAUsageError) {
  const std::string bad = folder_->Files() + "bad.log";
  ASSERT_TRUE(WriteFileAtomic(bad, "OPEN tcp 127.0.0.1:9100 result 0\nTX tcp 127.0.0.1:9100 2: 41\n"));
  CliRun run = Replay(bad, {"version"});
  EXPECT_EQ(run.code, cli::kExitUsage);
  EXPECT_TRUE(Contains(run.err, "bad.log, line 2: the line has 1 bytes, its count says 2")) << run.err;
  run = Replay(folder_->Files() + "missing.log", {"version"});
  EXPECT_EQ(run.code, cli::kExitUsage);
  EXPECT_TRUE(Contains(run.err, "could not read")) << run.err;
  run = Run({"--record", "a.log", "--replay", "b.log", "version"});
  EXPECT_EQ(run.code, cli::kExitUsage);
}

// A recording that could not be written (here the disk is full: the file is /dev/full) makes the
// run a failure, also when the exchange itself went well.
TEST_F(CliReplayTest, ARecordingThatCouldNotBeWrittenFailsTheRun) {
  StartEmulator("M02");
  const std::string file = folder_->Files() + "full.log";
  std::filesystem::create_symlink("/dev/full", file);
  const CliRun run = Run({"--lang", "1033", "--port", Port(), "--family", "tspl", "--record", file, "version"});
  EXPECT_EQ(run.code, cli::kExitFailed) << run.out;
  EXPECT_TRUE(Contains(run.err, "recording could not be written")) << run.err;
}

// A run recorded against the emulator plays back clean: the block read has its PIN bytes
// masked, and the block written back must still carry the recorded sum.
TEST_F(CliReplayTest, WhatRecordWritesIsTheRunsJournalAndPlaysBackClean) {
  StartEmulator("M17");
  const std::string file = folder_->Files() + "run.log";
  const std::vector<std::string> set = {"--model", "M17", "params", "set", "StopPrint=77"};
  std::vector<std::string> args = {"--lang", "1033", "--port", Port(), "--record", file};
  args.insert(args.end(), set.begin(), set.end());
  CliRun run = Run(args);
  ASSERT_EQ(run.code, cli::kExitOk) << run.err;
  const std::optional<std::string> text = ReadFileBytes(file);
  ASSERT_TRUE(text);
  const JournalParse parse = ParseJournal(*text);
  ASSERT_EQ(parse.error, "");
  // Every connection closed again; the block went out.
  std::size_t opens = 0, closes = 0;
  for (const JournalEvent& event : parse.events) {
    if (event.kind == JournalEvent::Kind::Open) ++opens;
    if (event.kind == JournalEvent::Kind::Close) ++closes;
  }
  EXPECT_GE(opens, 2u);
  EXPECT_EQ(opens, closes);
  const std::string port = "tcp 127.0.0.1:" + std::to_string(emulator_->Port());
  EXPECT_TRUE(Contains(*text, "TX " + port + " 256: 78 ")) << *text;
  EXPECT_TRUE(Contains(*text, "** ** ** **")) << *text;
  emulator_->Stop();

  args = {"--lang", "1033", "--port", "NET,127.0.0.1:9", "--replay", file};
  args.insert(args.end(), set.begin(), set.end());
  run = Run(args);
  EXPECT_EQ(run.code, cli::kExitOk) << run.err;
  EXPECT_FALSE(Contains(run.err, "replay")) << run.err;
}

TEST_F(CliReplayTest, RecordMasksSecretsAsTheDebugLogDoes) {
  StartEmulator("M08");
  const std::string file = folder_->Files() + "pin.log";
  const CliRun run = Run({"--port", Port(), "--record", file, "setval", "bt_pwd", "4711"});
  ASSERT_EQ(run.code, cli::kExitOk) << run.err;
  const std::optional<std::string> text = ReadFileBytes(file);
  ASSERT_TRUE(text);
  // "bt_pwd" is there, the value "4711" is not: its four bytes are "**".
  EXPECT_TRUE(Contains(*text, "62 74 5F 70 77 64 22 20 22 ** ** ** ** 22")) << *text;
  EXPECT_FALSE(Contains(*text, "34 37 31 31")) << *text;
}

}  // namespace
}  // namespace tarq::test
