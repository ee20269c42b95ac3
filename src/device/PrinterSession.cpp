/*
 * Opens the printer port once for an outermost session and lets inner sessions join it. Live
 * sessions are counted in depth, so a nested constructor can tell that the port is already held. A
 * session picks its library family, opens the port, then calls HoldPort and raises depth and
 * openCount; on destruction every open session lowers depth, and only the outermost one ends the
 * hold and closes the port. Request and Exchange send bytes through Write and Read, which go to
 * the TSPL calls or the family calls as library_ chooses. Failures are kept as a code plus
 * language text and never shown in a box.
 */
#include "device/PrinterSession.h"

#include <atomic>

#include "core/DebugLog.h"
#include "core/MessageBoxes.h"
#include "core/mdlGlobalVar.h"
#include "core/WaitClock.h"
#include "device/DeviceErrors.h"
#include "device/mdlDevBasePrt.h"

namespace tarq {

namespace {

// Joined sessions count here too, so depth drops back to zero only when the outermost session and
// every joined session have been destroyed.
std::atomic<int> depth{0};        // sessions alive (the outermost and those that joined it)
std::atomic<int> openCount{0};    // outermost sessions that opened the port
std::atomic<bool> cancelled{false};
std::atomic<int> cancelScopes{0};

// A port the library already reports open is used as is instead of failing the session.
bool IsOpenSuccess(int result) { return result == kResultOk || result == kErrAlreadyOpen; }

}  // namespace

void RequestCancel() { cancelled = true; }
bool CancelRequested() { return cancelled.load(); }
void ClearCancel() { cancelled = false; }

CancelScope::CancelScope() {
  // Clearing at both ends of the scope keeps a Cancel from one exchange from reaching the next
  // one.
  ClearCancel();
  ++cancelScopes;
}

CancelScope::~CancelScope() {
  --cancelScopes;
  ClearCancel();
}

PrinterSession::PrinterSession() : PrinterSession(SessionLibrary::CurrentFamily) {}

PrinterSession::PrinterSession(SessionLibrary library) {
  library_ = library == SessionLibrary::Tspl ? kFamilyTspl : LibraryFamily(CurrentFamily());
  // A joined session is open_ but not outermost_, so its destructor only lowers depth and leaves
  // the port alone.
  if (depth > 0 && HeldPortLibrary() >= 0) {
    // Joins the session that holds the port; its library is the one to use.
    library_ = HeldPortLibrary();
    open_ = true;
    ++depth;
    return;
  }
  // Outside any CancelScope an outermost session drops a leftover Cancel. Inside a scope an
  // earlier Cancel survives, so the check below fails this session at once.
  if (cancelScopes == 0) ClearCancel();
  if (CancelRequested()) {
    Fail(kErrCancelled, "_Err_OpenPort");
    return;
  }
  const std::string port = CurrentPortString();
  // A library printer is created only when none exists for the chosen library, so one kept from an
  // earlier session is reused.
  if (library_ == kFamilyTspl) {
    if (TsplHandle() == nullptr) CreateTspl(Module().PrinterMapName);
  } else if (HandleForFamily() == nullptr) {
    CreateForFamily(Module().PrinterMapName);
  }
  const int result = library_ == kFamilyTspl ? OpenTspl(port) : OpenForFamily(port);
  // open_ stays false on failure, so the destructor does nothing and Request reports this code.
  if (!IsOpenSuccess(result)) {
    Fail(result, "_Err_OpenPort");
    return;
  }
  HoldPort(library_, port);
  open_ = true;
  outermost_ = true;
  ++depth;
  ++openCount;
}

PrinterSession::~PrinterSession() {
  if (!open_) return;
  // Every open session lowers depth, joined ones included.
  --depth;
  if (!outermost_) return;
  // The hold ends first because, while it stands, the port layer's close calls leave the port
  // open.
  EndPortHold();
  ClosePortOf(library_);
}

void PrinterSession::Fail(int code, std::string_view key) {
  failure_.code = code;
  failure_.text = TextWithCode(key, code);
  WriteDebugLog("printer session: " + failure_.text);
}

int PrinterSession::Write(std::string_view bytes) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  // The view's length is narrowed to int for the library calls.
  const int length = static_cast<int>(bytes.size());
  return library_ == kFamilyTspl ? WriteTspl(data, length) : WriteForFamily(data, length);
}

int PrinterSession::Read(std::uint8_t* buffer, int maximum, int* count) {
  return library_ == kFamilyTspl ? ReadTspl(buffer, maximum, count)
                                 : ReadForFamily(buffer, maximum, count);
}

int PrinterSession::Request(std::string_view bytes) {
  if (!open_) {
    // An open failure's own code is kept, so the caller sees why the port never opened; otherwise
    // it gets kErrNotOpen.
    Fail(failure_.code != 0 ? failure_.code : kErrNotOpen, "_Err_OpenPort");
    return failure_.code;
  }
  // A stale answer to an earlier request is dropped before writing, so it is not read as the reply
  // to these bytes.
  DropLateReply();
  const int result = Write(bytes);
  if (result != kResultOk) Fail(result, "_Err_WriteData");
  return result;
}

std::string PrinterSession::Exchange(std::string_view bytes, int waitMs, int maximum) {
  if (Request(bytes) != kResultOk) return {};
  Wait(waitMs);
  // A negative maximum gives an empty buffer.
  std::string reply(static_cast<std::size_t>(maximum > 0 ? maximum : 0), '\0');
  int count = 0;
  const int result = Read(reinterpret_cast<std::uint8_t*>(reply.data()), maximum, &count);
  if (result != kResultOk) {
    // The answer may still come; the next request drops it first.
    MarkReplyOutstanding();
    Fail(result, "_Err_ReadData");
    return {};
  }
  // No bytes is not a failure: the answer may still arrive, so it is marked for the next request
  // to drop.
  if (count <= 0) MarkReplyOutstanding();
  // The count is clamped to 0..maximum: for example, -1 gives an empty reply, and 300 with maximum
  // 256 keeps 256 bytes.
  reply.resize(static_cast<std::size_t>(count < 0 ? 0 : (count > maximum ? maximum : count)));
  return reply;
}

bool PrinterSession::Active() { return depth > 0; }

int PrinterSession::OpenCount() { return openCount; }

}  // namespace tarq
