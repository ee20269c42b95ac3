// Real local peers for the transport and protocol tests: a TCP listener on 127.0.0.1 (an
// ephemeral port) and a pseudo-terminal pair. Each runs a small script in its own thread: it
// records every byte it receives and, once a given number of bytes has arrived, sends a reply.
#pragma once

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <arpa/inet.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tarq::test {

// One scripted reply: after `afterBytes` bytes have been received in total, send `reply`
// (optionally after `delayMs`). `closeAfter` closes the connection after sending.
struct PeerStep {
  std::size_t afterBytes = 0;
  std::string reply;
  int delayMs = 0;
  bool closeAfter = false;
};

inline std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (int v : values) bytes += static_cast<char>(v);
  return bytes;
}

class ScriptedPeerBase {
 public:
  virtual ~ScriptedPeerBase() { Stop(); }

  // Everything received so far.
  std::string Received() const {
    std::lock_guard lock(mutex_);
    return received_;
  }
  // Waits (bounded) until at least n bytes have arrived; returns what arrived.
  std::string WaitForBytes(std::size_t n, int timeoutMs = 2000) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                      [&] { return received_.size() >= n; });
    return received_;
  }
  void ClearReceived() {
    std::lock_guard lock(mutex_);
    received_.clear();
    base_ = 0;
  }
  void AddStep(PeerStep step) {
    std::lock_guard lock(mutex_);
    steps_.push_back(std::move(step));
  }
  // Sends bytes now from the peer's side.
  void SendNow(const std::string& bytes) {
    std::lock_guard lock(mutex_);
    pending_ += bytes;
  }

 protected:
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  // Serves one connected descriptor until stopped or closed; returns false when the peer closed.
  void Serve(int fd) {
    char buffer[4096];
    while (!stop_) {
      {
        std::unique_lock lock(mutex_);
        if (!pending_.empty()) {
          WriteAll(fd, pending_);
          pending_.clear();
        }
        while (next_ < steps_.size() && received_.size() - base_ >= steps_[next_].afterBytes) {
          PeerStep step = steps_[next_++];
          lock.unlock();
          if (step.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(step.delayMs));
          WriteAll(fd, step.reply);
          if (step.closeAfter) {
            ::close(fd);
            return;
          }
          lock.lock();
        }
      }
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 10) <= 0) continue;
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n > 0) {
        std::lock_guard lock(mutex_);
        received_.append(buffer, static_cast<std::size_t>(n));
        changed_.notify_all();
      } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        // closed (or, for a pseudo-terminal, no slave open at the moment)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (closesOnEof_) return;
      }
    }
  }
  static void WriteAll(int fd, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      const ssize_t n = ::write(fd, bytes.data() + sent, bytes.size() - sent);
      if (n <= 0) return;
      sent += static_cast<std::size_t>(n);
    }
  }

  std::atomic<bool> stop_{false};
  bool closesOnEof_ = true;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::string received_;
  std::string pending_;
  std::size_t base_ = 0;
  std::vector<PeerStep> steps_;
  std::size_t next_ = 0;
};

// A TCP listener on 127.0.0.1 that serves one connection after another with the same script
// (the script steps are not replayed: each step fires once).
class TcpPeer : public ScriptedPeerBase {
 public:
  explicit TcpPeer(std::vector<PeerStep> steps = {}) {
    steps_ = std::move(steps);
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 4);
    socklen_t size = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] {
      while (!stop_) {
        pollfd p{listener_, POLLIN, 0};
        if (::poll(&p, 1, 10) <= 0) continue;
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        ++connections_;
        Serve(fd);
        ::close(fd);
      }
    });
  }
  ~TcpPeer() override {
    Stop();
    ::close(listener_);
  }
  int Port() const { return port_; }
  std::string PortString() const { return "NET,127.0.0.1:" + std::to_string(port_); }
  int Connections() const { return connections_; }

 private:
  int listener_ = -1;
  int port_ = 0;
  std::atomic<int> connections_{0};
};

// A pseudo-terminal pair: the program opens the slave path as its serial port, the script
// plays the printer on the master side.
class PtyPeer : public ScriptedPeerBase {
 public:
  explicit PtyPeer(std::vector<PeerStep> steps = {}) {
    steps_ = std::move(steps);
    closesOnEof_ = false;
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ::grantpt(master_);
    ::unlockpt(master_);
    slavePath_ = ::ptsname(master_);
    // Keep one slave descriptor open so the master never sees a hang-up between opens.
    keeper_ = ::open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios tio{};
    ::tcgetattr(keeper_, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(keeper_, TCSANOW, &tio);
    thread_ = std::thread([this] { Serve(master_); });
  }
  ~PtyPeer() override {
    Stop();
    ::close(keeper_);
    ::close(master_);
  }
  const std::string& SlavePath() const { return slavePath_; }
  std::string PortString(int baud = 9600) const {
    return "COM-" + slavePath_ + ",BAUDRATE_" + std::to_string(baud);
  }
  int Master() const { return master_; }

 private:
  int master_ = -1;
  int keeper_ = -1;
  std::string slavePath_;
};

}  // namespace tarq::test
