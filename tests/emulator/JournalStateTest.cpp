// The journal file, the state file, the pseudo-terminal and the program itself.
#include "EmulatorTestSupport.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace emutest;
namespace fs = std::filesystem;

namespace {

// Gives each test its own directory under the system temporary path, created on construction and
// deleted with everything in it on destruction, so journal, state and link files never collide
// between tests.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "tarq-emu-XXXXXX").string();
    // mkdtemp rewrites the trailing X characters in place, which is why the pattern is a mutable
    // string handed over through data() and then copied into path_.
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ec;
    // The error_code overload of remove_all is used so that a failed removal inside a destructor
    // reports into ec instead of throwing.
    fs::remove_all(path_, ec);
  }
  // Joins a file name onto the directory, so dir / "journal.jsonl" yields the full path as a
  // string.
  std::string operator/(const std::string& name) const { return (fs::path(path_) / name).string(); }

 private:
  std::string path_;
};

// Reads a file as lines with their newlines stripped; a file that cannot be opened gives an empty
// list.
std::vector<std::string> Lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

TEST(JournalFile, EveryCommandIsAJsonLineWithKindKeyValuesAndHex) {
  TempDir dir;
  tarq::emu::EmulatorOptions options;
  options.journalFile = dir / "journal.jsonl";
  auto emu = StartEmulator(options);
  {
    RawClient client(emu->Port());
    // Three bytes are read, exactly the length of the expected value text.
    ASSERT_EQ(client.Exchange(Kv("getval \"ppl\""), 3), "tsc");
    ASSERT_TRUE(client.Send(Kv("setval \"density\" \"a\\\"b\"")));
    ASSERT_TRUE(emu->WaitForCommand("setval", "density"));  // values a\ and b" need escaping
    // Each setval has no answer, so the test waits for its journal entry to know the command was
    // handled before the emulator is stopped.
    ASSERT_TRUE(client.Send(Kv("setval \"speed\" \"5\"")));
    ASSERT_TRUE(emu->WaitForCommand("setval", "speed"));
  }
  // The journal file is read only after Stop, once every command the checks rely on has been seen
  // in the journal.
  emu->Stop();
  auto lines = Lines(options.journalFile);
  ASSERT_GE(lines.size(), 4u);
  // rfind with start position 0 only matches at the beginning, so this checks that the first line
  // opens with sequence number 1.
  EXPECT_EQ(lines[0].rfind("{\"seq\":1,", 0), 0u);
  bool getval = false, setval = false, escaped = false;
  for (const auto& l : lines) {
    EXPECT_EQ(l.front(), '{');
    EXPECT_EQ(l.back(), '}');
    // One contiguous match pins the key order: kind, key, an empty values array, the request bytes
    // as hex, then the reply bytes as hex.
    if (l.find("\"kind\":\"getval\",\"key\":\"ppl\",\"values\":[],"
               "\"hex\":\"1b1c262056312067657476616c202270706c220d0a\",\"reply\":\"747363\"") != std::string::npos)
      getval = true;
    if (l.find("\"kind\":\"setval\",\"key\":\"speed\",\"values\":[\"5\"]") != std::string::npos) setval = true;
    // In the raw string the two values appear in their JSON-escaped form, the backslash doubled
    // and the quote preceded by a backslash.
    if (l.find(R"("key":"density","values":["a\\","b\""])") != std::string::npos) escaped = true;
  }
  EXPECT_TRUE(getval);
  EXPECT_TRUE(setval);
  EXPECT_TRUE(escaped);
}

