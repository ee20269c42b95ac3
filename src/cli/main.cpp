// tarq-cli: printer operations from the command line (scripting, machines without a display).
#include <iostream>
#include <string>
#include <vector>

#include "cli/CliCommands.h"

int main(int argc, char* argv[]) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return tarq::cli::RunCli(args, std::cout, std::cerr);
}
