// tarq-cli font, userfont and image: downloads and the printer's stored files.
//
// The transfers run the download engine exactly as the windows do (the same packets, waits and
// checks); only the display differs: a progress bar on a terminal, plain lines otherwise. Ctrl-C
// sets the transfer's cancel flag, so the command ends before the next packet with the port
// closed.
#include "cli/CliCommandGroup.h"
#include "cli/CliCommands.h"
#include "cli/CliDownload.h"
#include "cli/CliTransfer.h"

#include <CLI/CLI.hpp>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <ostream>
#include <sstream>

#include "core/mdlGlobalVar.h"
#include "core/Settings.h"
#include "core/TextFile.h"
#include "device/mdlCommands.h"
#include "device/mdlDevBasePrt.h"
#include "device/PrinterSession.h"
#include "download/DownloadEngine.h"
#include "download/DownloadPacket.h"
#include "download/FontTestCommand.h"
#include "download/PictureConversion.h"
#include "download/StoredFiles.h"
#include "params/ParamVocabulary.h"

namespace tarq::cli {

namespace {

// UserFontDownload refuses a file whose size is this or more, so the largest user font accepted is
// 3133440 bytes.
constexpr std::uintmax_t kUserFontLimit = 3133441;  // user fonts must be smaller than this
// Passed to FreeSpaceLine by PrintSpace.
constexpr const char* kGroupSeparator = ",";

// ---- Texts ---------------------------------------------------------------------------------

std::string BareName(const std::string& path) {
  // Keeps only the last path component, so "fonts/a.ttf" gives "a.ttf". The downloads use it both
  // as the stored name and for the stored-name rule.
  return std::filesystem::path(path).filename().string();
}

// A stored name as given on the command line: with its "E_" or "R_" prefix, or without (flash,
// where every download of this program goes).
StoredFile StoredFromArgument(const std::string& name) {
  // Only a name longer than two characters that starts with either prefix goes through
  // ParseStoredList, and its first entry is taken. Any other name stays exactly as typed.
  if (name.size() > 2 && (name.rfind(kFlashPrefix, 0) == 0 || name.rfind(kRamPrefix, 0) == 0)) {
    return ParseStoredList(name).front();
  }
  // Without a prefix the memory is Flash, the memory every download of this program writes to.
  return StoredFile{StorageMemory::Flash, name};
}

// UTF-8 → one byte per character (the Latin-1 code page); characters beyond it become "?".
std::string ToSingleByte(std::string_view text) {
  // Works byte by byte and emits exactly one output byte per input character, whatever its encoded
  // length.
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      out += static_cast<char>(lead);
      ++i;
      continue;
    }
    // The lead byte gives the sequence length: 110xxxxx means 2, 1110xxxx means 3, 11110xxx means
    // 4. Anything else, such as a stray continuation byte, counts as 1. The continuation bytes
    // themselves are not checked.
    const int length = (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
    char32_t point = 0;
    // Only two-byte sequences can land in Latin-1. For "é" (C3 A9): (0x03 << 6) | 0x29 = 0xE9. A
    // two-byte character above 0xFF, such as U+0100, still becomes "?".
    if (length == 2 && i + 1 < text.size()) {
      point = ((lead & 0x1F) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3F);
    } else {
      // Three- and four-byte characters, single bad bytes and a two-byte lead at the very end get
      // a value above any code point, which forces "?".
      point = 0x110000;
    }
    out += point <= 0xFF ? static_cast<char>(point) : '?';
    // Skips the whole sequence. A truncated sequence at the end pushes i past the size, which ends
    // the loop.
    i += static_cast<std::size_t>(length);
  }
  return out;
}

// ---- Progress ------------------------------------------------------------------------------

// Collects what the threaded transfer reports; the command waits for Ended.
class CliObserver : public TransferObserver {
 public:
  explicit CliObserver(ProgressDisplay& display) : display_(display) {}
  // Passes the kilobyte counts straight to the display without taking the mutex.
  void Progress(int sentKilobytes, int totalKilobytes) override {
    display_.Show(sentKilobytes, totalKilobytes);
  }
  void Failed(const DownloadFailure& failure) override {
    std::lock_guard lock(mutex_);
    // Only stored here. RunTransfer turns it into the exit code once the transfer has ended.
    failure_ = failure;
  }
  void Finished(std::optional<std::vector<StoredFile>> list,
                std::optional<FreeSpace> space) override {
    std::lock_guard lock(mutex_);
    // Marks a completed transfer. RunTransfer reports failure if Ended arrives without this.
    finished_ = true;
    list_ = std::move(list);
    space_ = std::move(space);
  }
  void Ended() override {
    std::lock_guard lock(mutex_);
    ended_ = true;
    // Wakes WaitForEnd at once instead of at its next 50 ms poll.
    changed_.notify_all();
  }
  // Waits for the end; a Ctrl-C meanwhile cancels the transfer. True when it was cancelled.
  bool WaitForEnd(ThreadedTransfer& transfer) {
    // Cancel is asked at most once, however often Ctrl-C is pressed.
    bool cancelled = false;
    std::unique_lock lock(mutex_);
    while (!ended_) {
      if (InterruptFlag() && !cancelled) {
        cancelled = true;
        // The lock is released around Cancel so the transfer's callbacks, which take the same
        // mutex, are not blocked while it stops.
        lock.unlock();
        transfer.Cancel();
        lock.lock();
      }
      // The signal handler cannot notify: look at its flag a few times a second.
      changed_.wait_for(lock, std::chrono::milliseconds(50));
    }
    // Wait joins the transfer thread after Ended. The caller then reads the public fields with no
    // lock held. The result is true whenever Cancel was asked, even if the transfer got to its end
    // anyway.
    lock.unlock();
    transfer.Wait();
    return cancelled;
  }

