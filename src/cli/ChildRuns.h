// Runs of one command in child processes, a few at a time. The port layer and the module state
// are one per process, so two printers can only be talked to side by side from two processes:
// each child is a fork of this one (the same state, its own copy), runs one job and hands its
// output and exit code back through a pipe.
#pragma once

#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace tarq::cli {

struct ChildResult {
  int code = 1;
  std::string out;
  std::string err;
};

// What a child runs: job `index`, writing into `out` and `err`; returns the exit code.
using ChildJob = std::function<int(std::size_t index, std::ostream& out, std::ostream& err)>;

// Runs jobs 0 … count−1, each in a child process, at most `parallel` (at least 1) at a time, and
// returns their results in job order. A child that ends without handing back its result (killed,
// crashed) or that cannot be started gets code 1 and an "error: …" line saying so.
std::vector<ChildResult> RunInChildren(std::size_t count, std::size_t parallel, const ChildJob& job);

}  // namespace tarq::cli
