// Holding the printer's port for a whole read or Set of a key-value form.
//
// The device exchanges hold a printer session (device/PrinterSession.h) for the span of one read
// or one Set, so every getval/getkey/setval/setkey and the closing "do" go over one connection
// and the port layer's own open and release steps inside fold into it. A test may leave the
// hold empty to let each step open for itself.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace tarq {

struct PortHold {
  std::shared_ptr<void> holder;  // keeps the port open while it lives
  std::string failure;           // the open failure's text (the port layer's own box text)
  bool Held() const { return failure.empty(); }
};
using PortHolder = std::function<PortHold()>;

// A printer session on the current port for the current family.
PortHold HoldPrinterSession();

}  // namespace tarq
