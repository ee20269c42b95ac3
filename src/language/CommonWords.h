// The common words and messages shared by all forms, read after the text table. One variable
// each; LoadCommonWords refreshes them all for the current language.
#pragma once

#include <string>

namespace tarq {

struct TCommonWords {
  std::string MSG_Title_Message;   // caption of information boxes
  std::string MSG_Title_Error;     // caption of error boxes
  std::string MSG_Title_Warn;      // caption of questions
  std::string Read;
  std::string Set;
  std::string Print;
  std::string Close;
  std::string ConnectOK;
  std::string AlignLeft;
  std::string Center;
  std::string AlignRight;
  std::string DownloadSuccess;
  std::string ParaSet;
  std::string ParaSet_OK;
  std::string ParaSet_Fail;
  std::string Support;
  std::string UnSupport;
  std::string Enable;
  std::string Disable;
  std::string On;
  std::string Off;
  std::string PaperType_Auto;
  std::string PaperType_Receipt;
  std::string PaperType_Label;
  std::string PaperType_BlackMark;
  std::string PaperType_BlackMark_B;
  std::string PaperType_BlackMark_F;
  std::string PaperType_BlackMark_LB;
  std::string PaperType_BlackMark_LF;
  std::string PaperType_BlackMark_RB;
  std::string PaperType_BlackMark_RF;
  std::string PaperType_BlackMark_Mid;
  std::string PrintType1;
  std::string PrintType2;
  std::string Density1;
  std::string Density2;
  std::string Density3;
  std::string Density4;
  std::string DensityA;
  std::string DensityB;
  std::string DensityC;
  std::string DensityD;
  std::string BTSet;
  std::string BTName;
  std::string BTPWD;
  std::string Other;
  std::string LanguageSet;
  std::string Err_CreatePrinter;
  std::string Err_OpenPort;
  std::string Err_WriteData;
  std::string Err_ReadData;
  std::string Err_FileNotExist;
  std::string Err_Receive;
  std::string Err_ImageToBitmap;
  std::string Err_ImportNull;
  std::string Err_CheckSum;
  std::string Err_ParaSet;
  std::string Err_ProtocolFunction;
  std::string Err_FileToBig;
  std::string Err_BTPWD_Len;
  std::string E_IC;
  std::string E_ITW;
  // The message after a front-sensor calibration: text-table entry "Lang_All_00210379_11".
  std::string FrontLearnDone;
};

// The words of the current language (empty until LoadCommonWords).
const TCommonWords& CommonWords();

// Reads every common word with LookupText and copies the front-calibration message from the text
// table (so LoadTextTable runs first).
void LoadCommonWords();

// The language key of every common word, in order (for checks of the shipped language files).
const char* const* CommonWordKeys(int* count);

}  // namespace tarq
