// The scan test: a printer with a built-in scanner is told to scan ("scan_trigger"), and what it
// read is printed on a label. The start checks, one cycle of the test and the label job. No Qt.
#pragma once

#include <string>
#include <string_view>

namespace tarq {

inline constexpr int kScanTestCycles = 10;     // cycles before a test ends without a result
inline constexpr int kScanTestTickMs = 100;    // timer interval between cycles
inline constexpr int kScanMaxWidthMm = 108;

// The error text for a label width box ("打印宽度输入非法", "打印宽度不能超过108mm"); empty when
// the width may be used.
std::string ScanWidthError(std::string_view widthText);

// The TSPL job for a scanner's reply: its non-zero bytes split at CR LF, one TEXT line per piece
// (the piece after the last CR LF included, also when empty).
std::string ComposeScanJob(std::string_view reply, std::string_view widthText,
                           std::string_view heightText);

// One cycle: opens the TSPL port, sends the scan trigger, reads up to 10 times 100 ms apart and,
// when the scanner answered, prints the job; closes the port. True when a job was printed.
// Write and read failures count as no answer.
bool RunScanCycle(std::string_view widthText, std::string_view heightText);

}  // namespace tarq