  // Read by RunTransfer only after WaitForEnd has returned, so no other thread touches them then.
  std::optional<DownloadFailure> failure_;
  bool finished_ = false;
  std::optional<std::vector<StoredFile>> list_;
  std::optional<FreeSpace> space_;

 private:
  ProgressDisplay& display_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool ended_ = false;
};

// ---- The commands --------------------------------------------------------------------------

struct DownloadRequest {
  // One request serves every subcommand. Only the fields of the subcommand that was parsed are
  // meaningful.
  std::string file;
  std::string name;
  bool all = false;
  std::string text;
  // Kept as text so FontTest can refuse non-digits and then clamp the value as the font window
  // does.
  std::string width = "30";
  std::string height = "30";
  bool utf8 = false;
  std::string encoding;
  double scale = 1.0;
  std::string out;
  // Empty when --position is not given; pic_start_pos is then left unchanged.
  std::optional<std::string> position;
  bool fast = false;
};

class DownloadCommands : public CliCommandGroup {
 public:
  void Add(CLI::App& app) override {
    auto* font = app.add_subcommand("font", "download, list, delete and test-print fonts");
    // Exactly one of the nested subcommands must be given. The stored App pointers let Run find it
    // through parsed().
    font->require_subcommand(1, 1);
    fontDownload_ = font->add_subcommand("download", "store a font file in the printer's flash");
    fontDownload_->add_option("FILE", r_.file, "font file")->required();
    fontDownload_->add_flag("--fast", r_.fast, "take each acknowledgement as soon as it arrives");
    fontList_ = font->add_subcommand("list", "list the stored fonts");
    fontDelete_ = font->add_subcommand("delete", "delete a stored font, or all of them");
    AddNameOrAll(fontDelete_);
    fontTest_ = font->add_subcommand("test", "print a test text in a stored font");
    fontTest_->add_option("NAME", r_.name, "stored font (as font list shows it)")->required();
    fontTest_->add_option("TEXT", r_.text, "text to print")->required();
    fontTest_->add_option("--width", r_.width, "label width in mm (TSPL)")->capture_default_str();
    fontTest_->add_option("--height", r_.height, "label height in mm (TSPL)")->capture_default_str();
    fontTest_->add_flag("--utf8", r_.utf8, "send the command text as UTF-8");

    auto* userfont = app.add_subcommand("userfont", "download a user font");
    userfont->require_subcommand(1, 1);
    userfontDownload_ = userfont->add_subcommand("download", "store a user font for an encoding");
    userfontDownload_->add_option("FILE", r_.file, "user font file")->required();
    // The check compares without regard to case.
    userfontDownload_->add_option("--encoding", r_.encoding, "GBK, BIG5, JIS, EUC or ASCII")
        ->required()
        ->check(CLI::IsMember({"GBK", "BIG5", "JIS", "EUC", "ASCII"}, CLI::ignore_case));
    userfontDownload_->add_flag("--fast", r_.fast, "take each acknowledgement as soon as it arrives");

    auto* image = app.add_subcommand("image", "download, preview, list, print and delete pictures");
    image->require_subcommand(1, 1);
    imageDownload_ = image->add_subcommand("download", "store a picture as the printer's bitmap");
    imageDownload_->add_option("FILE", r_.file, "picture (.bmp .jpg .png .gif)")->required();
    imageDownload_->add_option("--scale", r_.scale, "magnification")->capture_default_str();
    imageDownload_->add_flag("--fast", r_.fast, "take each acknowledgement as soon as it arrives");
    imagePreview_ = image->add_subcommand("preview", "write the converted 1-bit picture");
    imagePreview_->add_option("FILE", r_.file, "picture (.bmp .jpg .png .gif)")->required();
    imagePreview_->add_option("--out", r_.out, "output file, .png or .bmp")->required();
    imagePreview_->add_option("--scale", r_.scale, "magnification")->capture_default_str();
    imageList_ = image->add_subcommand("list", "list the stored pictures");
    imagePrint_ = image->add_subcommand("print", "print a stored picture");
    imagePrint_->add_option("NAME", r_.name, "stored picture (as image list shows it)")->required();
    imagePrint_->add_option("--position", r_.position, "print start position (pic_start_pos)");
    imageDelete_ = image->add_subcommand("delete", "delete a stored picture, or all of them");
    AddNameOrAll(imageDelete_);
  }

