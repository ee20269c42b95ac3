/*
 * Parses fault rules from their text form, prints them back, and keeps them in a locked table that
 * the emulator asks once per command. ParseFault strips suffixes from the right end in the order
 * COUNT, SKIP, COMMAND, PARAM, then matches what is left against the kind names. FaultText writes
 * the fields back in that same textual order. FaultTable::Take walks the rules in the order they
 * were added, spending a rule's skip before its count.
 */
#include "emulator/Faults.h"

#include <charconv>

namespace tarq::emu {

namespace {

struct KindName {
  FaultKind kind;
  const char* name;
};
// The one table behind both parsing and printing; a kind name must equal the whole remaining text,
// so "late " or "Late" is not recognised.
constexpr KindName kKinds[] = {
    {FaultKind::NoReply, "no-reply"}, {FaultKind::Late, "late"},
    {FaultKind::Short, "short"},      {FaultKind::BadChecksum, "bad-checksum"},
    {FaultKind::BadEcho, "bad-echo"}, {FaultKind::Refuse, "refuse"},
    {FaultKind::Drop, "drop"},
};

bool ToInt(const std::string& text, int& out) {
  if (text.empty()) return false;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  // Accepts only a whole, non-empty run of digits that fits an int and is not negative, so "3x",
  // "-1" and "" all fail.
  return ec == std::errc() && p == text.data() + text.size() && out >= 0;
}

}  // namespace

std::optional<FaultRule> ParseFault(const std::string& text) {
  FaultRule rule;
  std::string rest = text;
  if (auto star = rest.rfind('*'); star != std::string::npos) {
    // Trace of "late=300@getval*2": the count is 2, leaving "late=300@getval"; there is no '#';
    // the command is "getval"; the param is 300. A count or skip of 0 is refused rather than read
    // as absent.
    if (!ToInt(rest.substr(star + 1), rule.count) || rule.count == 0) return std::nullopt;
    rest.resize(star);
  }
  if (auto hash = rest.rfind('#'); hash != std::string::npos) {
    if (!ToInt(rest.substr(hash + 1), rule.skip) || rule.skip == 0) return std::nullopt;
    rest.resize(hash);
  }
  if (auto at = rest.find('@'); at != std::string::npos) {
    rule.command = rest.substr(at + 1);
    if (rule.command.empty()) return std::nullopt;
    rest.resize(at);
  }
  std::string param;
  if (auto eq = rest.find('='); eq != std::string::npos) {
    param = rest.substr(eq + 1);
    rest.resize(eq);
    if (!ToInt(param, rule.param)) return std::nullopt;
  }
  for (const auto& k : kKinds) {
    if (rest == k.name) {
      rule.kind = k.kind;
      bool takesParam = k.kind == FaultKind::Late || k.kind == FaultKind::Refuse || k.kind == FaultKind::Short;
      // A parameter on no-reply, bad-checksum, bad-echo or drop makes the whole rule invalid, and
      // a refuse status above 255 would not fit its byte.
      if (!param.empty() && !takesParam) return std::nullopt;
      if (k.kind == FaultKind::Refuse && rule.param > 255) return std::nullopt;
      return rule;
    }
  }
  return std::nullopt;
}

std::string FaultText(const FaultRule& rule) {
  std::string out;
  for (const auto& k : kKinds)
    if (k.kind == rule.kind) out = k.name;
  if (rule.param >= 0) out += "=" + std::to_string(rule.param);
  if (!rule.command.empty()) out += "@" + rule.command;
  if (rule.skip > 0) out += "#" + std::to_string(rule.skip);
  if (rule.count >= 0) out += "*" + std::to_string(rule.count);
  return out;
}

void FaultTable::Add(const FaultRule& rule) {
  std::lock_guard lock(mutex_);
  rules_.push_back(rule);
}

void FaultTable::Clear() {
  std::lock_guard lock(mutex_);
  rules_.clear();
}

std::optional<FaultRule> FaultTable::Take(const std::string& kind, const std::string& key) {
  std::lock_guard lock(mutex_);
  for (auto it = rules_.begin(); it != rules_.end(); ++it) {
    const std::string& c = it->command;
    // A rule without a command matches everything; "getval" matches every getval, while
    // "getval:ppl" matches only that key and never a command with an empty key.
    bool match = c.empty() || c == kind || (!key.empty() && c == kind + ":" + key);
    if (!match) continue;
    if (it->skip > 0) {
      --it->skip;
      // A rule that is still skipping lets the command go on to later rules, so another rule may
      // still fault this same command.
      continue;
    }
    FaultRule used = *it;
    // Unlimited rules (count -1) are never removed; a limited one is erased when its last use is
    // taken, and the returned copy holds the count before this use. "drop@download-packet#1*1"
    // skips the first packet, drops the second, then is gone.
    if (it->count > 0 && --it->count == 0) rules_.erase(it);
    return used;
  }
  return std::nullopt;
}

}  // namespace tarq::emu
