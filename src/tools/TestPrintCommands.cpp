/*
 * Builds and sends test prints of typed text. Labels go out as TSPL, or as CPCL pages for models
 * the catalog lists; plain text goes out as print types 1 to 6 in the command language of the
 * printer family. Before anything is sent, every line is checked against the quoting rules of its
 * command language: PrintLabelText refuses before opening the port, PrintPlainText after opening
 * it but before writing. Each print then composes its job with the Compose functions and writes it
 * piece by piece. Model features come from printer-type catalog lists and program model groups,
 * and iconv converts text from UTF-8 to a code page when the encoding asks for it.
 */
#include "tools/TestPrintCommands.h"

#include <iconv.h>

#include <cctype>
#include <cerrno>
#include <cstdint>

#include "catalog/CatalogFiles.h"
#include "core/FunctionDispatch.h"
#include "core/mdlGlobalVar.h"
#include "core/MessageBoxes.h"
#include "core/Prompt.h"
#include "core/Settings.h"
#include "core/TextFile.h"
#include "core/WaitClock.h"
#include "device/DeviceErrors.h"
#include "device/mdlCommands.h"
#include "device/mdlDevBasePrt.h"
#include "device/PrinterSession.h"
#include "language/TextTable.h"

namespace tarq {

namespace {

// Line n is printed at y = 10 + 54 × n dots, so the third line (n = 2) sits at 118.
constexpr int kLineStep = 54;  // dots between printed lines

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

void ReplaceNoCase(std::string& text, std::string_view key, std::string_view value) {
  const std::string lowKey = Lower(key);
  std::size_t at = 0;
  while (true) {
    // The lower-case copy is remade on each pass, because each replacement shifts the text's
    // positions.
    const std::string low = Lower(text);
    at = low.find(lowKey, at);
    if (at == std::string::npos) return;
    text.replace(at, key.size(), value);
    // The search resumes after the inserted value, so a value that contains the key is not
    // replaced again.
    at += value.size();
  }
}

std::optional<int> WholeNumber(std::string_view text) {
  text = TrimBlanks(text);
  // Nine digits at most keeps the value below 10^9, inside int. No sign is accepted, and "0" gives
  // 0.
  if (text.empty() || text.size() > 9) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::string ErrorText(std::string_view key) { return LookupText(key); }

PrintOutcome Failed(std::string_view key, std::string text) {
  PrintOutcome outcome;
  outcome.errorKey = std::string(key);
  outcome.errorText = std::move(text);
  return outcome;
}

// A model list of the printer-type catalog ("M10_PrintText") holds the selected base name.
bool CatalogHolds(std::string_view key, ModelListForm form = ModelListForm::Enclosed) {
  return InModelList(ReadCatalog(Module().PrinterTypeListFile, kParameterSetSection, key),
                     Module().PrinterBasName, form);
}

bool GroupHolds(std::string_view group, std::string_view name) {
  // Matched against whatever name the caller passes: the base name in PrintPlainText, the listed
  // name for TsplTextOnlyNames.
  return ModelListSource::Program().InGroup(group, name);
}

}  // namespace

std::vector<std::string> PrintTextLines(std::string_view text) {
  std::string unified;
  unified.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A CR directly before an LF is dropped, so CR LF and LF both end a line; a lone CR stays in
    // the text.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    unified += text[i];
  }
  return SplitText(unified, "\n");
}

std::string FillTemplate(std::string_view pattern, std::string_view a0, std::string_view a1,
                         std::string_view a2) {
  std::string out(pattern);
  // The values are put in last to first through markers, so a value holding "{1}" stays as typed.
  ReplaceNoCase(out, "{0}", "\x01");
  ReplaceNoCase(out, "{1}", "\x02");
  ReplaceNoCase(out, "{2}", "\x03");
  std::string result;
  for (char c : out) {
    if (c == '\x01') result += a0;
    else if (c == '\x02') result += a1;
    else if (c == '\x03') result += a2;
    else result += c;
  }
  return result;
}

std::optional<std::string> ConvertToCodePage(std::string_view utf8, int codePage) {
  // 65001 is the UTF-8 code page, so the text goes out unchanged.
  if (codePage == 65001) return std::string(utf8);
  const std::string name = "CP" + std::to_string(codePage);
  iconv_t cd = iconv_open(name.c_str(), "UTF-8");
  // A code page iconv does not know gives nullopt, and the callers then keep the UTF-8 bytes.
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out;
  std::string input(utf8);
  char* in = input.data();
  std::size_t inLeft = input.size();
  char buffer[256];
  while (inLeft > 0) {
    char* dst = buffer;
    std::size_t dstLeft = sizeof buffer;
    const std::size_t done = iconv(cd, &in, &inLeft, &dst, &dstLeft);
    // Whatever was converted before iconv stopped is kept, whether the buffer filled up or a bad
    // sequence was met.
    out.append(buffer, sizeof buffer - dstLeft);
    if (done != static_cast<std::size_t>(-1)) continue;
    // E2BIG only means the 256-byte buffer is full. After the flush above, the loop goes on
    // converting the rest.
    if (errno == E2BIG) continue;
    if (errno == EINVAL) break;  // a cut sequence at the end: dropped
    // A character without a byte in this code page becomes "?", as the system's conversion does;
    // the whole UTF-8 sequence is skipped.
    out += '?';
    std::size_t skip = 1;
    const auto lead = static_cast<unsigned char>(*in);
    // The lead byte gives the sequence length: 0xF0 and above is 4 bytes, 0xE0 is 3, 0xC0 is 2. A
    // stray continuation byte is skipped alone, and the skip never runs past the end of the input.
    if (lead >= 0xF0) skip = 4;
    else if (lead >= 0xE0) skip = 3;
    else if (lead >= 0xC0) skip = 2;
    if (skip > inLeft) skip = inLeft;
    in += skip;
    inLeft -= skip;
  }
  iconv_close(cd);
  return out;
}

std::vector<std::string> ComposeTsplLabelJob(const std::vector<std::string>& lines,
                                             std::string_view widthText,
                                             std::string_view heightText, bool m10Utf8,
                                             bool vectorFont) {
  std::vector<std::string> job;
  // Each piece stays separate: index 0 is CLS, 1 is SIZE, then one TEXT per line, with PRINT last.
  // PrintLabelText relies on this layout to find the text lines.
  job.push_back("CLS\r\n");
  job.push_back("SIZE " + std::string(TrimBlanks(widthText)) + " mm," +
                std::string(TrimBlanks(heightText)) + " mm\r\n");
  // m10Utf8 takes precedence over vectorFont; the third pattern is used when neither is set.
  const char* pattern = m10Utf8      ? "TEXT {0},{1},\"Z\",0,1,1,\"{2}\""
                        : vectorFont ? "TEXT {0},{1},\"9\",0,50,50,\"{2}\""
                                     : "TEXT {0},{1},\"0\",0,1,1,\"{2}\"";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // For example, the second line (i = 1) becomes TEXT 10,64 with the line as its quoted value.
    job.push_back(FillTemplate(pattern, "10", std::to_string(10 + kLineStep * static_cast<int>(i)),
                               lines[i]) +
                  "\r\n");
  }
  job.push_back("PRINT 1\r\n");
  return job;
}

