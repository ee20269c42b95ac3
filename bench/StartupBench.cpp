// Time from process start to the main window's first paint, and peak memory, of tarq-utility
// next to a bare Qt window holding the same widgets. Both programs end right after their first
// paint (tarq-utility through TARQ_QUIT_AFTER_FIRST_PAINT), so the wall time of a run is the
// start-up time. Run it once with QT_QPA_PLATFORM=offscreen and once under Xvfb (DISPLAY set).
//
//   startup_bench [RUNS]      (default 10; the programs are looked up beside this one)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

struct Run {
  double ms = 0;
  long peakKiB = 0;
  int status = 0;
};

Run Start(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  Run run;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
    run.status = -1;
    return run;
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  run.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  run.peakKiB = usage.ru_maxrss;
  run.status = status;
  return run;
}

std::string Beside(const char* self, const char* name) {
  std::string path(self);
  const auto slash = path.rfind('/');
  return (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) + "/" + name;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  ::setenv("TARQ_QUIT_AFTER_FIRST_PAINT", "1", 1);
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  std::printf("platform: %s\n", platform ? platform : (std::getenv("DISPLAY") ? "xcb" : "default"));
  struct Program {
    const char* label;
    std::string path;
    std::vector<std::string> args;
    double ms = 0;
    long peakKiB = 0;
  };
  std::vector<Program> programs = {{"bare window", Beside(argv[0], "bare_window"), {}},
                                   {"tarq-utility", Beside(argv[0], "tarq-utility"), {"-EN"}}};
  for (auto& p : programs) {
    Start(p.path, p.args);  // warm the file cache
    for (int i = 0; i < runs; ++i) {
      const Run r = Start(p.path, p.args);
      if (r.status != 0) {
        std::fprintf(stderr, "%s ended with status %d\n", p.label, r.status);
        return 1;
      }
      p.ms += r.ms / runs;
      p.peakKiB = std::max(p.peakKiB, r.peakKiB);
    }
    std::printf("%-13s %8.1f ms to first paint (mean of %d)  peak memory %6.1f MiB\n", p.label,
                p.ms, runs, p.peakKiB / 1024.0);
  }
  std::printf("ratio tarq-utility / bare window: %.2f\n", programs[1].ms / programs[0].ms);
  return 0;
}
