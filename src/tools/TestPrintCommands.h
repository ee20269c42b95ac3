// The test print: the label texts the three print-text windows compose for a typed text, in the
// command language of the printer, the code-page conversion of that text, and the exchanges that
// send it. No Qt: the windows and tarq-cli share it.
//
// Every exchange here runs inside one PrinterSession and raises no message box: a failure comes
// back as the language key (and text) the caller shows, so the exchange can run away from the
// window thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarq {

// The lines of a text printed line by line: every CR LF becomes LF, then the text is split at LF
// (an empty last line stays a line).
std::vector<std::string> PrintTextLines(std::string_view text);

// "{0}", "{1}", "{2}" replaced in every occurrence, without regard to case.
std::string FillTemplate(std::string_view pattern, std::string_view a0, std::string_view a1,
                         std::string_view a2);

// UTF-8 text converted to a Windows code page number (936, 1252, 1258 …) with iconv; 65001 gives
// the text unchanged. nullopt when the code page is unknown or a character has no byte in it.
std::optional<std::string> ConvertToCodePage(std::string_view utf8, int codePage);

// The encoding choice of a print-text window.
struct PrintEncoding {
  bool ticked = false;  // the encoding check box
  int codePage = 0;     // code page of the chosen item
  // UTF-8 flag: ticked and the chosen code page is 65001.
  bool Utf8() const { return ticked && codePage == 65001; }
};

// ---- Forms 1 and 2 (label windows) ----------------------------------------------------------

// The label job of the TSPL path, one string per write: CLS, SIZE, one TEXT per line, PRINT 1.
// m10Utf8: the model is listed under M10_PrintText and the UTF-8 flag is set (TEXT lines in font
// "Z", to be converted to the chosen code page); vectorFont: the model uses font "9".
std::vector<std::string> ComposeTsplLabelJob(const std::vector<std::string>& lines,
                                             std::string_view widthText,
                                             std::string_view heightText, bool m10Utf8,
                                             bool vectorFont);
// Form 2's CPCL branch: one three-line label per text line.
std::string ComposeCpclLabelsPerLine(const std::vector<std::string>& lines);
// Form 1's CPCL page, one string per write: the header with the height, " PW " width, one TEXT
// per line, "FORM" when paperMode, "PRINT". A box text that is not a number gives 1680 (height)
// or 576 (width) dots; otherwise the millimetres × 8.
std::vector<std::string> ComposeCpclPage(const std::vector<std::string>& lines,
                                         std::string_view widthText, std::string_view heightText,
                                         bool paperMode);

// Empty when every line can go into the label job (a TEXT line of the CPCL page runs to its
// line end; the TSPL one holds the line between double quotes); else the refusal's text.
std::string LabelTextRefusal(const std::vector<std::string>& lines, bool cpcl);

struct LabelPrintRequest {
  int form = 2;  // 1 or 2
  std::string text;
  std::string widthText = "30";
  std::string heightText = "30";
  PrintEncoding encoding;
};

// The result of a print: empty errorKey when everything was sent; otherwise the language key of
// the error box ("_Err_OpenPort", "_Err_WriteData", "_Err_ImportNull") and its full text.
// notice: an information box to show before the error (or on success), empty for none.
struct PrintOutcome {
  std::string errorKey;
  std::string errorText;
  std::string notice;
  int printType = 0;  // form 3: the print type used
  bool Ok() const { return errorKey.empty(); }
};

// Prints with the selected printer (Module(): base and list name, catalog lists, features).
PrintOutcome PrintLabelText(const LabelPrintRequest& request);

// ---- Form 3 ---------------------------------------------------------------------------------

struct TextPrintRequest {
  std::string text;
  PrintEncoding encoding;
  std::string printableHeight = "160";  // cmbPrintableHeight (TestPrintHeightModels)
  std::string rowHeight = "30";         // cmbRowHeight (TestPrintRowHeightModels)
  // Debug mode: an empty text may be printed, and the chosen print type may be replaced.
  bool debugMode = false;
  std::optional<int> typeOverride;
};

struct TextPrintOptions {
  bool m10Utf8 = false;           // M10_PrintText model with the UTF-8 flag
  bool heightModel = false;       // TestPrintHeightModels
  bool lineModel = false;         // TestPrintLineModels
  bool rowHeightModel = false;    // TestPrintRowHeightModels
};

// The text of print types 1 … 6 (see the window's documentation in the README). For type 6 a
// printable height or row height that is not a number is replaced (80, 30) and written back.
std::string ComposeTextPrint(int type, std::string_view text, const TextPrintOptions& options,
                             std::string* printableHeight, std::string* rowHeight);

// Empty when the text can go into a job of the print type: types 1 and 3 put each line into a
// ZPL field, 4 between EPL's double quotes, 6 into CPCL TEXT lines; 2 and 5 send the text as it
// is. Else the refusal's text.
std::string TextPrintRefusal(int type, std::string_view text, const TextPrintOptions& options);

// The print type of a model: 1 for M12_PrintText models, else by the command family (CPCL → the
// key query's result passed in cpclType, ZPL 3, EPL 4, others 5).
int TextPrintTypeForFamily(bool m12Model, int family, int cpclType);

// Prints with the selected printer. printableHeight and rowHeight of the request may be
// rewritten (type 6); the caller puts them back into its boxes.
PrintOutcome PrintPlainText(TextPrintRequest& request);

}  // namespace tarq