std::string ComposeCpclLabelsPerLine(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) {
    // Each line is a page of its own, 80 high, printed at once. An empty list of lines gives an
    // empty string.
    text += "! 0 200 200 80 1\r\nTEXT 5 0 30 40 " + line + "\r\nPRINT\r\n";
  }
  return text;
}

std::vector<std::string> ComposeCpclPage(const std::vector<std::string>& lines,
                                         std::string_view widthText, std::string_view heightText,
                                         bool paperMode) {
  const auto heightMm = WholeNumber(heightText);
  const auto widthMm = WholeNumber(widthText);
  // Millimetres times 8 give dots, so a height of 30 gives 240. A blank or non-numeric box falls
  // back to 1680 by 576, which is 210 by 72 mm at the same rate. "0" is a number and gives 0.
  const int height = heightMm ? *heightMm * 8 : 1680;
  const int width = widthMm ? *widthMm * 8 : 576;
  std::vector<std::string> page;
  page.push_back("! 0 200 200 " + std::to_string(height) + " 1\r\n");
  page.push_back(" PW " + std::to_string(width) + "\r\n");
  for (std::size_t i = 0; i < lines.size(); ++i) {
    page.push_back("TEXT 5 0 10 " + std::to_string(10 + kLineStep * static_cast<int>(i)) + " " +
                   lines[i] + "\r\n");
  }
  // FORM goes before PRINT only when the paper-mode query answered with a non-zero byte.
  if (paperMode) page.push_back("FORM\r\n");
  page.push_back("PRINT\r\n");
  return page;
}

std::string LabelTextRefusal(const std::vector<std::string>& lines, bool cpcl) {
  for (const std::string& line : lines) {
    // CPCL puts the line bare on a TEXT line and TSPL puts it between quotes, hence the two rules.
    // The first refused line supplies the refusal text.
    std::string refusal = cpcl ? LineValueRefusal(line) : QuotedValueRefusal(line);
    if (!refusal.empty()) return refusal;
  }
  return {};
}

