/*
 * Builds the single built-in feature model list at start-up from its built-in group text and
 * answers it by feature number. ListForFeature returns an empty list until Build has run.
 */
#include "core/mdlGlobalFTNVar_Mobile.h"

#include "core/BuiltInGroups.h"
#include "core/Settings.h"
#include "core/TextFile.h"

namespace tarq {

// Example: " A, ,B" gives ",A,B,", and text with no names gives "".
std::string ToModelListText(std::string_view commaSeparated) {
  std::string out;
  for (const auto& piece : SplitText(commaSeparated, ",")) {
    const auto name = TrimBlanks(piece);
    if (name.empty()) continue;
    out += ",";
    out += name;
  }
  if (!out.empty()) out += ",";
  return out;
}

void TFTNVar::Build() {
  readPrtBasicInfo_ = ToModelListText(BuiltInGroupText(kReadPrtBasicInfoGroup));
}

std::string TFTNVar::ListForFeature(std::string_view featureNumber) const {
  if (featureNumber == kFeatureReadPrtBasicInfo) return readPrtBasicInfo_;
  return {};
}

}  // namespace tarq
