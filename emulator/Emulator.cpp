/*
 * Runs a PrinterEngine as a printer reachable over a TCP listening socket or a pseudo-terminal, on
 * one background thread that Start launches and Stop joins. The thread reads bytes, appends them
 * to the engine, asks Next for finished exchanges and hands each one to Deliver, which journals
 * it, applies any fault taken from the fault table and writes the reply. Over TCP, ServeClients
 * multiplexes many connections with poll but feeds the engine from one owner at a time; a
 * pseudo-terminal is served by ServeStream alone. Every engine call holds engineMutex_, because
 * WithEngine lets other threads reach the engine while serving runs. State is loaded from the
 * state file in Start and written back through a temporary file while serving and again at Stop.
 */
#include "emulator/Emulator.h"

#include <arpa/inet.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace tarq::emu {

namespace {

// Resets the descriptor to -1, so a second call on the same member does nothing; Start's failure
// path and Stop can both run it on the same descriptors.
void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Reads the whole file as raw bytes. It returns false only when the file cannot be opened, and
// Start then simply runs without loading any saved state.
bool ReadFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
}

}  // namespace

bool ParseListen(const std::string& text, std::string& address, int& port) {
  auto colon = text.rfind(':');
  if (colon == std::string::npos) return false;
  std::string host = text.substr(0, colon);
  std::string portText = text.substr(colon + 1);
  in_addr probe{};
  if (inet_pton(AF_INET, host.c_str(), &probe) != 1) return false;
  // At most five digits keeps atoi within int; "99999" passes this test and is then refused by the
  // 65535 bound. Port 0 is accepted, and both outputs stay untouched on any failure.
  if (portText.empty() || portText.size() > 5 ||
      portText.find_first_not_of("0123456789") != std::string::npos)
    return false;
  int p = std::atoi(portText.c_str());
  if (p > 65535) return false;
  address = host;
  port = p;
  return true;
}

Emulator::Emulator(EmulatorOptions options) : options_(std::move(options)) {
  // profile_ stays null for an unknown model, and then no engine is built; Start reports that case
  // before it touches engine_.
  profile_ = options_.model.empty() ? &DefaultProfile() : FindProfile(options_.model);
  if (profile_) engine_ = std::make_unique<PrinterEngine>(*profile_, options_.timing);
  for (const auto& rule : options_.faults) faults_.Add(rule);
  journal_.SetMemoryBound(options_.journalMaxEntries, options_.journalMaxBytes);
}

Emulator::~Emulator() { Stop(); }

int64_t Emulator::ElapsedMs() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - startTime_)
      .count();
}

// Every failure goes through fail, which closes whatever descriptors were opened so far. A state
// file that cannot be read is ignored, while one that reads but does not load stops Start.
bool Emulator::Start(std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    CloseFd(listenFd_);
    CloseFd(ptyMaster_);
    CloseFd(ptySlave_);
    return false;
  };
  if (started_) return fail("already running");
  if (!profile_) return fail("unknown model \"" + options_.model + "\"");
  startTime_ = std::chrono::steady_clock::now();
  if (!options_.stateFile.empty()) {
    std::string text, why;
    if (ReadFile(options_.stateFile, text)) {
      std::lock_guard lock(engineMutex_);
      if (!engine_->LoadState(text, &why)) return fail("state file " + options_.stateFile + ": " + why);
    }
  }
  if (!options_.journalFile.empty() && !journal_.OpenFile(options_.journalFile))
    return fail("cannot write the journal file " + options_.journalFile);

  // A non-empty ptyLink selects the pseudo-terminal path; otherwise a TCP socket is opened on
  // options_.address.
  if (!options_.ptyLink.empty()) {
    ptyMaster_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (ptyMaster_ < 0 || grantpt(ptyMaster_) != 0 || unlockpt(ptyMaster_) != 0)
      return fail(std::string("cannot create a pseudo-terminal: ") + std::strerror(errno));
    const char* name = ptsname(ptyMaster_);
    if (!name) return fail("cannot name the pseudo-terminal");
    ptyDevice_ = name;
    // Holding the slave open keeps the master readable while no client has it open.
    ptySlave_ = ::open(ptyDevice_.c_str(), O_RDWR | O_NOCTTY);
    if (ptySlave_ < 0) return fail("cannot open " + ptyDevice_);
    // Raw mode makes the terminal pass bytes through unchanged, with no echo and no line editing.
    // If tcgetattr fails, the terminal keeps its default settings.
    termios tio{};
    if (tcgetattr(ptySlave_, &tio) == 0) {
      cfmakeraw(&tio);
      tcsetattr(ptySlave_, TCSANOW, &tio);
    }
    struct stat st{};
    // A stale symlink is replaced, but any other file at that path is refused rather than removed.
    if (lstat(options_.ptyLink.c_str(), &st) == 0) {
      if (!S_ISLNK(st.st_mode)) return fail(options_.ptyLink + " exists and is not a symlink");
      ::unlink(options_.ptyLink.c_str());
    }
    if (symlink(ptyDevice_.c_str(), options_.ptyLink.c_str()) != 0)
      return fail("cannot create the symlink " + options_.ptyLink + ": " + std::strerror(errno));
    // The master is made non-blocking, so a read after poll cannot hang; ServeStream treats EAGAIN
    // as "no data".
    fcntl(ptyMaster_, F_SETFL, fcntl(ptyMaster_, F_GETFL) | O_NONBLOCK);
  } else {
    // port_ is seeded from the options and then overwritten by Listen with the port actually
    // bound; this matters when the option is 0.
    port_ = options_.port;
    std::string why;
    if (!Listen(&why)) return fail(why);
  }
  // stop_ is cleared before the thread starts, so Run's loops do not exit at once after an earlier
  // Stop.
  stop_ = false;
  started_ = true;
  thread_ = std::thread([this] { Run(); });
  return true;
}

