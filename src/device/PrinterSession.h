// One exchange with the selected printer: a form's read, a Set, a transfer of many packets.
//
// A session opens the current port for the current family once, holds it for the whole
// exchange and closes it when it goes out of scope. While a session holds the port, the port
// layer's per-call steps become part of it: OpenCurrent and OpenHeld find the port open,
// Release, CloseHeld and CloseForFamily leave it open and DestroyForFamily keeps the library
// printer, so the senders (GetValue, GetKey*, SetKey*, the block read and write, DoCommand …)
// run unchanged over the one connection and nothing destroys the library printer in the
// middle of an exchange. Sessions nest: an inner session joins the one that holds the port.
//
// A session never shows a message box: a failure is an error code and the language text the
// form shows (the same text the port layer's own box has), so the box comes from the window
// thread also when the exchange runs on another thread.
//
// Cancel: RequestCancel (from any thread) makes every further write and read of the port layer
// fail at once with kErrCancelled; a read already waiting ends at its own bound. The session
// closes the port on scope exit as always. The flag is cleared when the next outermost session
// opens.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tarq {

// A failure of a session step: the port library's code and the text to show
// ("_Err_OpenPort" + ":" + code with its hint, for example).
struct SessionFailure {
  int code = 0;
  std::string text;
};

// Which port library a session holds: the current family's (as OpenCurrent opens it), or the
// TSPL library whatever the family (as the parameter block exchange and the firmware test open
// it).
enum class SessionLibrary { CurrentFamily, Tspl };

class PrinterSession {
 public:
  // Opens the current port for the current family, creating the family's library printer
  // (model: the selected printer's map name) when none exists. 0 and 5 count as success.
  PrinterSession();
  explicit PrinterSession(SessionLibrary library);
  // Closes the port for the family when this session opened it; keeps the library printer.
  ~PrinterSession();
  PrinterSession(const PrinterSession&) = delete;
  PrinterSession& operator=(const PrinterSession&) = delete;

  bool IsOpen() const { return open_; }
  const SessionFailure& Failure() const { return failure_; }

  // Drops a late answer to an earlier request (DropLateReply), then writes the bytes.
  // 0 = written; otherwise the port library's code (also recorded as the failure).
  int Request(std::string_view bytes);
  // Request, the wait, then one bounded read of up to maximum bytes. Empty on any failure.
  std::string Exchange(std::string_view bytes, int waitMs, int maximum);

  // True while any session holds the port.
  static bool Active();
  // How many times a session opened the port since the program started (tests: one open per
  // read and per Set).
  static int OpenCount();

 private:
  int Write(std::string_view bytes);
  int Read(std::uint8_t* buffer, int maximum, int* count);
  void Fail(int code, std::string_view key);

  bool open_ = false;
  bool outermost_ = false;
  int library_ = 1;  // the library family the session writes and reads with
  SessionFailure failure_;
};

// Cancel of the exchange that runs now (see above). Thread-safe.
void RequestCancel();
bool CancelRequested();
void ClearCancel();

// The span of one user's exchange (ExchangeRunner: the work on its worker thread). It starts and
// ends with a clear flag, and inside it an outermost session leaves the flag alone, so a Cancel
// ends every step of the exchange, not just the session that ran when it came; a session that
// starts after a Cancel fails at once.
class CancelScope {
 public:
  CancelScope();
  ~CancelScope();
  CancelScope(const CancelScope&) = delete;
  CancelScope& operator=(const CancelScope&) = delete;
};

}  // namespace tarq