std::string TextPrintRefusal(int type, std::string_view text, const TextPrintOptions& options) {
  const std::vector<std::string> lines = PrintTextLines(text);
  for (const std::string& line : lines) {
    std::string refusal;
    // Types 2 and 5 send the text as typed and are not checked.
    if (type == 1 || type == 3) refusal = ZplFieldRefusal(line);
    if (type == 4) refusal = QuotedValueRefusal(line);
    if (type == 6) refusal = LineValueRefusal(line);
    if (!refusal.empty()) return refusal;
  }
  // Type 6 without the line models puts the whole text on one TEXT line.
  if (type == 6 && !options.lineModel) return LineValueRefusal(text);
  return {};
}

PrintOutcome PrintLabelText(const LabelPrintRequest& request) {
  const auto& state = Module();
  const std::vector<std::string> lines = PrintTextLines(request.text);
  // A feature "FTNNo_X" is on for the models of the catalog list "FTN_X".
  const bool cpcl = CatalogHolds("FTN_PrintText_Type1") &&
                    (request.form == 1 || !GroupHolds("TsplTextOnlyNames", state.PrinterDefName));
  // Refused before the port is opened: nothing is sent.
  if (std::string refusal = LabelTextRefusal(lines, cpcl); !refusal.empty()) {
    return Failed("_Err_QuotedValue", refusal);
  }
  PrinterSession session(SessionLibrary::Tspl);
  if (!session.IsOpen()) {
    // The text is the language text, a colon and the port layer's code, so a code of 5 ends in
    // ":5".
    return Failed("_Err_OpenPort", ErrorText("_Err_OpenPort") + ":" +
                                       std::to_string(session.Failure().code));
  }
  const auto writeFailed = [&] { return Failed("_Err_WriteData", ErrorText("_Err_WriteData")); };
  if (cpcl) {
    // The CPCL branch prints the text as it is, blanks only included.
    if (request.form == 2) {
      // Form 2 prints one page per line, all sent in a single write.
      if (session.Request(ComposeCpclLabelsPerLine(lines)) != kResultOk) return writeFailed();
      return {};
    }
    bool paperMode = false;
    if (CatalogHolds("FTN_PrintText_GetPaperMode")) {
      const std::string reply = session.Exchange(BuildGetKey(1, 206, 1), 50, 1);
      // A reply whose first byte is non-zero turns paper mode on; no reply leaves it off.
      paperMode = !reply.empty() && reply[0] != '\0';
    }
    const auto page = ComposeCpclPage(lines, request.widthText, request.heightText, paperMode);
    int result = kResultOk;
    // Every piece is written, but only the last piece's result (PRINT) decides the outcome.
    for (const auto& piece : page) result = session.Request(piece);
    if (result != kResultOk) return writeFailed();
    return {};
  }

  // Only the TSPL branch refuses a blank text.
  if (TrimBlanks(request.text).empty()) return Failed("_Err_ImportNull", ErrorText("_Err_ImportNull"));
  const bool m10Utf8 = CatalogHolds("M10_PrintText") && request.encoding.Utf8();
  // For M10 models printing in UTF-8, the Viet mode value is set before the job, and a failure
  // here ends the print.
  if (m10Utf8 && session.Request(BuildSetValue(kKeyVietMode, kVietModeValue, false)) != kResultOk) {
    return writeFailed();
  }
  const bool vectorFont = CatalogHolds("UseVectorFont", ModelListForm::Tail);
  const auto job =
      ComposeTsplLabelJob(lines, request.widthText, request.heightText, m10Utf8, vectorFont);
  for (std::size_t i = 0; i < job.size(); ++i) {
    std::string bytes = job[i];
    // CLS (index 0), SIZE (index 1) and PRINT (last) are skipped, so only TEXT lines are
    // converted, and only in M10 UTF-8 mode. A failed conversion sends the UTF-8 bytes instead.
    const bool textLine = i >= 2 && i + 1 < job.size();
    if (textLine && m10Utf8) {
      bytes = ConvertToCodePage(bytes, request.encoding.codePage).value_or(bytes);
    }
    const int result = session.Request(bytes);
    // CLS and PRINT 1 report their failure; a TEXT or SIZE line that did not go out shows in the
    // final write, which then fails too.
    if (result != kResultOk && (i == 0 || i + 1 == job.size())) return writeFailed();
  }
  return {};
}

