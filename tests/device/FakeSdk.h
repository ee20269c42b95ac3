// A port library stand-in that records every call and answers from queued results, for the
// port-layer rules that depend on what the library answers (retry on 5, handles, flags).
#pragma once

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "core/TextFile.h"
#include "device/PrinterSdk.h"

namespace tarq::test {

// Stands in for the printer library. Each call is logged as a text line in `calls`, and each
// answer comes either from a queued result or from a fixed field the test sets beforehand.
class FakeSdk : public IPrinterSdk {
 public:
  std::vector<std::string> calls;
  std::deque<int> openResults;   // PortOpen answers in order; 0 when empty
  int createResult = 0;
  int writeResult = 0;
  std::string written;
  std::deque<std::string> reads;  // each ReadData / ReadDataEOF takes the next piece
  int readResult = 0;
  // Goes up by one for each created handle and down by one for each destroyed non-null handle, so
  // a test can check that every printer it created was destroyed.
  int live = 0;

  int PrinterCreator(SdkHandle* handle, const std::u16string& model) override {
    calls.push_back("PrinterCreator " + Utf16ToUtf8(model));
    *handle = nullptr;
    // When creation fails, the handle stays null and `live` is not changed.
    if (createResult != 0) return createResult;
    *handle = &slots_[next_++ % 16];
    ++live;
    return 0;
  }
  int PrinterDestroy(SdkHandle* handle) override {
    calls.push_back("PrinterDestroy");
    // A handle that is already null does not lower `live`, so destroying the same cleared handle a
    // second time leaves the count as it is.
    if (*handle) --live;
    *handle = nullptr;
    return 0;
  }
  int PortOpen(SdkHandle, const std::u16string& port) override {
    calls.push_back("PortOpen " + Utf16ToUtf8(port));
    if (openResults.empty()) return 0;
    const int r = openResults.front();
    openResults.pop_front();
    return r;
  }
  int PortClose(SdkHandle) override {
    calls.push_back("PortClose");
    return 0;
  }
  int WriteData(SdkHandle, const std::uint8_t* data, int length) override {
    calls.push_back("WriteData");
    // Only successful writes are added to `written`, so a failed write leaves no trace in it.
    if (writeResult == 0) written.append(reinterpret_cast<const char*>(data), length);
    return writeResult;
  }
  int ReadData(SdkHandle, std::uint8_t* buffer, int maximum, int* count) override {
    calls.push_back("ReadData " + std::to_string(maximum));
    return Give(buffer, maximum, count);
  }
  int ReadDataEOF(SdkHandle, std::uint8_t* buffer, int offset, int maximum, std::uint8_t flag,
                  std::uint8_t sizeLow, int* count) override {
    calls.push_back("ReadDataEOF " + std::to_string(offset) + " " + std::to_string(maximum) +
                    " " + std::to_string(flag) + " " + std::to_string(sizeLow));
    // The piece is copied in at buffer + offset, so the bytes before the offset stay as the caller
    // left them.
    return Give(buffer + offset, maximum, count);
  }
  int TSPL_SelfTest(SdkHandle) override { calls.push_back("TSPL_SelfTest"); return 0; }
  int TSPL_GetSN(SdkHandle, std::uint8_t*) override { return 0; }
  int GetVidPid(std::uint8_t*) override { return 0; }

  int CountOf(const std::string& prefix) const {
    int n = 0;
    // `rfind(prefix, 0) == 0` is a starts-with test. The prefix "ReadData" therefore also counts
    // the "ReadDataEOF ..." lines.
    for (const auto& c : calls) n += c.rfind(prefix, 0) == 0;
    return n;
  }

 private:
  int Give(std::uint8_t* buffer, int maximum, int* count) {
    *count = 0;
    // A non-zero `readResult` makes every read fail with a count of 0, and no queued piece is used
    // up.
    if (readResult != 0) return readResult;
    // An empty queue gives success with a count of 0.
    if (reads.empty()) return 0;
    std::string piece = reads.front();
    reads.pop_front();
    // A piece longer than `maximum` is split. For "ABCDE" with a maximum of 2, "AB" is handed out
    // now and "CDE" goes back to the front of the queue.
    if (static_cast<int>(piece.size()) > maximum) {
      reads.push_front(piece.substr(static_cast<std::size_t>(maximum)));
      piece.resize(static_cast<std::size_t>(maximum));
    }
    std::memcpy(buffer, piece.data(), piece.size());
    *count = static_cast<int>(piece.size());
    return 0;
  }
  int slots_[16] = {};
  int next_ = 0;
};

}  // namespace tarq::test