  bool Handles(const std::string& command) const override {
    return command == "font" || command == "userfont" || command == "image";
  }

  int Run(const std::string& command, const PrinterAccess& printer, std::ostream& out,
          std::ostream& err) override {
    // The streams and the printer access are kept only for the helpers of this one Run call.
    out_ = &out;
    err_ = &err;
    printer_ = &printer;
    if (command == "font") {
      if (fontDownload_->parsed()) return FontDownload();
      if (fontList_->parsed()) return List(kKindFonts);
      if (fontDelete_->parsed()) return Delete(kKindFonts);
      if (fontTest_->parsed()) return FontTest();
    } else if (command == "userfont") {
      if (userfontDownload_->parsed()) return UserFontDownload();
    } else if (command == "image") {
      if (imageDownload_->parsed()) return ImageDownload();
      if (imagePreview_->parsed()) return ImagePreview();
      if (imageList_->parsed()) return List(kKindBitmaps);
      if (imagePrint_->parsed()) return ImagePrint();
      if (imageDelete_->parsed()) return Delete(kKindBitmaps);
    }
    // Reached only when none of the known nested subcommands reports as parsed.
    err << "error: unknown command " << command << "\n";
    return kExitUsage;
  }

 private:
  void AddNameOrAll(CLI::App* command) {
    // NAME is optional and cannot be combined with --all. Giving neither is refused in Delete.
    auto* name = command->add_option("NAME", r_.name, "stored name (as list shows it)");
    auto* all = command->add_flag("--all", r_.all, "every stored file of the list");
    name->excludes(all);
  }

  // Prefixes "error: " and hands back the code, so callers can write return Fail(...).
  int Fail(int code, const std::string& text) {
    *err_ << "error: " << text << "\n";
    return code;
  }

  // Fast pacing comes either from --fast or from the stored setting.
  bool Fast() const { return r_.fast || FastTransferEnabled(); }
  bool Terminal() const { return IsTerminal(*out_); }

  // A session on the printer, or the port layer's text on stderr.
  std::optional<int> OpenFailure(const PrinterSession& session) {
    // A session that did not open prints the port layer's own failure text and exits with 1.
    if (session.IsOpen()) return std::nullopt;
    return Fail(kExitFailed, session.Failure().text);
  }

  void PrintList(const std::vector<StoredFile>& files) {
    // One line per file: the memory text, a tab, then the name.
    for (const StoredFile& file : files) *out_ << MemoryItemText(file.memory) << "\t" << file.name << "\n";
  }

  void PrintSpace(const std::optional<FreeSpace>& space) {
    if (space) *out_ << FreeSpaceLine(space->remainingReply, space->usedReply, kGroupSeparator) << "\n";
  }

