// A tiny raw TCP client for the emulator's tests: bytes out, bytes in, every read bounded.
// Deliberately independent of the device layer.
#pragma once

#include <arpa/inet.h>
#include <chrono>
#include <cstdint>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

// Owns one TCP socket descriptor, and copying is deleted so only one object ever closes it. Every
// read waits in poll with a time bound, so a peer that says nothing makes a read return short
// instead of blocking the test.
class RawClient {
 public:
  // The address is taken in host byte order and converted with htonl. A failed connect leaves fd_
  // at -1, so Connected() reports it; nothing is thrown.
  explicit RawClient(int port, uint32_t address = INADDR_LOOPBACK) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(address);
    // The descriptor is closed and marked -1 here, so Send and the reads see an unconnected client
    // rather than a half-open socket.
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
    int one = 1;
    // TCP_NODELAY turns off the coalescing of small writes, so a short command leaves at once
    // instead of waiting behind unacknowledged data.
    if (fd_ >= 0) setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }
  ~RawClient() { Close(); }
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  bool Connected() const { return fd_ >= 0; }
  // Can be called more than once, because fd_ is reset to -1; the destructor relies on this after
  // an explicit Close.
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  // Loops because send may take fewer bytes than asked. MSG_NOSIGNAL makes a closed peer return an
  // error instead of raising SIGPIPE. An empty string returns true without sending anything.
  bool Send(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }

  // Reads until n bytes came or timeoutMs passed; returns what came.
  std::string ReadExactly(size_t n, int timeoutMs = 2000) {
    std::string out;
    // The deadline is fixed once and each poll gets only what remains, so the total wait stays
    // within timeoutMs however many pieces arrive; for example, 2000 ms with 1500 already spent
    // polls for 500.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (out.size() < n) {
      int left = static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
      if (left <= 0) break;
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, left) <= 0) break;
      char buf[4096];
      // Asks for no more than is still missing, so bytes belonging to a later reply stay in the
      // socket.
      ssize_t got = ::recv(fd_, buf, std::min(sizeof buf, n - out.size()), 0);
      if (got <= 0) {
        // True only for recv returning 0, an orderly close; a read error sets it back to false.
        peerClosed_ = got == 0;
        break;
      }
      out.append(buf, static_cast<size_t>(got));
    }
    return out;
  }

  // Reads whatever arrives until quietMs pass without a byte (at most maxMs in all).
  std::string ReadQuiet(int quietMs = 200, int maxMs = 3000) {
    std::string out;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMs);
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd p{fd_, POLLIN, 0};
      // Each poll waits quietMs, so silence of that length ends the loop. maxMs is checked only
      // between reads, so the last poll may run past it by up to quietMs.
      if (::poll(&p, 1, quietMs) <= 0) break;
      char buf[4096];
      ssize_t got = ::recv(fd_, buf, sizeof buf, 0);
      if (got <= 0) {
        peerClosed_ = got == 0;
        break;
      }
      out.append(buf, static_cast<size_t>(got));
    }
    return out;
  }

  // Send, then read exactly n bytes.
  std::string Exchange(const std::string& bytes, size_t n, int timeoutMs = 2000) {
    // A failed send returns an empty string, the same as no reply at all.
    if (!Send(bytes)) return {};
    return ReadExactly(n, timeoutMs);
  }

  bool PeerClosed() const { return peerClosed_; }

 private:
  int fd_ = -1;
  bool peerClosed_ = false;
};
