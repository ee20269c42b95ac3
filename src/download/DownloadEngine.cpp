// The exchanges of downloads and printer storage, and the threaded transfer: a sender thread that
// holds the port for the whole download and a progress thread that reports what was sent.
#include "download/DownloadEngine.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/MessageBoxes.h"
#include "core/mdlGlobalVar.h"
#include "core/Settings.h"
#include "core/WaitClock.h"
#include "device/DeviceErrors.h"
#include "device/PrinterSession.h"
#include "device/mdlCommands.h"
#include "device/mdlDevBasePrt.h"
#include "device/mdlReplies.h"
#include "device/Transport.h"
#include "download/DownloadPacket.h"

namespace tarq {

namespace {

constexpr int kHandshakeWaitMs = 100;
constexpr int kHandshakeAttempts = 2;
constexpr int kCompletionWaitMs = 1000;
constexpr int kProgressIntervalMs = 20;
constexpr int kWaitForOkRounds = 11;
constexpr int kWaitForOkPauseMs = 50;

// One printer, one connection: the keyword commands, their answers, the packets and their
// acknowledgements all go over the current family's library, the port the session opened.
int WriteKeyword(const std::string& bytes) { return WriteForFamily(bytes) == 0 ? 0 : -1; }

// How long the paced exchange waits for an answer at most: the fixed wait, then each attempt's
// read (which waits up to the transport's first-byte bound) and the pause after it. The fast
// transfer drops the pauses, never this patience: a late answer the paced one takes, it takes.
int PacedPatienceMs(int waitMs, int attempts, int retryMs) {
  return waitMs + attempts * (CurrentReadTimeouts().firstByteMs + retryMs);
}

// Reads `length` bytes as soon as they are in, within boundMs at most. Each read waits for its
// first byte within the transport's bound, so this never spins.
int ReadWithin(std::uint8_t* buffer, int length, int* count, int boundMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
  int total = 0;
  int result = 0;
  for (;;) {
    int got = 0;
    result = ReadForFamily(buffer + total, length - total, &got);
    total += std::clamp(got, 0, length - total);
    if (total == length || result != 0) break;
    if (std::chrono::steady_clock::now() >= deadline) break;
  }
  *count = total;
  return result;
}

// The two-byte answer of a start command: "OK" or anything else. The fast transfer takes it as
// soon as it is in, within the time the prescribed wait and reads would have taken.
bool ReadOkPair(bool fast) {
  std::uint8_t reply[2] = {};
  int count = 0;
  if (fast) {
    ReadWithin(reply, 2, &count, PacedPatienceMs(kHandshakeWaitMs, kHandshakeAttempts, kHandshakeWaitMs));
  } else {
    Wait(kHandshakeWaitMs);
    ReadFullForFamily(reply, 2, &count, kHandshakeWaitMs, kHandshakeAttempts);
  }
  return count == 2 && reply[0] == 'O' && reply[1] == 'K';
}

// Reads the acknowledgement as soon as its 12 bytes are in, within the time the prescribed
// pacing would have spent on it at most.
int ReadAckFast(std::uint8_t* ack, int* count, int boundMs) {
  return ReadWithin(ack, kPacketAckSize, count, boundMs);
}

}  // namespace

// ---- Storage exchanges ----------------------------------------------------------------------

std::optional<FreeSpace> QueryFreeSpace(StorageMemory memory) {
  FreeSpace space;
  space.usedReply = GetValue(QuoteKey(UsedCapacityKey(memory)));
  if (space.usedReply.empty()) return std::nullopt;
  space.remainingReply = GetValue(QuoteKey(RemainingCapacityKey(memory)));
  if (space.remainingReply.empty()) return std::nullopt;
  space.remainingBytes = CapacityBytes(space.remainingReply).value_or(0);
  return space;
}

std::optional<std::vector<StoredFile>> ReadStoredList(std::string_view kindWord) {
  const std::string reply = GetValue(QuoteKey(kindWord));
  if (reply.empty()) return std::nullopt;
  return ParseStoredList(StoredNameText(reply));
}

bool StartHandshake(std::string_view kindWord, std::string_view storedName, bool fast) {
  if (WriteKeyword(BuildDoArgs(QuoteKey("download"), QuoteKey(kindWord), StoredNameBytes(storedName))) != 0) {
    return false;
  }
  return ReadOkPair(fast);
}

bool StartUserFontHandshake(std::string_view encoding, bool fast) {
  std::string lower(encoding);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (WriteKeyword(BuildDoArg(QuoteKey("userfont_download"), lower)) != 0) return false;
  return ReadOkPair(fast);
}

bool WaitForOk() {
  for (int round = 0; round < kWaitForOkRounds; ++round) {
    Wait(kWaitForOkPauseMs);
    if (GetValue("") == "OK") return true;
  }
  return false;
}

bool DeleteStored(std::string_view kindWord, std::string_view storedName) {
  const bool sent =
      WriteKeyword(BuildDoArgs(QuoteKey("delete"), QuoteKey(kindWord), StoredNameBytes(storedName))) == 0;
  const bool ok = WaitForOk();
  return sent && ok;
}

int PrintStoredPicture(std::string_view pictureName) {
  return WriteKeyword(BuildDoArgs(QuoteKey("print"), QuoteKey(kKindBitmaps), StoredNameBytes(pictureName)));
}

// ---- The transfer ---------------------------------------------------------------------------

Pacing FontPacing(bool fast) { return Pacing{200, 200, 5, 300, fast}; }
Pacing PicturePacing(bool fast) { return Pacing{200, 200, 5, 150, fast}; }
Pacing UserFontPacing(bool fast) { return Pacing{1000, 30, 5, 150, fast}; }

bool FastTransferEnabled() { return ReadOptionValue("Option", "FastDownload") == "1"; }

TransferState::TransferState(std::string bytes, int packetSize)
    : bytes_(std::move(bytes)),
      packetSize_(packetSize > 0 ? packetSize : kDownloadPacketSize),
      packetCount_(tarq::PacketCount(bytes_.size(), packetSize_)) {}

PacketOutcome SendNextPacket(TransferState& state, std::uint8_t padding, const Pacing& pacing) {
  if (state.cancel) return PacketOutcome::Cancelled;
  const int index = state.sent;
  if (index >= state.PacketCount()) return PacketOutcome::Accepted;  // nothing left to send
  // A failure stops the transfer; one that comes after a cancel is the cancel's doing.
  auto fail = [&state](PacketOutcome outcome) {
    return state.cancel.exchange(true) ? PacketOutcome::Cancelled : outcome;
  };
  const std::string packet =
      DownloadPacket(state.Bytes(), static_cast<std::uint32_t>(index), padding, state.PacketSize());
  if (WriteKeyword(packet) != 0) return fail(PacketOutcome::IoError);

  const int waitMs = index == 0 ? pacing.afterFirstPacketMs : pacing.afterPacketMs;
  std::uint8_t ack[kPacketAckSize] = {};
  int count = 0;
  int result = 0;
  if (pacing.fast) {
    result = ReadAckFast(ack, &count, PacedPatienceMs(waitMs, pacing.ackAttempts, pacing.ackRetryMs));
  } else {
    Wait(waitMs);
    result = ReadFullForFamily(ack, kPacketAckSize, &count, pacing.ackRetryMs, pacing.ackAttempts);
  }
  const std::string_view ackBytes(reinterpret_cast<const char*>(ack),
                                  static_cast<std::size_t>(count));
  switch (CheckPacketAck(packet, ackBytes, result == kResultOk)) {
    case AckVerdict::Accepted:
      ++state.sent;
      return PacketOutcome::Accepted;
    case AckVerdict::ChecksumError:
      return fail(PacketOutcome::ChecksumError);
    case AckVerdict::IoError:
      break;
  }
  return fail(PacketOutcome::IoError);
}

std::optional<DownloadFailure> PacketFailure(PacketOutcome outcome, std::string_view ioTextKey) {
  switch (outcome) {
    case PacketOutcome::IoError:
      return DownloadFailure{"_MSG_Title_Error", LookupText(ioTextKey)};
    case PacketOutcome::ChecksumError:
      return DownloadFailure{"_MSG_Title_Error", LookupText("_Err_CheckSum")};
    case PacketOutcome::Accepted:
    case PacketOutcome::Cancelled:
      break;
  }
  return std::nullopt;
}

struct ThreadedTransfer::Impl {
  std::mutex mutex;
  std::condition_variable changed;
  std::thread sender;
  std::thread progress;
  std::atomic<bool> running{false};
  std::atomic<bool> cancelled{false};  // the caller's cancel (failures set only the state's flag)
  std::shared_ptr<TransferState> state;  // set once the packets start
  bool senderDone = false;
  bool progressDone = false;