  // A NAME argument (delete, print, test) follows the stored-name rule; refused before the
  // printer is asked anything.
  std::optional<int> RefusedName(const std::string& name) {
    const std::string rule = CheckDownloadFileName(name);
    // Exits with 2, naming the value as ShownValue renders it.
    if (!rule.empty()) return Fail(kExitUsage, rule + " " + ShownValue(name));
    return std::nullopt;
  }

  // The refusals before a file goes anywhere: it must exist and, when it is stored under its own
  // name, pass the stored-name rule.
  std::optional<int> CheckSourceFile(bool storedUnderItsName) {
    std::error_code ec;
    // Also false when the status cannot be read, so such a path is refused as missing.
    if (!std::filesystem::is_regular_file(r_.file, ec)) {
      return Fail(kExitFileRefused, Text("_Err_FileNotExist") + ": " + r_.file);
    }
    // An empty file is refused only when its size was read without error. A failing size read is
    // left for ReadFileBytes to report.
    if (std::filesystem::file_size(r_.file, ec) == 0 && !ec) {
      return Fail(kExitFileRefused, Text("_Err_FileEmpty") + ": " + r_.file);
    }
    // The user font is not stored under its file name, so only font and image downloads check it.
    if (storedUnderItsName) {
      const std::string rule = CheckDownloadFileName(BareName(r_.file));
      if (!rule.empty()) return Fail(kExitFileRefused, rule);
    }
    return std::nullopt;
  }

  // Runs a threaded download to its end and reports it.
  int RunTransfer(DownloadJob job, const bool* refusedInPrepare) {
    ProgressDisplay display(*out_, Terminal());
    CliObserver observer(display);
    InterruptScope interrupt;
    ThreadedTransfer transfer;
    // Start fails while another threaded transfer is running.
    if (!transfer.Start(std::move(job), observer)) return Fail(kExitFailed, "a transfer is running");
    const bool cancelled = observer.WaitForEnd(transfer);
    display.Finish();
    // Cancellation is reported first, even when the transfer also recorded a failure.
    if (cancelled) return Fail(kExitCancelled, "cancelled before the next packet; the file in the printer is incomplete, download it again");
    if (observer.failure_) {
      // A warning caption (the room check) maps to kExitNoRoom. A refusal flagged by the prepare
      // step maps to kExitFileRefused. Every other failure maps to 1.
      const int code = observer.failure_->captionKey == "_MSG_Title_Warn" ? kExitNoRoom
                       : (refusedInPrepare != nullptr && *refusedInPrepare) ? kExitFileRefused
                                                                            : kExitFailed;
      return Fail(code, observer.failure_->text);
    }
    if (!observer.finished_) return Fail(kExitFailed, "the transfer ended without finishing");
    *out_ << Text("_DownloadSuccess") << "\n";
    // The list and the free space are printed only when the transfer supplied them.
    if (observer.list_) PrintList(*observer.list_);
    PrintSpace(observer.space_);
    return kExitOk;
  }

  // Reads the room left in flash on the sender, with the port open, just before the check.
  static void ReadRoom(DownloadJob& job) {
    const std::optional<FreeSpace> space = QueryFreeSpace(job.memory);
    // With no free-space reply the known room is 0.
    job.knownRemainingBytes = space ? space->remainingBytes : 0;
  }

  int FontDownload() {
    if (auto refused = CheckSourceFile(true)) return *refused;
    std::optional<std::string> bytes = ReadFileBytes(r_.file);
    if (!bytes) return Fail(kExitFileRefused, Text("_Err_FileNotExist") + ": " + r_.file);
    // connect() reports its own errors, so only the exit code is returned here.
    if (!printer_->connect()) return kExitFailed;
    DownloadJob job;
    job.kindWord = kKindFonts;
    job.memory = StorageMemory::Flash;
    // The flash prefix plus the bare file name: "a.ttf" is stored as the flash prefix followed by
    // "a.ttf".
    job.storedName = std::string(kFlashPrefix) + BareName(r_.file);
    job.payload = std::move(*bytes);
    job.pacing = FontPacing(Fast());
    // The payload is ready before the transfer starts, so preparing only needs the room left.
    job.prepare = [](DownloadJob& j) -> std::optional<DownloadFailure> {
      ReadRoom(j);
      return std::nullopt;
    };
    return RunTransfer(std::move(job), nullptr);
  }