// The journal file has a size bound (and a rate bound of the same kind): entries past it are not
// written, and the next entry that is says how many were left out.
TEST(JournalFile, StaysWithinItsBoundAndSaysWhatItLeftOut) {
  TempDir dir;
  const std::string path = dir / "bounded.jsonl";
  tarq::emu::Journal journal;
  ASSERT_TRUE(journal.OpenFile(path));
  // The first argument is the limit the file size is checked against below; the second is set far
  // out of reach.
  journal.SetFileBound(4000, 1u << 20);
  for (int i = 0; i < 200; ++i) {
    tarq::emu::JournalEntry e;
    e.kind = "skipped";
    // Each entry carries 100 hex characters, so a line is longer than 100 bytes and fewer than 40
    // fit in 4000 bytes, leaving well over 150 of the 200 unwritten.
    e.hex = std::string(100, 'a');
    journal.Add(std::move(e));
  }
  EXPECT_LE(fs::file_size(path), 4000u);
  EXPECT_GT(journal.FileDroppedEntries(), 150u);
  // The in-memory list is not cut by the file bound: all 200 entries stay there.
  EXPECT_EQ(journal.Entries().size(), 200u) << "memory keeps its own bound";
  // The count is taken before the bound is raised, because the notice written next must report
  // exactly this number.
  const uint64_t left = journal.FileDroppedEntries();
  // Raising the bound lets the next entry through, and the journal first writes the dropped notice
  // ahead of it.
  journal.SetFileBound(1u << 20, 1u << 20);
  tarq::emu::JournalEntry last;
  last.kind = "getval";
  journal.Add(std::move(last));
  const auto lines = Lines(path);
  ASSERT_GE(lines.size(), 2u);
  // The notice is the second-to-last line, directly before the getval entry that ended the gap.
  EXPECT_NE(lines[lines.size() - 2].find("\"kind\":\"dropped\""), std::string::npos) << lines[lines.size() - 2];
  EXPECT_NE(lines[lines.size() - 2].find(std::to_string(left) + " journal entries were not written"),
            std::string::npos);
  EXPECT_NE(lines.back().find("\"kind\":\"getval\""), std::string::npos);
}

TEST(StateFile, SettingsAndFilesSurviveARestart) {
  TempDir dir;
  tarq::emu::EmulatorOptions options;
  options.model = "M02";
  options.stateFile = dir / "printer.state";
  std::string changed;
  {
    auto emu = StartEmulator(options);
    RawClient client(emu->Port());
    // Reads the current 256-byte parameter block so that only one byte of it needs to change.
    changed = client.Exchange("ZZZCR\n", 256);
    // Byte 34 holds the density item in the M02 layout.
    changed[34] = 3;
    // After any change the 16-bit sum of the bytes before the checksum must be stored again, low
    // byte at 254 and high byte at 255, or the write is refused.
    unsigned sum = SumOf(changed, 0, 254);
    changed[254] = static_cast<char>(sum & 0xFF);
    changed[255] = static_cast<char>(sum >> 8);
    ASSERT_TRUE(client.Send("ZZZCW " + changed));
    ASSERT_TRUE(emu->WaitForCommand("block-write"));
    ASSERT_TRUE(client.Send(Kv("setval \"speed\" \"6\"")));
    // Deleting a stored picture answers the two bytes OK.
    ASSERT_EQ(client.Exchange(Kv("do \"delete\" \"bitmaps\" \"E_logo.GRF\""), 2), "OK");
    // Stopping inside the scope writes the state before the second emulator opens the same state
    // file.
    emu->Stop();
  }
  auto emu = StartEmulator(options);
  RawClient client(emu->Port());
  // The restarted emulator must return the changed block byte for byte, checksum included.
  EXPECT_EQ(client.Exchange("ZZZCR\n", 256), changed);
  EXPECT_EQ(client.Exchange(Kv("getval \"speed\""), 1), "6");
  // An empty reply within the 300 wait means no picture name was answered.
  EXPECT_EQ(client.Exchange(Kv("getval \"bitmaps\""), 1, 300), "") << "the deleted picture stays deleted";
}

TEST(StateFile, StateOfAnotherModelIsRefused) {
  TempDir dir;
  tarq::emu::EmulatorOptions options;
  options.model = "M02";
  options.stateFile = dir / "printer.state";
  {
    auto emu = StartEmulator(options);
    // Starting and stopping once as M02 leaves a state file recorded for that model.
    emu->Stop();
  }
  options.model = "M07";
  tarq::emu::Emulator other(options);
  std::string error;
  // The same state file offered to an M07 makes Start fail, and the error text names the file.
  EXPECT_FALSE(other.Start(&error));
  EXPECT_NE(error.find("printer.state"), std::string::npos) << error;
}

