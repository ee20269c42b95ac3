/*
 * Connects the named-parameter forms to the printer through a table of callbacks.
 * DeviceNamedExchange fills the table from the device layer, and ReadNamedValues and
 * WriteNamedValues call only the callbacks, any of which may be empty. Both take the port hold
 * first, then open, exchange and close. During a read, NamedParamTaken decides for each entry
 * whether it is asked for.
 */
#include "params/NamedExchange.h"

#include "device/mdlCommands.h"
#include "device/mdlDevBasePrt.h"

namespace tarq {

NamedExchange DeviceNamedExchange() {
  NamedExchange exchange;
  exchange.Open = [] { return OpenCurrent(); };
  // Closing keeps the library printer: the do command after a Set opens the port again.
  exchange.Close = [] { CloseForFamily(); };
  // Every name passes through QuoteKey before it reaches the getval, setval or do command.
  exchange.Get = [](std::string_view name) { return GetValue(QuoteKey(name)); };
  exchange.Set = [](std::string_view name, std::string_view value, bool lower) {
    if (lower) {
      SetValueLower(QuoteKey(name), value);
    } else {
      SetValue(QuoteKey(name), value);
    }
  };
  exchange.Do = [](std::string_view name) { DoCommand(QuoteKey(name)); };
  exchange.Hold = [] { return HoldPrinterSession(); };
  return exchange;
}

bool NamedParamTaken(NamedForm form, const ModelContext& context, bool releaseSettable,
                     bool bluetoothRead, std::string_view entry) {
  if (form == NamedForm::M08) {
    if (entry == "bt_mac") return NamedBluetoothInUse(context);
    if (entry == "bt_name" || entry == "bt_pwd") return NamedBluetoothInUse(context) && bluetoothRead;
    // On M08 the Bluetooth entries are settled before the exclusion groups are consulted.
    if (NamedParamExcluded(entry, context)) return false;
  } else if (entry == "sw_ribbon") {
    return false;
  }
  if (entry == "bt_name" || entry == "bt_pwd") return bluetoothRead;
  if (entry == "stickers_times") return releaseSettable;
  return true;
}

std::string NamedReadResult::Reply(std::string_view entry) const {
  // Searching from the end returns the later reply of an entry read twice, such as "ppl".
  for (auto it = replies.rbegin(); it != replies.rend(); ++it) {
    if (it->entry == entry) return it->reply;
  }
  return {};
}

NamedReadResult ReadNamedValues(const NamedExchange& x, NamedForm form, const ModelContext& context,
                                bool releaseSettable,
                                const std::function<void(std::string_view entry)>& beforeReading) {
  NamedReadResult result;
  const PortHold hold = x.Hold ? x.Hold() : PortHold{};
  if (!hold.Held()) {
    result.openFailure = hold.failure;
    return result;
  }
  // A failed Open leaves opened false with openFailure empty; only the hold failure above carries
  // text.
  if (!x.Open || !x.Open()) return result;
  result.opened = true;
  for (std::string_view entry : NamedReadOrder(form)) {
    // Without a Bluetooth address nothing of the Bluetooth group is read.
    const bool bluetoothRead = !result.Reply("bt_mac").empty();
    if (!NamedParamTaken(form, context, releaseSettable, bluetoothRead, entry)) continue;
    const std::string name = entry == kCoverVariable ? result.coverName : std::string(entry);
    if (beforeReading) beforeReading(entry);
    const std::string reply = x.Get ? x.Get(name) : std::string();
    result.anyAnswer |= !reply.empty();
    result.replies.push_back({std::string(entry), name, reply});
    // The version reply names the cover variable, which is used for kCoverVariable entries that
    // follow it.
    if (entry == "version") result.coverName = CoverPositionName(reply);
  }
  if (x.Close) x.Close();
  return result;
}

bool WriteNamedValues(const NamedExchange& x, const std::vector<NamedWrite>& writes,
                      std::string* openFailure) {
  if (writes.empty()) return false;  // nothing to write: no restart either
  const PortHold hold = x.Hold ? x.Hold() : PortHold{};
  if (!hold.Held()) {
    if (openFailure) *openFailure = hold.failure;
    return false;
  }
  if (!x.Open || !x.Open()) return false;
  if (x.Set) {
    // Without a Set callback the port is still opened and the restart is still sent.
    for (const NamedWrite& write : writes) x.Set(write.name, write.value, write.lower);
  }
  if (x.Close) x.Close();
  if (x.Do) x.Do("reset_printer");
  return true;
}

}  // namespace tarq
