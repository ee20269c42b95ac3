/*
 * Keeps the 25 numbered texts in a static array guarded by a mutex. LoadNumberedTexts reads every
 * key into a local array and moves it in under the lock, so readers see either the old set or the
 * new one. Both NumberedText overloads return copies taken under the same lock.
 */
#include "language/NumberedTexts.h"

#include <array>
#include <cctype>
#include <mutex>

#include "core/Settings.h"

namespace tarq {

namespace {

std::mutex& Guard() {
  static std::mutex mutex;
  return mutex;
}

std::array<std::string, kNumberedTextCount>& Texts() {
  static std::array<std::string, kNumberedTextCount> texts;
  return texts;
}

constexpr std::string_view kPrefix = "Lang000100";

}  // namespace

std::string NumberedTextKey(int number) {
  std::string key(kPrefix);
  // Only the last two decimal digits are used: 7 gives "Lang00010007", 25 gives "Lang00010025",
  // and 125 also gives "Lang00010025".
  key += static_cast<char>('0' + number / 10 % 10);
  key += static_cast<char>('0' + number % 10);
  return key;
}

void LoadNumberedTexts() {
  std::array<std::string, kNumberedTextCount> loaded;
  // The reads happen outside the lock, so lookups are not blocked while the language file is read.
  for (int n = 1; n <= kNumberedTextCount; ++n) loaded[n - 1] = LookupText(NumberedTextKey(n));
  std::lock_guard lock(Guard());
  Texts() = std::move(loaded);
}

std::string NumberedText(int number) {
  if (number < 1 || number > kNumberedTextCount) return {};
  std::lock_guard lock(Guard());
  return Texts()[number - 1];
}

// The prefix is matched without regard to case, so "lang00010007" returns text 7. "Lang00010000"
// parses to 0 and returns empty through the range check.
std::string NumberedText(std::string_view key) {
  if (key.size() != kPrefix.size() + 2) return {};
  for (std::size_t i = 0; i < kPrefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(key[i])) !=
        std::tolower(static_cast<unsigned char>(kPrefix[i]))) {
      return {};
    }
  }
  const char tens = key[kPrefix.size()];
  const char ones = key[kPrefix.size() + 1];
  if (tens < '0' || tens > '9' || ones < '0' || ones > '9') return {};
  return NumberedText((tens - '0') * 10 + (ones - '0'));
}

}  // namespace tarq
