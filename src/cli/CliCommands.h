// The commands of tarq-cli. Each one drives the same port layer, command senders and reply
// readers as the desktop program; nothing here builds a printer command of its own.
//
// RunCli parses one command line (without the program name), prints the result on `out` and
// returns 0, or prints the error on `err` and returns non-zero: 1 when the printer exchange
// failed, 2 when the command line is wrong. Error boxes of the port layer go through the console
// prompt, which writes to std::cerr.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace tarq::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// Bytes as upper-case hexadecimal pairs separated by blanks ("1B 40").
std::string HexPairs(std::string_view bytes);
// The 256 bytes of a parameter block as 16 lines "0000: 78 00 …" (offset in hexadecimal).
std::string HexDump(std::string_view bytes);

}  // namespace tarq::cli