  int ImageDownload() {
    if (auto refused = CheckSourceFile(true)) return *refused;
    // The picture is converted before connecting, so a bad file never opens the port.
    Conversion conversion = ConvertPicture(r_.file, r_.scale);
    if (auto refused = ConversionFailure(conversion)) return *refused;
    if (!printer_->connect()) return kExitFailed;
    DownloadJob job;
    job.kindWord = kKindBitmaps;
    job.memory = StorageMemory::Flash;
    job.storedName = std::string(kFlashPrefix) + GrfStoredName(BareName(r_.file));
    job.pacing = PicturePacing(Fast());
    bool tooWide = false;
    // tooWide lives on this frame until RunTransfer returns. RunTransfer reads it only after the
    // transfer thread has been joined.
    job.prepare = [&tooWide, bitmap = std::move(conversion.bitmap)](
                      DownloadJob& j) -> std::optional<DownloadFailure> {
      // The printer's resolution decides the widest picture it prints.
      const std::string dpi = GetValue(QuoteKey("dpi"));
      int value = 0;
      try {
        // std::stoi also accepts leading digits followed by text. A reply with no leading number
        // gives an error that is not a refusal, so it exits with 1.
        value = std::stoi(dpi);
      } catch (const std::exception&) {
        return DownloadFailure{"_MSG_Title_Error", "the printer's dpi reply is not a number: " + dpi};
      }
      if (bitmap.width > MaxPictureWidth(value)) {
        tooWide = true;
        return DownloadFailure{"_MSG_Title_Error", Text("_E_ITW")};
      }
      // The printer bitmap is built only once the width fits the printer's resolution.
      j.payload = BuildPrinterBitmap(bitmap);
      ReadRoom(j);
      return std::nullopt;
    };
    return RunTransfer(std::move(job), &tooWide);
  }

  std::optional<int> ConversionFailure(const Conversion& conversion) {
    // Every conversion failure exits with the file-refused code. Only a missing file and a decoder
    // failure get their own texts.
    switch (conversion.error) {
      case PictureError::None:
        return std::nullopt;
      case PictureError::FileMissing:
        return Fail(kExitFileRefused, Text("_Err_FileNotExist") + ": " + r_.file);
      case PictureError::DecoderFailed:
        return Fail(kExitFileRefused, Text("_E_IC") + (conversion.decoderText.empty()
                                                          ? std::string()
                                                          : " (" + conversion.decoderText + ")"));
      case PictureError::NotConverted:
      case PictureError::WorkingFileFailed:
      case PictureError::TooWide:
        break;
    }
    // NotConverted, WorkingFileFailed and TooWide all end here with the generic conversion
    // message.
    return Fail(kExitFileRefused, Text("_E_IC"));
  }

  int ImagePreview() {
    std::string extension = std::filesystem::path(r_.out).extension().string();
    // Compared in lower case, so "OUT.PNG" is accepted.
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension != ".png" && extension != ".bmp") {
      return Fail(kExitUsage, "--out must end in .png or .bmp: " + r_.out);
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(r_.file, ec)) {
      return Fail(kExitFileRefused, Text("_Err_FileNotExist") + ": " + r_.file);
    }
    const Conversion conversion = ConvertPicture(r_.file, r_.scale);
    if (auto refused = ConversionFailure(conversion)) return *refused;
    // The preview never contacts the printer. It only converts the picture and saves the result.
    if (!SavePicturePreview(conversion.bitmap, r_.out)) {
      return Fail(kExitFailed, "could not write " + r_.out);
    }
    *out_ << conversion.bitmap.width << " x " << conversion.bitmap.height << " dots\n";
    return kExitOk;
  }

