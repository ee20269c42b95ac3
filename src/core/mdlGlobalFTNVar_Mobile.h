// TFTNVar: the built-in feature model lists, built at start-up from the built-in model groups.
#pragma once

#include <string>
#include <string_view>

namespace tarq {

inline constexpr std::string_view kFeatureReadPrtBasicInfo = "FTNNo_ReadPrtBasicInfo_0";
// The built-in group that answers it.
inline constexpr std::string_view kReadPrtBasicInfoGroup = "ReadPrtBasicInfoModels";

class TFTNVar {
 public:
  // Builds the lists from the built-in model groups (step 4 of the first show).
  void Build();

  // The list answering a feature number; empty for every number this build does not ask.
  std::string ListForFeature(std::string_view featureNumber) const;

  // ",A,B," form: a comma before every name and one after the last; empty when no names.
  const std::string& ReadPrtBasicInfoList() const { return readPrtBasicInfo_; }

 private:
  std::string readPrtBasicInfo_;
};

// Normalises a comma-separated list to the ",A,B," form (empty pieces dropped).
std::string ToModelListText(std::string_view commaSeparated);

}  // namespace tarq