// Also used to listen again after a restart. By then port_ holds the bound port, so with option 0
// the same system-chosen port is reused rather than a new one.
bool Emulator::Listen(std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    CloseFd(listenFd_);
    return false;
  };
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) return fail(std::string("socket: ") + std::strerror(errno));
  // The same port again after a restart, while connections of before are still in TIME_WAIT.
  int one = 1;
  setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port_));
  if (inet_pton(AF_INET, options_.address.c_str(), &addr.sin_addr) != 1)
    return fail("not an IPv4 address: " + options_.address);
  if (bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
    return fail("cannot listen on " + options_.address + ":" + std::to_string(port_) + ": " +
                std::strerror(errno));
  // The backlog of 16 pending connections is separate from maxClients, which ServeClients enforces
  // after accept.
  if (listen(listenFd_, 16) != 0) return fail(std::string("listen: ") + std::strerror(errno));
  socklen_t len = sizeof addr;
  // getsockname reveals the port the system picked; for example, a bind to port 0 is reported here
  // as the chosen free port.
  getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  return true;
}

void Emulator::Stop() {
  // Stop does nothing unless started. The thread is joined before the descriptors close, so
  // serving never uses a closed descriptor.
  if (!started_) return;
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  CloseFd(listenFd_);
  CloseFd(ptyMaster_);
  CloseFd(ptySlave_);
  if (!options_.ptyLink.empty()) {
    struct stat st{};
    // The link is removed only while it is still a symlink. The state is then saved even when it
    // is not dirty.
    if (lstat(options_.ptyLink.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) ::unlink(options_.ptyLink.c_str());
  }
  SaveStateIfDirty(true);
  started_ = false;
}

void Emulator::Run() {
  // A pseudo-terminal is served as a single stream that is never a socket; ServeStream returns
  // only when stop_ is set or poll fails.
  if (ptyMaster_ >= 0) {
    Record("connect", "serving the pseudo-terminal " + ptyDevice_);
    ServeStream(ptyMaster_, false);
    return;
  }
  ServeClients();
}

void Emulator::ServeClients() {
  using Clock = std::chrono::steady_clock;
  // One accepted connection. lastData is the time of its last received bytes, and it measures
  // silence for handover, eviction and stall checks.
  struct Client {
    int fd = -1;
    Clock::time_point lastData;
    bool peerClosed = false;  // the peer shut its side; bytes it sent before may still wait
    // While it owns the printer: when it took over or last completed a command.
    Clock::time_point lastProgress;
  };
  std::vector<Client> clients;
  // Only the owner's bytes reach the engine; the other connections' bytes stay in their socket
  // buffers until a handover.
  int owner = -1;  // fd of the connection that talks to the printer, -1: none
  auto lastSave = Clock::now();
  auto idleOf = [](const Client& c) {
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - c.lastData).count());
  };
  auto find = [&](int fd) {
    return std::find_if(clients.begin(), clients.end(), [fd](const Client& c) { return c.fd == fd; });
  };
  // The owner's connection ends its session with the printer (a download ends, leftovers are
  // recorded); the connection itself may stay open.
  auto release = [&] {
    if (owner < 0) return;
    std::optional<Exchange> left;
    {
      std::lock_guard lock(engineMutex_);
      left = engine_->ConnectionClosed();
    }
    if (left) Deliver(-1, true, std::move(*left));
    owner = -1;
  };
  // Dropping the owner releases it first, so the engine ends its session before the socket closes;
  // each drop journals a disconnect and saves the state if it is dirty.
  auto drop = [&](int fd) {
    if (fd == owner) release();
    auto it = find(fd);
    if (it == clients.end()) return;
    ::close(it->fd);
    clients.erase(it);
    Record("disconnect", "");
    SaveStateIfDirty(false);
  };

  // While the printer restarts the listening socket is closed; it opens again at this time.
  std::optional<Clock::time_point> listenAgainAt;
  bool neverBack = false;

  while (!stop_) {
    // restartMs_ is set by Deliver on this same thread. A negative value leaves the socket closed
    // for good, and otherwise a time to listen again is set.
    if (restartMs_) {
      // Every connection drops at once, as the printer's network goes down with its reboot.
      const int ms = *restartMs_;
      restartMs_.reset();
      release();
      while (!clients.empty()) drop(clients.front().fd);
      CloseFd(listenFd_);
      neverBack = ms < 0;
      listenAgainAt.reset();
      if (!neverBack) listenAgainAt = Clock::now() + std::chrono::milliseconds(ms);
      Record("restart", neverBack ? "the printer restarts into update mode and never comes back"
                                  : "the printer restarts into update mode; connections are refused for " +
                                        std::to_string(ms) + " ms");
    }
    // Listening again is retried every 100 ms until it succeeds, while the loop keeps running.
    if (listenFd_ < 0 && listenAgainAt && Clock::now() >= *listenAgainAt) {
      std::string why;
      if (Listen(&why)) {
        listenAgainAt.reset();
        Record("listening", "back from the restart, in update mode, on " + options_.address + ":" +
                                std::to_string(port_));
      } else {
        // Someone else took the port meanwhile: try again a little later.
        listenAgainAt = Clock::now() + std::chrono::milliseconds(100);
        Record("refused", "cannot listen again: " + why);
      }
    }
    auto ownerIt = find(owner);
    // Handover is open when nobody owns the printer or the owner has been silent for handoverMs;
    // with 1000 ms, an owner silent for 1200 ms lets every connection be read.
    const bool handoverOpen = ownerIt == clients.end() || idleOf(*ownerIt) >= options_.handoverMs;
    std::vector<pollfd> fds;
    // listenFd_ may be -1 during a restart; poll ignores negative descriptors, so that slot simply
    // never reports.
    fds.push_back({listenFd_, POLLIN, 0});
    for (const Client& c : clients) {
      short events = 0;
      // Waiting connections watch only for hang-up, so their data stays unread; a peer already
      // closed gets no events, and poll still reports POLLHUP or POLLERR for it.
      if (c.fd == owner || handoverOpen) events = POLLIN;
      else if (!c.peerClosed) events = POLLRDHUP;
      fds.push_back({c.fd, events, 0});
    }
    // A real poll error ends the serving loop and leads straight to cleanup; EINTR just runs
    // another round.
    const int r = ::poll(fds.data(), fds.size(), options_.pollMs);
    if (r < 0 && errno != EINTR) break;

    std::vector<int> closed;
    bool tookOver = false;
    // Index 0 is the listening socket and is handled after the clients.
    for (size_t i = 1; r > 0 && i < fds.size(); ++i) {
      const pollfd& p = fds[i];
      if (p.revents == 0) continue;
      auto it = find(p.fd);
      if (it == clients.end()) continue;
      if (!(p.events & POLLIN)) {
        // A waiting connection whose peer shut its side: its bytes are read at its turn. One
        // that failed (reset) has nothing left to read.
        if (p.revents & (POLLHUP | POLLERR)) closed.push_back(p.fd);
        it->peerClosed = true;
        continue;
      }
      if (p.fd != owner && tookOver) continue;  // one takes over per round; the rest wait
      char buf[4096];
      // At most 4096 bytes per connection per round; the rest waits for the next poll.
      const ssize_t n = ::read(p.fd, buf, sizeof buf);
      if (n > 0) {
        if (p.fd != owner) {
          release();  // the previous owner has been silent long enough
          owner = p.fd;
          tookOver = true;
          it->lastProgress = Clock::now();
        }
        std::lock_guard lock(engineMutex_);
        engine_->Append(std::string_view(buf, static_cast<size_t>(n)));
        it->lastData = Clock::now();
      } else if (n == 0 || (errno != EAGAIN && errno != EINTR && errno != EWOULDBLOCK)) {
        closed.push_back(p.fd);
      }
    }

    if (r > 0 && listenFd_ >= 0 && (fds[0].revents & POLLIN)) {
      sockaddr_in peer{};
      socklen_t len = sizeof peer;
      const int fd = ::accept4(listenFd_, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC);
      if (fd >= 0) {
        char host[INET_ADDRSTRLEN] = "?";
        inet_ntop(AF_INET, &peer.sin_addr, host, sizeof host);
        const std::string from = std::string(host) + ":" + std::to_string(ntohs(peer.sin_port));
        // When every slot is taken, the non-owner that has been silent longest, and at least
        // handoverMs, is evicted; if none qualifies, the new connection is refused below.
        if (static_cast<int>(clients.size()) >= options_.maxClients) {
          // Idle connections do not lock a live one out: the one silent the longest (past the
          // handover time, and not the owner) makes room.
          auto quietest = clients.end();
          for (auto c = clients.begin(); c != clients.end(); ++c) {
            if (c->fd == owner || idleOf(*c) < options_.handoverMs) continue;
            if (quietest == clients.end() || c->lastData < quietest->lastData) quietest = c;
          }
          if (quietest != clients.end()) {
            Record("dropped", "an idle connection makes room for " + from + " (" +
                                  std::to_string(idleOf(*quietest)) + " ms silent)");
            drop(quietest->fd);
          }
        }
        if (static_cast<int>(clients.size()) >= options_.maxClients) {
          ::close(fd);
          Record("refused", "connection from " + from + ": " + std::to_string(options_.maxClients) +
                                " connections are open already");
        } else {
          Record("connect", "connection from " + from);
          // lastProgress is left unset here; it is set only when the connection takes over the
          // printer.
          clients.push_back({fd, Clock::now(), false});
        }
      }
    }

    // The owner is processed even if it hung up this round, so the commands completed by its last
    // bytes still get replies before it is dropped.
    if (owner >= 0) {
      auto it = find(owner);
      int completed = 0;
      if (it != clients.end() && !ProcessOwner(owner, idleOf(*it), &completed)) {
        closed.push_back(owner);
      } else if (it != clients.end()) {
        if (completed > 0) it->lastProgress = Clock::now();
        // Stall check: a byte every 300 ms with no completed command never reaches 1000 ms of
        // silence, yet with stallMs 10000 it is dropped after 10 s; a stallMs of 0 disables the
        // check.
        const auto sinceProgress = std::chrono::duration_cast<std::chrono::milliseconds>(
            Clock::now() - it->lastProgress).count();
        // Still sending (not silent), yet no command completed within the bound: stalled.
        if (options_.stallMs > 0 && sinceProgress > options_.stallMs &&
            idleOf(*it) < options_.handoverMs) {
          Record("dropped", "a connection sent for " + std::to_string(sinceProgress) +
                                " ms without completing a command");
          closed.push_back(owner);
        }
      }
    }
    // A descriptor may appear twice, for example both as hung-up and as stalled; the second drop
    // finds nothing and returns.
    for (int fd : closed) drop(fd);

    // The state is saved at most once a second, and only if the engine marks it dirty.
    if (Clock::now() - lastSave > std::chrono::seconds(1)) {
      SaveStateIfDirty(false);
      lastSave = Clock::now();
    }
  }
  // On exit, the owner's session is ended and every remaining client socket is closed.
  release();
  for (const Client& c : clients) ::close(c.fd);
}

