/*
 * Fills one shared TCommonWords record with the current language's texts. A table pairs each
 * language key with a pointer to the record field it fills. LoadCommonWords walks that table once,
 * reading each key with LookupText, then takes FrontLearnDone from the text table, so
 * LoadTextTable must run first. The finished record replaces the global in a single move.
 * CommonWords hands out a reference to that global, and CommonWordKeys exposes the same keys in
 * table order.
 */
#include "language/CommonWords.h"

#include <array>

#include "core/Settings.h"
#include "language/TextTable.h"

namespace tarq {

namespace {

struct WordEntry {
  const char* key;
  // A pointer to a data member, so words.*entry.field picks the same field out of whichever
  // TCommonWords it is applied to.
  std::string TCommonWords::*field;
};

// The count in the type must equal the entries listed. FrontLearnDone is deliberately absent
// because it comes from the text table, not from LookupText.
constexpr std::array<WordEntry, 62> kWords = {{
    {"_MSG_Title_Message", &TCommonWords::MSG_Title_Message},
    {"_MSG_Title_Error", &TCommonWords::MSG_Title_Error},
    {"_MSG_Title_Warn", &TCommonWords::MSG_Title_Warn},
    {"_Read", &TCommonWords::Read},
    {"_Set", &TCommonWords::Set},
    {"_Print", &TCommonWords::Print},
    {"_Close", &TCommonWords::Close},
    {"_ConnectOK", &TCommonWords::ConnectOK},
    {"_AlignLeft", &TCommonWords::AlignLeft},
    {"_Center", &TCommonWords::Center},
    {"_AlignRight", &TCommonWords::AlignRight},
    {"_DownloadSuccess", &TCommonWords::DownloadSuccess},
    {"_ParaSet", &TCommonWords::ParaSet},
    {"_ParaSet_OK", &TCommonWords::ParaSet_OK},
    {"_ParaSet_Fail", &TCommonWords::ParaSet_Fail},
    {"_Support", &TCommonWords::Support},
    {"_UnSupport", &TCommonWords::UnSupport},
    {"_Enable", &TCommonWords::Enable},
    {"_Disable", &TCommonWords::Disable},
    {"_On", &TCommonWords::On},
    {"_Off", &TCommonWords::Off},
    {"_PaperType_Auto", &TCommonWords::PaperType_Auto},
    {"_PaperType_Receipt", &TCommonWords::PaperType_Receipt},
    {"_PaperType_Label", &TCommonWords::PaperType_Label},
    {"_PaperType_BlackMark", &TCommonWords::PaperType_BlackMark},
    {"_PaperType_BlackMark_B", &TCommonWords::PaperType_BlackMark_B},
    {"_PaperType_BlackMark_F", &TCommonWords::PaperType_BlackMark_F},
    {"_PaperType_BlackMark_LB", &TCommonWords::PaperType_BlackMark_LB},
    {"_PaperType_BlackMark_LF", &TCommonWords::PaperType_BlackMark_LF},
    {"_PaperType_BlackMark_RB", &TCommonWords::PaperType_BlackMark_RB},
    {"_PaperType_BlackMark_RF", &TCommonWords::PaperType_BlackMark_RF},
    {"_PaperType_BlackMark_Mid", &TCommonWords::PaperType_BlackMark_Mid},
    {"_PrintType1", &TCommonWords::PrintType1},
    {"_PrintType2", &TCommonWords::PrintType2},
    {"_Density1", &TCommonWords::Density1},
    {"_Density2", &TCommonWords::Density2},
    {"_Density3", &TCommonWords::Density3},
    {"_Density4", &TCommonWords::Density4},
    {"_DensityA", &TCommonWords::DensityA},
    {"_DensityB", &TCommonWords::DensityB},
    {"_DensityC", &TCommonWords::DensityC},
    {"_DensityD", &TCommonWords::DensityD},
    {"_BTSet", &TCommonWords::BTSet},
    {"_BTName", &TCommonWords::BTName},
    {"_BTPWD", &TCommonWords::BTPWD},
    {"_Other", &TCommonWords::Other},
    {"_LanguageSet", &TCommonWords::LanguageSet},
    {"_Err_CreatePrinter", &TCommonWords::Err_CreatePrinter},
    {"_Err_OpenPort", &TCommonWords::Err_OpenPort},
    {"_Err_WriteData", &TCommonWords::Err_WriteData},
    {"_Err_ReadData", &TCommonWords::Err_ReadData},
    {"_Err_FileNotExist", &TCommonWords::Err_FileNotExist},
    {"_Err_Receive", &TCommonWords::Err_Receive},
    {"_Err_ImageToBitmap", &TCommonWords::Err_ImageToBitmap},
    {"_Err_ImportNull", &TCommonWords::Err_ImportNull},
    {"_Err_CheckSum", &TCommonWords::Err_CheckSum},
    {"_Err_ParaSet", &TCommonWords::Err_ParaSet},
    {"_Err_ProtocolFunction", &TCommonWords::Err_ProtocolFunction},
    {"_Err_FileToBig", &TCommonWords::Err_FileToBig},
    {"_Err_BTPWD_Len", &TCommonWords::Err_BTPWD_Len},
    {"_E_IC", &TCommonWords::E_IC},
    {"_E_ITW", &TCommonWords::E_ITW},
}};

// Built at compile time by an immediately invoked lambda, so the key pointers are string literals
// of static lifetime, in the same order as kWords.
constexpr auto kKeys = [] {
  std::array<const char*, kWords.size()> keys{};
  for (std::size_t i = 0; i < kWords.size(); ++i) keys[i] = kWords[i].key;
  return keys;
}();

// Default-constructed, so every field reads as empty text until the first LoadCommonWords.
TCommonWords gWords;

}  // namespace

const TCommonWords& CommonWords() { return gWords; }

void LoadCommonWords() {
  // Filled as a local and moved in at the end, so gWords changes only after every key has been
  // read.
  TCommonWords words;
  for (const auto& entry : kWords) words.*entry.field = LookupText(entry.key);
  // LookupTableText gives empty text when the table has not been loaded or lacks the key, so this
  // field silently stays empty if the text table is loaded later.
  words.FrontLearnDone = LookupTableText("Lang_All_00210379_11");
  gWords = std::move(words);
}

const char* const* CommonWordKeys(int* count) {
  // count may be null; the key array is returned either way, and the count is the table size of
  // 62.
  if (count != nullptr) *count = static_cast<int>(kKeys.size());
  return kKeys.data();
}

}  // namespace tarq