  void Publish(const std::shared_ptr<TransferState>& sending) {
    std::lock_guard lock(mutex);
    state = sending;
    if (cancelled) state->cancel = true;
    changed.notify_all();
  }

  void ProgressLoop(TransferObserver& observer) {
    std::unique_lock lock(mutex);
    changed.wait(lock, [this] { return state != nullptr || senderDone; });
    const std::shared_ptr<TransferState> watched = state;
    if (watched) {
      const int k = watched->KilobytesPerPacket();
      const int total = watched->TotalKilobytes();
      while (!watched->cancel && watched->sent < watched->PacketCount() && !senderDone) {
        const int sent = watched->sent;
        lock.unlock();
        observer.Progress(sent * k, total);
        lock.lock();
        changed.wait_for(lock, std::chrono::milliseconds(kProgressIntervalMs),
                         [&] { return senderDone || watched->cancel.load(); });
      }
      if (!watched->cancel) {
        const int sent = watched->sent;
        lock.unlock();
        observer.Progress(sent * k, total);
        lock.lock();
      }
    }
    progressDone = true;
    changed.notify_all();
  }

  // Everything up to the closed port; the outcome is reported afterwards.
  struct Outcome {
    std::optional<DownloadFailure> failure;
    bool finished = false;
    std::optional<std::vector<StoredFile>> list;
    std::optional<FreeSpace> space;
  };

