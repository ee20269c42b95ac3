#include "params/PortHold.h"

#include "device/PrinterSession.h"

namespace tarq {

PortHold HoldPrinterSession() {
  auto session = std::make_shared<PrinterSession>();
  PortHold hold;
  if (!session->IsOpen()) {
    hold.failure = session->Failure().text;
    if (hold.failure.empty()) hold.failure = "error:" + std::to_string(session->Failure().code);
    return hold;  // nothing held: the session closed nothing it did not open
  }
  hold.holder = std::move(session);
  return hold;
}

}  // namespace tarq