  int UserFontDownload() {
    if (auto refused = CheckSourceFile(false)) return *refused;
    std::error_code ec;
    // A size that cannot be read is refused with the same too-big text.
    if (std::filesystem::file_size(r_.file, ec) >= kUserFontLimit || ec) {
      return Fail(kExitFileRefused, Text("_Err_FileToBig"));
    }
    std::optional<std::string> bytes = ReadFileBytes(r_.file);
    if (!bytes) return Fail(kExitFileRefused, Text("_Err_FileNotExist") + ": " + r_.file);
    if (!printer_->connect()) return kExitFailed;
    PrinterSession session;  // the family's port: the handshake and the packets go over it
    if (auto failed = OpenFailure(session)) return *failed;
    // The encoding-specific handshake must succeed before any packet is sent.
    if (!StartUserFontHandshake(r_.encoding, Fast())) return Fail(kExitFailed, Text("FormDownloadFont_ErrIO"));
    // The user-font window sends one packet per timer tick; here the ticks follow each other.
    TransferState state(std::move(*bytes));
    ProgressDisplay display(*out_, Terminal());
    InterruptScope interrupt;
    const Pacing pacing = UserFontPacing(Fast());
    // One packet per pass, each sent right after the previous one. The cancel flag is set before a
    // packet, so Ctrl-C stops before the next one goes out.
    while (state.sent < state.PacketCount()) {
      if (InterruptFlag()) state.cancel = true;
      const PacketOutcome outcome = SendNextPacket(state, kPaddingTimerDriven, pacing);
      if (outcome == PacketOutcome::Cancelled) {
        display.Finish();
        return Fail(kExitCancelled, "cancelled before the next packet; the file in the printer is incomplete, download it again");
      }
      if (auto failure = PacketFailure(outcome, "FormDownloadFont_ErrIO")) {
        display.Finish();
        return Fail(kExitFailed, failure->text);
      }
      // Progress is counted in whole packets times their kilobyte size.
      display.Show(state.sent * state.KilobytesPerPacket(), state.TotalKilobytes());
    }
    display.Finish();
    *out_ << Text("_DownloadSuccess") << "\n";
    return kExitOk;
  }

  int List(std::string_view kind) {
    if (!printer_->connect()) return kExitFailed;
    PrinterSession session;
    if (auto failed = OpenFailure(session)) return *failed;
    // When no list could be read, nothing is printed and the exit code is still 0.
    if (const auto files = ReadStoredList(kind)) PrintList(*files);
    return kExitOk;
  }

  int Delete(std::string_view kind) {
    // Checked here because the NAME/--all exclusion does not require either one.
    if (!r_.all && r_.name.empty()) return Fail(kExitUsage, "give NAME or --all");
    if (!r_.all) {
      if (auto refused = RefusedName(StoredFromArgument(r_.name).name)) return *refused;
    }
    if (!printer_->connect()) return kExitFailed;
    PrinterSession session;
    if (auto failed = OpenFailure(session)) return *failed;
    std::vector<StoredFile> files;
    if (r_.all) {
      // With --all and no readable list, nothing is deleted and the command exits with 0.
      files = ReadStoredList(kind).value_or(std::vector<StoredFile>{});
    } else {
      files.push_back(StoredFromArgument(r_.name));
    }
    int failed = 0;
    // Deleting goes on after a failure. Any unconfirmed delete makes the exit code 1.
    for (const StoredFile& file : files) {
      if (DeleteStored(kind, file.StoredName())) {
        *out_ << "deleted " << file.StoredName() << "\n";
      } else {
        *err_ << "error: the printer did not confirm deleting " << file.StoredName() << "\n";
        ++failed;
      }
    }
    // The font window shows the room left after a delete; the picture window does not.
    if (kind == kKindFonts) PrintSpace(QueryFreeSpace(StorageMemory::Flash));
    return failed == 0 ? kExitOk : kExitFailed;
  }

  int ImagePrint() {
    if (auto refused = RefusedName(StoredFromArgument(r_.name).name)) return *refused;
    // The position is checked before connecting and written to the printer before the picture is
    // printed.
    if (r_.position) {
      if (std::string refusal = QuotedValueRefusal(*r_.position); !refusal.empty()) {
        return Fail(kExitUsage, refusal);
      }
    }
    if (!printer_->connect()) return kExitFailed;
    PrinterSession session;
    if (auto failed = OpenFailure(session)) return *failed;
    if (r_.position && SetValueLower(QuoteKey("pic_start_pos"), *r_.position) != 0) {
      return Fail(kExitFailed, Text("_Err_WriteData"));
    }
    if (PrintStoredPicture(StoredFromArgument(r_.name).name) != 0) {
      return Fail(kExitFailed, Text("_Err_WriteData"));
    }
    return kExitOk;
  }

