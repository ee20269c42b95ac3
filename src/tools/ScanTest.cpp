#include "tools/ScanTest.h"

#include <algorithm>
#include <cstdint>

#include "core/Settings.h"
#include "core/TextFile.h"
#include "core/WaitClock.h"
#include "device/DeviceErrors.h"
#include "device/mdlCommands.h"
#include "device/mdlDevBasePrt.h"
#include "device/PrinterSession.h"
#include "device/Transport.h"

namespace tarq {

std::string ScanWidthError(std::string_view widthText) {
  const std::string_view width = TrimBlanks(widthText);
  bool number = !width.empty() && width.size() <= 9;
  std::size_t start = !width.empty() && (width[0] == '-' || width[0] == '+') ? 1 : 0;
  if (start == width.size()) number = false;
  for (std::size_t i = start; number && i < width.size(); ++i) number = width[i] >= '0' && width[i] <= '9';
  if (!number) return "打印宽度输入非法";
  // A label has a width: zero or less is as illegal as letters.
  if (std::stoi(std::string(width)) < 1) return "打印宽度输入非法";
  if (std::stoi(std::string(width)) > kScanMaxWidthMm) {
    return "打印宽度不能超过" + std::to_string(kScanMaxWidthMm) + "mm";
  }
  return {};
}

std::string ComposeScanJob(std::string_view reply, std::string_view widthText,
                           std::string_view heightText) {
  std::string scanned;
  for (char c : reply) {
    if (c != '\0') scanned += c;
  }
  std::string job = "CLS\r\nSIZE " + std::string(widthText) + " mm," + std::string(heightText) +
                    " mm\r\n";
  auto pieces = SplitText(scanned, "\r\n");
  // What the scanner read goes between double quotes: a byte the quotes cannot hold (a control
  // byte, a quote) is printed as "?" rather than let it end the TEXT command.
  for (std::string& piece : pieces) {
    for (char& c : piece) {
      if (!QuotableValue(std::string_view(&c, 1))) c = '?';
    }
  }
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    job += "TEXT 10," + std::to_string(10 + 40 * static_cast<int>(i)) + ",\"9\",0,50,50,\"" +
           pieces[i] + "\"\r\n";
  }
  job += "PRINT 1\r\n";
  return job;
}

bool RunScanCycle(std::string_view widthText, std::string_view heightText) {
  // The ten reads of a cycle only look for what has come (the 100 ms before each is the pacing),
  // so a scanner that never answers ends a cycle after about 1.1 s rather than after ten full
  // read bounds. The connection takes its bounds when it opens.
  const ReadTimeouts previous = CurrentReadTimeouts();
  ReadTimeouts look = previous;
  look.firstByteMs = std::min(previous.firstByteMs, 10);
  SetReadTimeouts(look);
  PrinterSession session(SessionLibrary::Tspl);
  SetReadTimeouts(previous);
  if (!session.IsOpen() || session.Request(BuildDo(kKeyScanTrigger)) != kResultOk) return false;
  std::string reply;
  for (int attempt = 0; attempt < 10 && reply.empty(); ++attempt) {
    Wait(100);
    std::uint8_t buffer[128];
    int count = 0;
    if (ReadTspl(buffer, static_cast<int>(sizeof buffer), &count) == kResultOk && count > 0) {
      reply.assign(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(count));
    }
  }
  if (reply.empty()) return false;
  session.Request(ComposeScanJob(reply, widthText, heightText));
  return true;
}

}  // namespace tarq
