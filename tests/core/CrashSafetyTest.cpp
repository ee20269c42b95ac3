// Crash safety of the user's files: a child process saves the printer list (or the settings
// store) over and over, alternating two contents, and is killed with SIGKILL at a random moment,
// hundreds of times. After every kill the file must be exactly one of the two contents: never
// torn, never empty, never missing. The real save functions run in the child (fork), so the test
// covers the program's own write path. A last case runs the same kill loop against a writer that
// truncates the file in place, to show the loop does catch a torn file.
//
// Its own program: fork() is only safe while the process has a single thread.
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/IniFile.h"
#include "core/mdlGlobalVar.h"
#include "core/PrinterList.h"
#include "core/Prompt.h"
#include "core/Settings.h"
#include "core/TextFile.h"
#include "ProcessSettingsScope.h"
#include "TempProgramFolder.h"

namespace tarq {
namespace {

using test::ProcessSettingsScope;
using test::TempProgramFolder;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kKillsPerFile = 320;
constexpr int kPrinters = 2000;

// What the kills left behind.
struct KillTally {
  int runs = 0;
  int sawA = 0;
  int sawB = 0;
  int torn = 0;             // neither A nor B (or missing)
  int temporaryLeft = 0;    // the child's temporary file was there: it died inside a write
  int childFailed = 0;      // the child stopped on its own (a save returned false)
  long savesCompleted = 0;  // over all children
  std::string firstTorn;    // what the first torn file looked like
};

// What a child shares with the parent: how many saves it completed (proof that it really saved)
// and how long its first save took.
struct ChildProgress {
  std::atomic<long> completed{0};
  std::atomic<long> firstSaveMicros{0};
};

// Forks a child that calls save(true) (content A) and save(false) (content B) in turn until it is
// killed. Once the child has completed its first save, the parent kills it after a random delay
// of up to two of its saves, and looks at the file. extraCheck runs on a file that is A or B (e.g.
// the program's own loader reading it).
KillTally KillWhileSaving(int runs, const std::string& path, const std::string& a,
                          const std::string& b, const std::function<bool(bool)>& save,
                          const std::function<void(bool isA)>& extraCheck) {
  KillTally tally;
  void* shared = ::mmap(nullptr, sizeof(ChildProgress), PROT_READ | PROT_WRITE,
                        MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) {
    ADD_FAILURE() << "mmap failed";
    return tally;
  }
  auto* progress = new (shared) ChildProgress;
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("random seed " + std::to_string(seed));
  std::mt19937 random(seed);
  for (int run = 0; run < runs; ++run) {
    progress->completed = 0;
    progress->firstSaveMicros = 0;
    const pid_t child = ::fork();
    if (child < 0) {
      ADD_FAILURE() << "fork failed";
      break;
    }
    if (child == 0) {
      for (bool writeA = (run % 2 == 0);; writeA = !writeA) {
        const auto start = Clock::now();
        if (!save(writeA)) ::_exit(3);
        if (progress->completed == 0) {
          progress->firstSaveMicros =
              std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
        }
        progress->completed.fetch_add(1);
      }
    }
    // Wait for the first save (a child that stops on its own is counted below).
    int status = 0;
    bool exited = false;
    while (progress->completed.load() == 0) {
      if (::waitpid(child, &status, WNOHANG) == child) {
        exited = true;
        break;
      }
      ::usleep(500);
    }
    const long saveMicros = std::max<long>(1, progress->firstSaveMicros.load());
    std::uniform_int_distribution<long> delay(0, 2 * saveMicros);
    if (!exited) {
      ::usleep(static_cast<useconds_t>(delay(random)));
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
    }
    tally.savesCompleted += progress->completed.load();
    ++tally.runs;
    if (!(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)) ++tally.childFailed;
    if (fs::exists(path + ".tmp" + std::to_string(child))) ++tally.temporaryLeft;
    const auto bytes = ReadFileBytes(path);
    if (bytes && *bytes == a) {
      ++tally.sawA;
      extraCheck(true);
    } else if (bytes && *bytes == b) {
      ++tally.sawB;
      extraCheck(false);
    } else {
      if (tally.torn++ == 0) {
        tally.firstTorn = !bytes ? "missing"
                                 : std::to_string(bytes->size()) + " bytes (A has " +
                                       std::to_string(a.size()) + ", B has " +
                                       std::to_string(b.size()) + ")";
      }
    }
  }
  ::munmap(shared, sizeof(ChildProgress));
  return tally;
}

std::vector<std::string> TemporaryFilesIn(const std::string& folder) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const auto name = entry.path().filename().string();
    if (name.find(".tmp") != std::string::npos) found.push_back(name);
  }
  return found;
}

void ExpectEveryKillLeftAWholeFile(const KillTally& tally) {
  EXPECT_EQ(tally.runs, kKillsPerFile);
  EXPECT_EQ(tally.torn, 0) << "first torn file: " << tally.firstTorn;
  EXPECT_EQ(tally.sawA + tally.sawB, tally.runs);
  EXPECT_EQ(tally.childFailed, 0);
  // The kills really landed among the saves: both contents were seen, and some children died in
  // the middle of writing their temporary file.
  EXPECT_GT(tally.sawA, 0);
  EXPECT_GT(tally.sawB, 0);
  EXPECT_GT(tally.temporaryLeft, 0);
  EXPECT_GE(tally.savesCompleted, tally.runs);
  std::cout << "[ figures  ] " << tally.runs << " kills: " << tally.sawA << " found A, " << tally.sawB
            << " found B, " << tally.torn << " torn; " << tally.temporaryLeft
            << " died inside a write; " << tally.savesCompleted << " saves completed\n";
}

class CrashSafetyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Module().FilesFolder = folder_.Files();
    Module().ModelNameList =
        std::make_unique<std::vector<std::string>>(std::vector<std::string>{"M14 BT", "M01"});
    prompt_ = std::make_shared<RecordingPrompt>();
    SetPrompt(prompt_);
  }

  ProcessSettingsScope settings_;  // first: it ends after everything else
  TempProgramFolder folder_;
  std::shared_ptr<RecordingPrompt> prompt_;
};

std::vector<PrinterRecord> ManyPrinters(char tag) {
  std::vector<PrinterRecord> rows;
  rows.reserve(kPrinters);
  for (int i = 0; i < kPrinters; ++i) {
    rows.push_back(PrinterRecord{std::string("Printer ") + tag + std::to_string(i), "NET",
                                 "192.168." + std::to_string(i / 250) + "." + std::to_string(i % 250) +
                                     ":9100",
                                 std::string("shelf ") + tag + " row " + std::to_string(i),
                                 "V" + std::to_string(i % 7)});
  }
  return rows;
}

TEST_F(CrashSafetyTest, KilledPrinterListSaveLeavesTheOldOrTheNewListWhole) {
  const std::string path = PrinterListPath();
  const auto rowsA = ManyPrinters('a');
  const auto rowsB = ManyPrinters('b');
  const std::function<bool(bool)> save = [&](bool a) { return SavePrinterList(a ? rowsA : rowsB); };
  ASSERT_TRUE(SavePrinterList(rowsB));
  const std::string bytesB = TempProgramFolder::Read(path);
  ASSERT_TRUE(SavePrinterList(rowsA));
  const std::string bytesA = TempProgramFolder::Read(path);
  ASSERT_NE(bytesA, bytesB);
  ASSERT_GT(bytesA.size(), 100000u);

  int loaderMismatches = 0;
  const auto tally = KillWhileSaving(kKillsPerFile, path, bytesA, bytesB, save,
                                     [&](bool isA) {
                                       if (LoadPrinterList() != (isA ? rowsA : rowsB)) ++loaderMismatches;
                                     });
  ExpectEveryKillLeftAWholeFile(tally);
  EXPECT_EQ(loaderMismatches, 0);
  EXPECT_TRUE(prompt_->Entries().empty());

  // The temporary file of the last killed child is swept away by the next save.
  ASSERT_TRUE(SavePrinterList(rowsA));
  EXPECT_EQ(TemporaryFilesIn(folder_.Files()), std::vector<std::string>{});
}

TEST_F(CrashSafetyTest, KilledSettingsStoreSaveLeavesTheOldOrTheNewStoreWhole) {
  const std::string path = folder_.AppData() + "PrtConfig_SysPm.ini";
  SetSysParamPath(path);
  // A store with many entries besides the one that changes, so each save takes a while.
  std::string ini = "[SysPm]\r\nToolLang=1033\r\n[Printers]\r\n";
  for (int i = 0; i < kPrinters; ++i) {
    ini += "P" + std::to_string(i) + "=Printer " + std::to_string(i) + "|NET|10.0.0." +
           std::to_string(i % 250) + ":9100\r\n";
  }
  TempProgramFolder::Write(path, ini);
  const std::string valueA(20000, 'A');
  const std::string valueB(20000, 'B');
  const std::function<bool(bool)> save = [&](bool a) {
    return WriteSysParam("Window", "Layout", a ? valueA : valueB);
  };
  ASSERT_TRUE(save(false));
  const std::string bytesB = TempProgramFolder::Read(path);
  ASSERT_TRUE(save(true));
  const std::string bytesA = TempProgramFolder::Read(path);
  ASSERT_NE(bytesA, bytesB);

  int readerMismatches = 0;
  const auto tally = KillWhileSaving(kKillsPerFile, path, bytesA, bytesB, save,
                                     [&](bool isA) {
                                       IniClearCache();
                                       if (ReadSysParam("Window", "Layout") != (isA ? valueA : valueB) ||
                                           ReadSysParam("Printers", "P1999") != "Printer 1999|NET|10.0.0.249:9100") {
                                         ++readerMismatches;
                                       }
                                     });
  ExpectEveryKillLeftAWholeFile(tally);
  EXPECT_EQ(readerMismatches, 0);

  ASSERT_TRUE(save(true));
  EXPECT_EQ(TemporaryFilesIn(folder_.AppData()), std::vector<std::string>{});
}

// The same kill loop against a writer that truncates the file and writes it in place: the loop
// must find torn files, or it could not tell a safe writer from an unsafe one.
TEST_F(CrashSafetyTest, TheKillLoopFindsTheTornFilesOfAWriterThatTruncatesInPlace) {
  const std::string path = folder_.Files() + "InPlace.txt";
  std::string a, b;
  for (int i = 0; i < kPrinters; ++i) {
    a += "Printer a" + std::to_string(i) + "|NET|10.0.0.1:9100|shelf a|V1\r\n";
    b += "Printer b" + std::to_string(i) + "|NET|10.0.0.2:9100|shelf b|V2\r\n";
  }
  const std::function<bool(bool)> save = [&](bool isA) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // Small pieces, as a writer that formats line by line hands them to the system.
    const std::string& text = isA ? a : b;
    for (std::size_t at = 0; at < text.size(); at += 4096) {
      out.write(text.data() + at, static_cast<std::streamsize>(std::min<std::size_t>(4096, text.size() - at)));
      out.flush();
    }
    return static_cast<bool>(out);
  };
  const auto tally = KillWhileSaving(100, path, a, b, save, [](bool) {});
  std::cout << "[ figures  ] in-place writer: " << tally.runs << " kills, " << tally.torn
            << " torn (first: " << tally.firstTorn << ")\n";
  EXPECT_GT(tally.torn, 0);
}

}  // namespace
}  // namespace tarq