  // The width and height corrections of the font window's boxes (digits only, checked before):
  // width within 10 and the model's paper width, height within 10 and 210.
  static std::string Corrected(const std::string& digits, long long highest) {
    long long value = 0;
    // The running value is capped at 1000000, so a very long digit string cannot overflow.
    for (char c : digits) value = std::min<long long>(value * 10 + (c - '0'), 1000000);
    const std::string& text = digits;
    if (text.empty() || value < 10) return "10";
    if (value > highest) return std::to_string(highest);
    return std::to_string(value);
  }
  std::string CorrectedWidth() const {
    // If the model's paper width is not a number, 10 is the highest allowed, so every width
    // becomes "10".
    long long widest = 10;
    try {
      widest = std::stoll(ModelPaperWidth());
    } catch (const std::exception&) {
    }
    return Corrected(r_.width, widest);
  }
  std::string CorrectedHeight() const { return Corrected(r_.height, 210); }

  int FontTest() {
    // Both boxes must be non-empty and digits only before Corrected may parse them.
    for (const std::string* box : {&r_.width, &r_.height}) {
      if (box->empty() || box->find_first_not_of("0123456789") != std::string::npos) {
        return Fail(kExitUsage, "--width and --height take digits only");
      }
    }
    const StoredFile font = StoredFromArgument(r_.name);
    // What no form can send is refused before the printer is asked anything.
    if (auto refused = RefusedName(font.name)) return *refused;
    if (std::string refusal = LineValueRefusal(r_.text); !refusal.empty()) {
      return Fail(kExitUsage, refusal);
    }
    if (!printer_->connect()) return kExitFailed;
    // Whether this printer type is in the catalog's M11_PrintFontText list decides, together with
    // the protocol code, which test form is used.
    const bool printFontText = IsBaseNameInList(
        ReadCatalog(Module().PrinterTypeListFile, "ParameterSet", "M11_PrintFontText"));
    const std::optional<FontTestForm> form =
        FontTestFormFor(printFontText, Module().ProtocolCode);
    if (!form) return Fail(kExitFailed, "the test print needs a TSPL or ZPL printer");
    if (std::string refusal = FontTestRefusal(*form, font, r_.text); !refusal.empty()) {
      return Fail(kExitUsage, refusal);
    }
    const std::string width = CorrectedWidth();
    const std::string height = CorrectedHeight();
    // Only the TSPL form uses the label size, so only there a correction is reported.
    if (*form == FontTestForm::Tspl) {
      // The window corrects a box on leaving it and shows the result; here it is said.
      if (width != r_.width) *err_ << "note: --width " << r_.width << " taken as " << width << " mm\n";
      if (height != r_.height) *err_ << "note: --height " << r_.height << " taken as " << height << " mm\n";
    }
    const std::string text = ComposeFontTest(*form, font, r_.text, width, height);
    // Sent as Latin-1 single bytes unless --utf8 keeps the UTF-8 text.
    const std::string bytes = r_.utf8 ? text : ToSingleByte(text);
    // The test goes through a TSPL-library session, unlike the other commands' family session.
    PrinterSession session(SessionLibrary::Tspl);
    if (auto failed = OpenFailure(session)) return *failed;
    if (session.Request(bytes) != 0) return Fail(kExitFailed, Text("_Err_WriteData"));
    return kExitOk;
  }

  DownloadRequest r_;
  // These point at subcommands owned by the CLI::App passed to Add. Run must not be called before
  // Add.
  CLI::App* fontDownload_ = nullptr;
  CLI::App* fontList_ = nullptr;
  CLI::App* fontDelete_ = nullptr;
  CLI::App* fontTest_ = nullptr;
  CLI::App* userfontDownload_ = nullptr;
  CLI::App* imageDownload_ = nullptr;
  CLI::App* imagePreview_ = nullptr;
  CLI::App* imageList_ = nullptr;
  CLI::App* imagePrint_ = nullptr;
  CLI::App* imageDelete_ = nullptr;
  std::ostream* out_ = nullptr;
  std::ostream* err_ = nullptr;
  const PrinterAccess* printer_ = nullptr;
};

}  // namespace

// Each call makes a new group with an empty request.
std::unique_ptr<CliCommandGroup> MakeDownloadCommands() { return std::make_unique<DownloadCommands>(); }

}  // namespace tarq::cli