TEST(Pty, SymlinkLeadsToAPseudoTerminalThatAnswers) {
  TempDir dir;
  tarq::emu::EmulatorOptions options;
  options.ptyLink = dir / "ttyPRINTER";
  auto emu = StartEmulator(options);
  ASSERT_TRUE(fs::is_symlink(options.ptyLink));
  EXPECT_EQ(fs::read_symlink(options.ptyLink).string(), emu->PtyDevice());
  // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test process.
  int fd = ::open(options.ptyLink.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(fd, 0);
  termios tio{};
  ASSERT_EQ(tcgetattr(fd, &tio), 0);
  // Raw mode turns off echo and line-end translation, so the CR LF reaches the emulator unchanged
  // and only its reply comes back.
  cfmakeraw(&tio);
  tcsetattr(fd, TCSANOW, &tio);
  ASSERT_EQ(::write(fd, "ZZZGETVERSION\r\n", 15), 15);
  std::string got;
  // Polls at most 100 times for 20 ms each, about two seconds, until the three version bytes have
  // arrived.
  for (int i = 0; i < 100 && got.size() < 3; ++i) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 20) > 0) {
      char buf[16];
      ssize_t n = ::read(fd, buf, sizeof buf);
      if (n > 0) got.append(buf, static_cast<size_t>(n));
    }
  }
  ::close(fd);
  // Without a model the emulator plays M04, which answers the same three version bytes as M02.
  EXPECT_EQ(got, Hex("01 03 00"));
  auto entry = emu->WaitForCommand("version");
  ASSERT_TRUE(entry);
  emu->Stop();
  // symlink_status looks at the link itself, so a dangling link would still count as existing;
  // false means the link was removed.
  EXPECT_FALSE(fs::exists(fs::symlink_status(options.ptyLink))) << "the link goes with the emulator";
}

#ifdef TARQ_EMULATOR_PROGRAM
TEST(Program, ListensWhereToldAnswersAndStopsOnTerm) {
  TempDir dir;
  std::string journal = dir / "journal.jsonl";
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  // The child sends its standard output into the pipe and replaces itself with the program;
  // _exit(127) runs only if execl fails.
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::close(out[0]);
    ::execl(TARQ_EMULATOR_PROGRAM, TARQ_EMULATOR_PROGRAM, "--listen", "127.0.0.1:0", "--model", "M07",
            "--journal", journal.c_str(), "--fault", "late=10@version", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  std::string line;
  // Reads the child's output until the first newline, at most 250 polls of 20 ms; a read of zero
  // or less means the child closed its output or failed.
  for (int i = 0; i < 250 && line.find('\n') == std::string::npos; ++i) {
    pollfd p{out[0], POLLIN, 0};
    if (::poll(&p, 1, 20) > 0) {
      char buf[256];
      ssize_t n = ::read(out[0], buf, sizeof buf);
      if (n <= 0) break;
      line.append(buf, static_cast<size_t>(n));
    }
  }
  ::close(out[0]);
  auto at = line.find("listening on 127.0.0.1:");
  ASSERT_NE(at, std::string::npos) << line;
  int port = std::atoi(line.c_str() + at + 23);
  {
    RawClient client(port);
    // The protocol query answers family byte 0, the same byte the M07 case expects in the protocol
    // tests.
    EXPECT_EQ(client.Exchange(Hex("1b 1b 08"), 1), std::string(1, '\x00'));
    EXPECT_EQ(client.Exchange("ZZZGETVERSION\r\n", 3), Hex("01 00 07"));
  }
  ::kill(pid, SIGTERM);
  int status = 0;
  for (int i = 0; i < 250 && ::waitpid(pid, &status, WNOHANG) == 0; ++i) ::usleep(20000);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  bool faulted = false;
  // The --fault text given on the command line must appear in a journal entry as its fault field.
  for (const auto& l : Lines(journal)) faulted = faulted || l.find("\"fault\":\"late=10@version\"") != std::string::npos;
  EXPECT_TRUE(faulted);
}

TEST(Program, RefusesAListenTextWithoutAnIpv4Address) {
  // localhost is a host name, not an IPv4 address; standard error is discarded.
  std::string command = std::string(TARQ_EMULATOR_PROGRAM) + " --listen localhost:9100 2>/dev/null";
  int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status));
  // std::system returns a wait status here, so WIFEXITED and WEXITSTATUS decode it; 2 is the exit
  // code the program uses for this refusal.
  EXPECT_EQ(WEXITSTATUS(status), 2);
}
#endif

}  // namespace
