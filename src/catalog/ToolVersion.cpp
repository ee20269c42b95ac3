/*
 * Keeps an owned, ordered list of tool-version choices and finds entries by code or by displayed
 * text.
 */
#include "catalog/ToolVersion.h"

namespace tarq {

void TObj_Ult_PrtVerOfToolMg::Add(std::unique_ptr<TObj_Ult_PrtVerOfToolA> entry) {
  // Null entries are ignored.
  if (entry) entries_.push_back(std::move(entry));
}

void TObj_Ult_PrtVerOfToolMg::Clear() {
  while (!entries_.empty()) entries_.pop_back();
}

// Returns the first entry with an exactly equal code.
const TObj_Ult_PrtVerOfToolA* TObj_Ult_PrtVerOfToolMg::FindByCode(const std::string& code) const {
  for (const auto& entry : entries_) {
    if (entry->Code == code) return entry.get();
  }
  return nullptr;
}

const TObj_Ult_PrtVerOfToolA* TObj_Ult_PrtVerOfToolMg::FindByDisplay(
    const std::string& display) const {
  for (const auto& entry : entries_) {
    // Because Name is "code=display", the full line also finds the entry.
    if (entry->Display == display || entry->Name == display) return entry.get();
  }
  return nullptr;
}

}  // namespace tarq