// Drains every exchange the engine can complete now, given idleMs of silence. It stops early on
// stop_ and returns false as soon as Deliver asks for the connection to be dropped.
bool Emulator::ProcessOwner(int fd, int idleMs, int* completed) {
  while (!stop_) {
    std::optional<Exchange> ex;
    {
      std::lock_guard lock(engineMutex_);
      ex = engine_->Next(idleMs);
    }
    if (!ex) return true;
    if (completed != nullptr) ++*completed;
    if (!Deliver(fd, true, std::move(*ex))) return false;
  }
  return true;
}

// Journals an event that is not a command, such as a connect or a restart, with only a time, a
// kind and a note.
void Emulator::Record(const std::string& kind, const std::string& note) {
  JournalEntry e;
  e.timeMs = ElapsedMs();
  e.kind = kind;
  e.note = note;
  journal_.Add(std::move(e));
}

// socket selects the end-of-stream handling: a socket ends on EOF or error, while a
// pseudo-terminal sleeps pollMs and polls again, because the held slave keeps the master open.
void Emulator::ServeStream(int fd, bool socket) {
  auto lastData = std::chrono::steady_clock::now();
  auto lastSave = lastData;
  char buf[4096];
  bool open = true;
  while (!stop_ && open) {
    pollfd p{fd, POLLIN, 0};
    int r = ::poll(&p, 1, options_.pollMs);
    if (r < 0 && errno != EINTR) break;
    if (r > 0) {
      ssize_t n = ::read(fd, buf, sizeof buf);
      if (n > 0) {
        std::lock_guard lock(engineMutex_);
        engine_->Append(std::string_view(buf, static_cast<size_t>(n)));
        lastData = std::chrono::steady_clock::now();
      } else if (n == 0 || (errno != EAGAIN && errno != EINTR && errno != EWOULDBLOCK)) {
        if (socket) open = false;
        else std::this_thread::sleep_for(std::chrono::milliseconds(options_.pollMs));
      }
    }
    auto now = std::chrono::steady_clock::now();
    // Silence is measured after this round's read, so fresh bytes give Next an idle time of 0.
    int idle = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(now - lastData).count());
    while (!stop_) {
      std::optional<Exchange> ex;
      {
        std::lock_guard lock(engineMutex_);
        ex = engine_->Next(idle);
      }
      if (!ex) break;
      // For a pseudo-terminal Deliver returns true on every path, so only a socket is closed here.
      if (!Deliver(fd, socket, std::move(*ex))) {
        open = false;
        break;
      }
    }
    // State is saved only after a second of silence and at most once per second, so saves fall in
    // pauses of input.
    if (idle > 1000 && std::chrono::duration_cast<std::chrono::milliseconds>(now - lastSave).count() > 1000) {
      SaveStateIfDirty(false);
      lastSave = now;
    }
  }
  std::optional<Exchange> left;
  {
    std::lock_guard lock(engineMutex_);
    left = engine_->ConnectionClosed();
  }
  if (left) Deliver(-1, socket, std::move(*left));
}