  Outcome Transfer(DownloadJob& job) {
    Outcome outcome;
    PrinterSession session;
    if (!session.IsOpen()) {
      outcome.failure = DownloadFailure{"_MSG_Title_Error", session.Failure().text};
      return outcome;
    }
    if (cancelled) return outcome;
    if (job.prepare) {
      outcome.failure = job.prepare(job);
      if (outcome.failure || cancelled) return outcome;
    }
    if (static_cast<long long>(job.payload.size()) > job.knownRemainingBytes) {
      outcome.failure = DownloadFailure{"_MSG_Title_Warn", LookupText("mNoSP")};
      return outcome;
    }
    if (!StartHandshake(job.kindWord, job.storedName, job.pacing.fast)) {
      outcome.failure = DownloadFailure{"_MSG_Title_Error", LookupText("FormGDL_ErrIO")};
      return outcome;
    }
    auto sending = std::make_shared<TransferState>(std::move(job.payload), kDownloadPacketSize);
    Publish(sending);
    while (sending->sent < sending->PacketCount()) {
      const PacketOutcome result = SendNextPacket(*sending, kPaddingThreaded, job.pacing);
      if (result == PacketOutcome::Accepted) continue;
      outcome.failure = PacketFailure(result, "FormGDL_ErrIO");
      return outcome;
    }
    if (cancelled) return outcome;
    outcome.list = job.pacing.fast ? ListOnceStored(job) : SettledList(job.kindWord);
    outcome.space = QueryFreeSpace(job.memory);
    outcome.finished = true;
    return outcome;
  }

  // The printer stores the last packet before it lists the file: the list is read after the
  // settling wait.
  static std::optional<std::vector<StoredFile>> SettledList(std::string_view kindWord) {
    tarq::Wait(kCompletionWaitMs);
    return ReadStoredList(kindWord);
  }

  // The fast transfer reads the list at once and again until it names the stored file, the
  // settling wait being the upper bound; then once more as the paced transfer would.
  std::optional<std::vector<StoredFile>> ListOnceStored(const DownloadJob& job) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kCompletionWaitMs);
    for (;;) {
      std::optional<std::vector<StoredFile>> list = ReadStoredList(job.kindWord);
      if (list && std::any_of(list->begin(), list->end(), [&](const StoredFile& file) {
            return file.StoredName() == job.storedName;
          })) {
        return list;
      }
      if (cancelled || std::chrono::steady_clock::now() >= deadline) break;
      tarq::Wait(kWaitForOkPauseMs);
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() > 0) tarq::Wait(static_cast<int>(left.count()));
    return ReadStoredList(job.kindWord);
  }

  void SenderMain(DownloadJob job, TransferObserver& observer) {
    Outcome outcome = Transfer(job);  // the session has closed the port on return
    {
      std::unique_lock lock(mutex);
      senderDone = true;
      changed.notify_all();
      changed.wait(lock, [this] { return progressDone; });
    }
    // A cancel reports nothing but the end, also when a step failed because of it.
    if (!cancelled) {
      if (outcome.failure) {
        observer.Failed(*outcome.failure);
      } else if (outcome.finished) {
        observer.Finished(std::move(outcome.list), std::move(outcome.space));
      }
    }
    running = false;
    observer.Ended();
  }

  void Join() {
    for (std::thread* thread : {&progress, &sender}) {
      if (!thread->joinable()) continue;
      // Start called from the observer's Ended on the sender: that thread is ending by itself.
      if (thread->get_id() == std::this_thread::get_id()) {
        thread->detach();
      } else {
        thread->join();
      }
    }
  }
};

ThreadedTransfer::ThreadedTransfer() : impl_(std::make_unique<Impl>()) {}

ThreadedTransfer::~ThreadedTransfer() {
  Cancel();
  Wait();
}

bool ThreadedTransfer::Start(DownloadJob job, TransferObserver& observer) {
  if (impl_->running) return false;
  impl_->Join();
  impl_->cancelled = false;
  impl_->state.reset();
  impl_->senderDone = false;
  impl_->progressDone = false;
  impl_->running = true;
  impl_->progress = std::thread([this, &observer] { impl_->ProgressLoop(observer); });
  impl_->sender = std::thread(
      [this, &observer, job = std::move(job)]() mutable { impl_->SenderMain(std::move(job), observer); });
  return true;
}

bool ThreadedTransfer::Running() const { return impl_->running; }

void ThreadedTransfer::Cancel() {
  if (!impl_->running) return;
  {
    std::lock_guard lock(impl_->mutex);
    impl_->cancelled = true;
    if (impl_->state) impl_->state->cancel = true;
    impl_->changed.notify_all();
  }
  // A read waiting for an acknowledgement ends at once instead of at its bound.
  RequestCancel();
}

void ThreadedTransfer::Wait() { impl_->Join(); }

}  // namespace tarq