std::string ComposeTextPrint(int type, std::string_view text, const TextPrintOptions& options,
                             std::string* printableHeight, std::string* rowHeight) {
  const std::vector<std::string> lines = PrintTextLines(text);
  const int count = static_cast<int>(lines.size());
  // This gives the ^LL label length: three lines make 3 × 54 + 100 = 262.
  const std::string length = std::to_string(count * kLineStep + 100);
  auto y = [](std::size_t i) { return std::to_string(10 + kLineStep * static_cast<int>(i)); };
  std::string out;
  switch (type) {
    case 1:
      out = "^XA\r\n^LL" + length;
      for (std::size_t i = 0; i < lines.size(); ++i) {
        // All type 1 fields sit on a single line between ^XA and ^XZ.
        out += "^FO0," + y(i) + "^A@N,50,50,E:SIMSUN.TTF^FD" + lines[i] + "^FS";
      }
      out += "\r\n^XZ\r\n";
      break;
    case 2:
      // Type 2 sends the text as typed with a CR LF, with no per-line layout.
      out = std::string(text) + "\r\n";
      break;
    case 3:
      if (options.m10Utf8) {
        out = BuildSetValue(kKeyVietMode, kVietModeValue, false);
        // ^CI32 is set once for the whole label, whereas the other branch puts ^CI14 before every
        // field.
        out += "^XA\r\n^CI32\r\n^LL" + length + "\r\n^LH0,0\r\n";
        for (std::size_t i = 0; i < lines.size(); ++i) {
          out += "^FO0," + y(i) + "^AZN,24,12^FD" + lines[i] + "^FS\r\n";
        }
      } else {
        out = "^XA\r\n^LL" + length + "\r\n^LH0,0\r\n";
        for (std::size_t i = 0; i < lines.size(); ++i) {
          out += "^FO0," + y(i) + "^CI14^A@N,24,24,E:SIMSUN.TTF^FD" + lines[i] + "^FS\r\n";
        }
      }
      out += "^XZ\r\n";
      break;
    case 4:
      out = "N\r\n";
      for (std::size_t i = 0; i < lines.size(); ++i) {
        out += "A10," + y(i) + ",0,1,2,2,N,\"" + lines[i] + "\"\r\n";
      }
      out += "P1\r\n";
      break;
    case 6: {
      out = "! 0 200 200";
      if (options.heightModel) {
        // A missing pointer, or a printable height that is not a whole number, gives "80". The
        // value used is written back through the pointer, so the caller sees it.
        std::string height = printableHeight ? *printableHeight : "80";
        if (!WholeNumber(height)) height = "80";
        if (printableHeight) *printableHeight = height;
        out += " " + std::string(TrimBlanks(height));
      } else {
        out += " 80";
      }
      out += " 1\r\n";
      if (options.lineModel) {
        int step = 30;
        if (options.rowHeightModel) {
          std::string row = rowHeight ? *rowHeight : "30";
          if (!WholeNumber(row)) row = "30";
          if (rowHeight) *rowHeight = row;
          // row is either a checked whole number or "30" at this point, so the optional always
          // holds a value.
          step = *WholeNumber(row);
        }
        for (std::size_t i = 0; i < lines.size(); ++i) {
          // Rows start at y = 40, so with a step of 30 the third line lands at 100.
          out += "TEXT 5 0 30 " + std::to_string(40 + step * static_cast<int>(i)) + " " + lines[i] +
                 "\r\n";
        }
      } else {
        // Without the line models, the whole text goes on one TEXT line, line breaks included.
        out += "TEXT 5 0 30 40 " + std::string(text) + "\r\n";
      }
      out += "PRINT\r\n";
      break;
    }
    default:  // 5
      // Type 5, and any number outside 1 to 4 and 6, ends with a lone LF.
      out = std::string(text) + "\n";
      break;
  }
  return out;
}

int TextPrintTypeForFamily(bool m12Model, int family, int cpclType) {
  // A model in the M12 catalog list is type 1, whatever its family.
  if (m12Model) return 1;
  if (family == kFamilyCpcl) return cpclType;
  if (family == kFamilyZpl) return 3;
  if (family == kFamilyEpl) return 4;
  return 5;
}

