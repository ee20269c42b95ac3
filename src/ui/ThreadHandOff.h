// Work handed from one thread to another through Qt's event queue (QMetaObject::invokeMethod) is
// ordered by Qt's own locks, futexes that ThreadSanitizer cannot see, so it would take what the
// sender wrote before posting and the posted call reads for a race. These two marks add an order
// it can see: the sending side marks the hand-off just before it posts, the posted call marks the
// take-over first thing (and the other way round for an answer that comes back). Both take one
// mutex of ours, briefly and almost never contended.
#pragma once

namespace tarq {

void MarkHandOff();
void MarkTakeOver();

}  // namespace tarq
