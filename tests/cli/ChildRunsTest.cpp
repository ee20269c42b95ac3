// Jobs run in child processes, a few at a time: each result comes back to its job whatever the
// order the children end in, a child that dies is reported rather than lost, and the children
// really run side by side.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "cli/ChildRuns.h"

namespace tarq::cli {
namespace {

// A folder of its own for a test's marks, removed at the end.
struct MarkFolder {
  MarkFolder()
      : path(std::filesystem::temp_directory_path() /
             ("tarq-child-runs-" + std::to_string(::getpid()) + "-" + std::to_string(++made))) {
    std::filesystem::create_directories(path);
  }
  ~MarkFolder() { std::filesystem::remove_all(path); }
  static inline int made = 0;
  std::filesystem::path path;
};

TEST(ChildRuns, EachJobGetsItsOwnOutputAndCodeInJobOrder) {
  // Later jobs end first: the results still come back in job order.
  const auto results = RunInChildren(5, 2, [](std::size_t i, std::ostream& out, std::ostream& err) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20 * (5 - static_cast<int>(i))));
    out << "job " << i << "\n" << std::string(100000 * (i == 3), 'x');  // one output past a pipe's buffer
    err << "note " << i << "\n";
    return static_cast<int>(i % 3);
  });
  ASSERT_EQ(results.size(), 5u);
  for (std::size_t i = 0; i < results.size(); ++i) {
    EXPECT_EQ(results[i].code, static_cast<int>(i % 3)) << i;
    EXPECT_EQ(results[i].out, "job " + std::to_string(i) + "\n" + std::string(100000 * (i == 3), 'x')) << i;
    EXPECT_EQ(results[i].err, "note " + std::to_string(i) + "\n") << i;
  }
}

TEST(ChildRuns, AChildThatDiesOrThrowsIsAFailureAndTheOthersGoOn) {
  const auto results = RunInChildren(3, 3, [](std::size_t i, std::ostream& out, std::ostream&) -> int {
    if (i == 0) ::raise(SIGKILL);
    if (i == 1) throw std::runtime_error("no such printer");
    out << "fine\n";
    return 0;
  });
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results[0].code, 1);
  EXPECT_EQ(results[0].err, "error: the run for this printer ended without a result (signal 9)\n");
  EXPECT_EQ(results[1].code, 1);
  EXPECT_EQ(results[1].err, "error: no such printer\n");
  EXPECT_EQ(results[2].code, 0);
  EXPECT_EQ(results[2].out, "fine\n");
}

TEST(ChildRuns, ChildrenRunSideBySide) {
  // Each job leaves a mark and then waits for the marks of all three: only jobs that run at the
  // same time can all see them (one at a time, the first would wait in vain and fail).
  const MarkFolder folder;
  const std::filesystem::path& marks = folder.path;
  const auto results = RunInChildren(3, 3, [&](std::size_t i, std::ostream&, std::ostream& err) {
    std::ofstream(marks / ("mark" + std::to_string(i))) << i;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      bool all = true;
      for (int j = 0; j < 3; ++j) all = all && std::filesystem::exists(marks / ("mark" + std::to_string(j)));
      if (all) return 0;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    err << "job " << i << " was alone\n";
    return 1;
  });
  for (std::size_t i = 0; i < results.size(); ++i) EXPECT_EQ(results[i].code, 0) << results[i].err;
}

TEST(ChildRuns, OneAtATimeWhenAskedForOne) {
  // With one at a time, no job sees another's mark before it has ended.
  const MarkFolder folder;
  const std::filesystem::path& marks = folder.path;
  const auto results = RunInChildren(3, 1, [&](std::size_t i, std::ostream& out, std::ostream&) {
    int seen = 0;
    for (int j = 0; j < 3; ++j) seen += std::filesystem::exists(marks / ("busy" + std::to_string(j)));
    std::ofstream(marks / ("busy" + std::to_string(i))) << i;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    std::filesystem::remove(marks / ("busy" + std::to_string(i)));
    out << seen;
    return 0;
  });
  for (const ChildResult& result : results) EXPECT_EQ(result.out, "0");
}

}  // namespace
}  // namespace tarq::cli
