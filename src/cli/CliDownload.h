// The exit codes of tarq-cli's download and storage commands (font, userfont, image), beside
// the program's own 0, 1 and 2.
#pragma once

namespace tarq::cli {

// The printer reported too little room for the file ("mNoSP"); nothing was sent.
inline constexpr int kExitNoRoom = 3;
// The file was refused before the printer was asked: missing or unreadable, a name the printer
// cannot store, a user font of 3133441 bytes or more, a picture that does not convert or is wider
// than the printer prints.
inline constexpr int kExitFileRefused = 4;
// Ctrl-C: the transfer stopped before its next packet and the port was closed (128 + SIGINT).
inline constexpr int kExitCancelled = 130;

}  // namespace tarq::cli
