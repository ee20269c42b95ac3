// The raised status conditions of PrinterEngine (see StatusWords.h).
#include "emulator/PrinterEngine.h"

namespace tarq::emu {

void PrinterEngine::RaiseStatus(uint8_t byte17, uint8_t byte18, int clearAfter) {
  status17_ = byte17;
  status18_ = byte18;
  statusClearAfter_ = clearAfter;
  dirty_ = true;
}

void PrinterEngine::StatusAnswered() {
  if (statusClearAfter_ <= 0) return;
  if (--statusClearAfter_ > 0) return;
  // The condition is over (paper loaded, cover closed): the model's usual status again.
  status17_ = profile_.statusByte17;
  status18_ = profile_.statusByte18;
  statusClearAfter_ = -1;
  dirty_ = true;
}

}  // namespace tarq::emu