// The journal entry is built before any fault is applied. Faults are taken only for real commands
// on a live descriptor, never for skipped bytes or leftovers delivered with fd -1.
bool Emulator::Deliver(int fd, bool socket, Exchange ex) {
  JournalEntry je;
  je.timeMs = ElapsedMs();
  je.kind = ex.command.kind;
  je.key = ex.command.key;
  je.values = ex.command.values;
  je.hex = ToHex(ex.command.raw);
  je.note = ex.note;
  std::optional<FaultRule> fault;
  if (je.kind != "skipped" && fd >= 0) fault = faults_.Take(je.kind, je.key);
  int lateMs = 0;
  bool drop = false;
  if (fault) {
    je.fault = FaultText(*fault);
    std::optional<Reply>& reply = ex.reply;
    switch (fault->kind) {
      case FaultKind::NoReply:
        reply.reset();
        break;
      case FaultKind::Late:
        // A Late fault with no parameter delays the reply by 500 ms.
        lateMs = fault->param >= 0 ? fault->param : 500;
        break;
      case FaultKind::Short:
        if (reply) {
          // Example: with a 10-byte reply and no parameter, 5 bytes are kept; a parameter of 20 is
          // clamped to 9, so the reply is always cut when it has any bytes.
          size_t keep = fault->param >= 0 ? static_cast<size_t>(fault->param) : reply->bytes.size() / 2;
          if (keep >= reply->bytes.size()) keep = reply->bytes.empty() ? 0 : reply->bytes.size() - 1;
          reply->bytes.resize(keep);
        }
        break;
      case FaultKind::BadChecksum:
        if (reply && reply->checksumAt >= 0) {
          // With a checksum position, the stored 16-bit sum is raised by one; without one, the
          // last byte is inverted.
          uint16_t sum = GetLe16(reply->bytes, reply->checksumAt);
          PutLe16(reply->bytes, reply->checksumAt, static_cast<uint16_t>(sum + 1));
        } else if (reply && !reply->bytes.empty()) {
          reply->bytes.back() = static_cast<char>(reply->bytes.back() ^ 0xFF);
        }
        break;
      case FaultKind::BadEcho:
        // A packet acknowledgement echoes magic and index in bytes 0..7: the index byte is
        // spoilt and the checksum made to match, so only the echo is wrong.
        if (reply && reply->checksumAt >= 8) {
          reply->bytes[4] = static_cast<char>(reply->bytes[4] ^ 0x01);
          PutLe16(reply->bytes, reply->checksumAt,
                  Sum16(std::string_view(reply->bytes).substr(0, reply->checksumAt)));
        } else if (reply && !reply->bytes.empty()) {
          reply->bytes.front() = static_cast<char>(reply->bytes.front() ^ 0x01);
        }
        break;
      case FaultKind::Refuse: {
        // The default status is 1. The status is written at statusAt in one or two bytes and the
        // checksum is recomputed, so only the status is wrong; text replies "OK" become "NG".
        int status = fault->param >= 0 ? fault->param : 1;
        if (je.kind == "package-header" && status != 0) {
          // The printer refuses the section as if it had found the fault itself.
          std::lock_guard lock(engineMutex_);
          engine_->PackageRefused();
        }
        if (reply && reply->statusAt >= 0) {
          if (reply->statusWidth == 2) PutLe16(reply->bytes, reply->statusAt, static_cast<uint16_t>(status));
          else reply->bytes[reply->statusAt] = static_cast<char>(status);
          if (reply->checksumAt >= 0)
            PutLe16(reply->bytes, reply->checksumAt,
                    Sum16(std::string_view(reply->bytes).substr(0, reply->checksumAt)));
        } else if (reply && reply->bytes == "OK") {
          reply->bytes = "NG";
        } else if (reply) {
          reply->bytes = Bytes(1, static_cast<char>(status));
        }
        break;
      }
      case FaultKind::Drop:
        reply.reset();
        // The reply is removed in every case, but the connection is dropped only on a socket.
        drop = socket;
        break;
    }
  }
  // The reply is recorded after the faults, so the journal shows the bytes actually sent.
  if (ex.reply) je.reply = ToHex(ex.reply->bytes);
  journal_.Add(je);
  if (fd < 0) return true;
  if (drop) return false;
  // The wait runs in 5 ms steps that check stop_, so Stop is not held up for the whole delay.
  if (lateMs > 0) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(lateMs);
    while (!stop_ && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // A failed write drops a socket but is ignored on a pseudo-terminal.
  if (ex.reply && !ex.reply->bytes.empty() && !WriteAll(fd, ex.reply->bytes)) return !socket;
  // A restart is handed to ServeClients through restartMs_, and returning false drops this
  // connection; on a pseudo-terminal nothing is handed on.
  if (ex.restartMs && socket) {
    restartMs_ = ex.restartMs;
    return false;
  }
  return true;
}

bool Emulator::WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  // The deadline covers the whole reply, not each piece; each wait for writability lasts at most
  // pollMs.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(options_.writeTimeoutMs);
  while (done < bytes.size()) {
    if (stop_ || std::chrono::steady_clock::now() > deadline) return false;
    pollfd p{fd, POLLOUT, 0};
    int r = ::poll(&p, 1, options_.pollMs);
    if (r < 0 && errno != EINTR) return false;
    if (r <= 0) continue;
    // MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE; a pseudo-terminal master
    // is not a socket, so send fails with ENOTSOCK and write is used instead.
    ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == ENOTSOCK) n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EAGAIN || errno == EINTR || errno == EWOULDBLOCK) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