PrintOutcome PrintPlainText(TextPrintRequest& request) {
  // The default session opens before the text is checked, so an open failure is reported even for
  // an empty text.
  PrinterSession session;
  if (!session.IsOpen()) {
    return Failed("_Err_OpenPort", ErrorText("_Err_OpenPort") + ":" +
                                       std::to_string(session.Failure().code));
  }
  const auto& state = Module();
  const std::string& model = state.PrinterBasName;
  // In debug mode an empty text is allowed through.
  if (!request.debugMode && TrimBlanks(request.text).empty()) {
    return Failed("_Err_ImportNull", ErrorText("_Err_ImportNull"));
  }
  PrintOutcome outcome;
  bool extraFeed = false;
  // The CPCL type stays 2 unless the query below answers otherwise.
  int cpclType = 2;
  if (state.ProtocolCode == kFamilyCpcl && !CatalogHolds("M12_PrintText") &&
      GroupHolds("PrintModeQueryModels", model)) {
    bool answered = false;
    if (GroupHolds("PrintModeKeyModels", model)) {
      // In factory mode the query uses group byte 0; otherwise it uses the configured setkey
      // group.
      const std::uint8_t group = state.FactoryMode ? 0 : state.SetkeyGroupByte;
      const std::string reply = session.Exchange(BuildGetKey(group, 312, 1), 50, 1);
      if (!reply.empty()) {
        answered = true;
        // The first reply byte becomes decimal text, so a byte of 1 gives "1".
        const std::string value = std::to_string(static_cast<unsigned char>(reply[0]));
        if (GroupHolds("ReplyOneIsCpclModels", model)) {
          cpclType = value == "1" ? 6 : 3;
        } else if (GroupHolds("ReplyZeroIsCpclModels", model)) {
          cpclType = value == "0" ? 6 : 2;
          // extraFeed is set only for ReplyZeroIsCpclModels that answer something other than 0. A
          // model in neither reply group keeps type 2 without the feed.
          extraFeed = cpclType == 2;
        }
      }
    }
    // With no reply, or for a model outside PrintModeKeyModels, type 2 is used and a notice goes
    // back with its {0} filled by Lang_Word_ProtocolType.
    if (!answered) {
      outcome.notice = LookupTableText("Lang_All_00010011_11");
      const auto at = outcome.notice.find("{0}");
      if (at != std::string::npos) outcome.notice.replace(at, 3, LookupText("Lang_Word_ProtocolType"));
      cpclType = 2;
    }
  }
  int type = TextPrintTypeForFamily(CatalogHolds("M12_PrintText"), state.ProtocolCode, cpclType);
  if (request.debugMode) {
    // A debug entry that is not a number, or lies outside 1 to 6, keeps the computed type.
    if (auto typed = Prompt().Input("Title:Test - PrintType", "PrintType:", std::to_string(type))) {
      if (auto number = WholeNumber(*typed); number && *number >= 1 && *number <= 6) type = *number;
    }
  }
  outcome.printType = type;

  TextPrintOptions options;
  options.m10Utf8 = CatalogHolds("M10_PrintText") && request.encoding.Utf8();
  options.heightModel = GroupHolds("TestPrintHeightModels", model);
  options.lineModel = GroupHolds("TestPrintLineModels", model);
  options.rowHeightModel = GroupHolds("TestPrintRowHeightModels", model);
  if (std::string refusal = TextPrintRefusal(type, request.text, options); !refusal.empty()) {
    PrintOutcome refused = Failed("_Err_QuotedValue", refusal);
    // The notice and the print type go back with a refusal, and with a write failure below, as
    // well as with success.
    refused.notice = outcome.notice;
    refused.printType = type;
    return refused;
  }
  // ComposeTextPrint may correct the heights in place, which is why request is not const.
  std::string text =
      ComposeTextPrint(type, request.text, options, &request.printableHeight, &request.rowHeight);

  // The lead-in's result is not checked; only the text write below decides the outcome.
  if (CatalogHolds("Send1B53First", ModelListForm::Tail)) session.Request(kTestPrintLeadIn);
  // Without the encoding choice the text goes out in the system's code page, which is UTF-8 on
  // the platforms this program runs on: the bytes as typed.
  if (request.encoding.ticked) {
    // A conversion that fails sends the text unchanged.
    text = ConvertToCodePage(text, request.encoding.codePage).value_or(text);
  }
  if (session.Request(text) != kResultOk) {
    PrintOutcome failed = Failed("_Err_WriteData", ErrorText("_Err_WriteData"));
    failed.notice = outcome.notice;
    failed.printType = type;
    return failed;
  }
  // The three extra CR LF feeds are sent only while the type is still 2, so choosing another type
  // in debug mode drops them.
  if (extraFeed && type == 2 && GroupHolds("ExtraFeedModels", model)) {
    for (int i = 0; i < 3; ++i) session.Request("\r\n");
  }
  return outcome;
}

}  // namespace tarq