void Emulator::SaveStateIfDirty(bool force) {
  if (options_.stateFile.empty()) return;
  std::string text;
  {
    std::lock_guard lock(engineMutex_);
    // Dirty is cleared under the lock together with taking the text, so changes made after this
    // point mark the state dirty again.
    if (!force && !engine_->Dirty()) return;
    text = engine_->SaveState();
    engine_->ClearDirty();
  }
  // The text is written to a .tmp file and renamed over the state file, so readers see either the
  // old file or the new one; if the stream fails, the rename is skipped.
  std::string tmp = options_.stateFile + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) return;
  }
  std::rename(tmp.c_str(), options_.stateFile.c_str());
}

std::optional<JournalEntry> Emulator::WaitForCommand(const std::string& kind, const std::string& key,
                                                     int timeoutMs) const {
  std::optional<JournalEntry> found;
  // The predicate scans the entries oldest first and keeps the first match; an empty key matches
  // any key. On timeout found stays empty.
  journal_.WaitFor(
      [&](const std::vector<JournalEntry>& entries) {
        for (const auto& e : entries)
          if (e.kind == kind && (key.empty() || e.key == key)) {
            found = e;
            return true;
          }
        return false;
      },
      timeoutMs);
  return found;
}

}  // namespace tarq::emu
