/*
 * Runs count jobs, each in its own forked child process, with at most parallel children alive at
 * once. A child writes its exit code and captured output and error text into a pipe as one
 * length-prefixed record and then exits. The parent polls all open pipes, reads them without
 * blocking, reaps each child when its pipe reaches end of file, and decodes the record into the
 * result slot for that job's index. A failed start, or a record that cannot be decoded, becomes an
 * error result in that slot instead.
 */
#include "cli/ChildRuns.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <optional>
#include <sstream>

namespace tarq::cli {
namespace {

// The child's result on the pipe: "<code>\n<out length>\n<out><err length>\n<err>".
std::string Frame(int code, const std::string& out, const std::string& err) {
  // For example, code 0 with out "hi" and empty err gives "0\n2\nhi0\n".
  return std::to_string(code) + "\n" + std::to_string(out.size()) + "\n" + out +
         std::to_string(err.size()) + "\n" + err;
}

// The whole buffer must be consumed exactly; extra trailing bytes make the record invalid, just as
// a short one does.
std::optional<ChildResult> Unframe(const std::string& bytes) {
  ChildResult result;
  std::size_t at = 0;
  const auto number = [&](long long* value) {
    const std::size_t end = bytes.find('\n', at);
    // Rejects an empty field and any field longer than 18 characters, which keeps the parsed value
    // inside long long range.
    if (end == std::string::npos || end == at || end - at > 18) return false;
    long long n = 0;
    for (std::size_t i = at; i < end; ++i) {
      // A '-' is accepted only as the first character of a field, and a lone "-" reads as 0.
      if (bytes[i] == '-' && i == at) continue;
      if (bytes[i] < '0' || bytes[i] > '9') return false;
      n = n * 10 + (bytes[i] - '0');
    }
    *value = bytes[at] == '-' ? -n : n;
    at = end + 1;
    return true;
  };
  const auto text = [&](std::string* value) {
    long long length = 0;
    // at never passes bytes.size(), so the subtraction cannot wrap. A stated length longer than
    // the remaining bytes is rejected.
    if (!number(&length) || length < 0 || static_cast<std::size_t>(length) > bytes.size() - at) {
      return false;
    }
    *value = bytes.substr(at, static_cast<std::size_t>(length));
    at += static_cast<std::size_t>(length);
    return true;
  };
  long long code = 0;
  if (!number(&code) || !text(&result.out) || !text(&result.err) || at != bytes.size()) {
    return std::nullopt;
  }
  result.code = static_cast<int>(code);
  return result;
}

void WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write error or a zero-byte write stops here with the record incomplete. The parent then
    // fails to decode it and reports the child's exit status instead.
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

// In the child: runs the job and hands the result back; never returns.
[[noreturn]] void RunChild(int fd, std::size_t index, const ChildJob& job) {
  std::ostringstream out;
  std::ostringstream err;
  // Stays 1 if the job throws, so an exception still produces a valid record with a failure code.
  int code = 1;
  try {
    code = job(index, out, err);
  } catch (const std::exception& e) {
    err << "error: " << e.what() << "\n";
  } catch (...) {
    err << "error: the run for this printer failed\n";
  }
  WriteAll(fd, Frame(code, out.str(), err.str()));
  ::close(fd);
  // _exit does not flush the standard streams, so anything the job printed straight to them is
  // flushed by hand first.
  std::cout.flush();
  std::cerr.flush();
  ::_exit(0);  // no exit handlers: they belong to the parent
}

struct Running {
  pid_t pid = -1;
  int fd = -1;
  std::size_t index = 0;
  std::string bytes;
};

ChildResult Failed(const std::string& why) {
  ChildResult result;
  result.err = "error: " + why + "\n";
  return result;
}

std::string EndOf(int status) {
  if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  return "status " + std::to_string(status);
}

// Reads what the child wrote; true once the pipe is at its end.
bool Drain(Running& child) {
  // Loops until a read would block or the pipe ends, so a single poll wake-up collects everything
  // that is available.
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::read(child.fd, buffer, sizeof buffer);
    if (n > 0) {
      child.bytes.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return false;
    return true;  // end of the pipe, or an error that ends it
  }
}

ChildResult Finish(Running& child) {
  ::close(child.fd);
  int status = 0;
  // Reaps the child even after a bad record, so no zombie process is left. The status is used only
  // to build the failure message.
  while (::waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (std::optional<ChildResult> result = Unframe(child.bytes)) return *result;
  return Failed("the run for this printer ended without a result (" + EndOf(status) + ")");
}

}  // namespace

std::vector<ChildResult> RunInChildren(std::size_t count, std::size_t parallel, const ChildJob& job) {
  std::vector<ChildResult> results(count);
  // A parallel value of 0 is treated as 1.
  parallel = std::max<std::size_t>(parallel, 1);
  std::vector<Running> running;
  std::size_t next = 0;
  while (next < count || !running.empty()) {
    while (next < count && running.size() < parallel) {
      const std::size_t index = next++;
      int fds[2];
      if (::pipe2(fds, O_CLOEXEC) != 0) {
        results[index] = Failed(std::string("could not start a process for this printer (") +
                                std::strerror(errno) + ")");
        continue;
      }
      // Flushing before fork keeps buffered output from being written twice, once by the parent
      // and once by the child.
      std::cout.flush();
      std::cerr.flush();
      const pid_t pid = ::fork();
      if (pid < 0) {
        const int error = errno;
        ::close(fds[0]);
        ::close(fds[1]);
        results[index] = Failed(std::string("could not start a process for this printer (") +
                                std::strerror(error) + ")");
        continue;
      }
      if (pid == 0) {
        ::close(fds[0]);
        RunChild(fds[1], index, job);
      }
      ::close(fds[1]);
      ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
      running.push_back({pid, fds[0], index, {}});
    }
    // Reached when every start in this round failed; the outer loop then ends once next has
    // reached count.
    if (running.empty()) continue;
    std::vector<pollfd> polled;
    for (const Running& child : running) polled.push_back({child.fd, POLLIN, 0});
    // EINTR only restarts the round. Any other poll error drains every child in blocking mode,
    // which waits for each child to close its pipe.
    if (::poll(polled.data(), polled.size(), -1) < 0 && errno != EINTR) {
      // Nothing to wait on any more: collect what each child wrote, to its end.
      for (Running& child : running) {
        ::fcntl(child.fd, F_SETFL, ::fcntl(child.fd, F_GETFL) & ~O_NONBLOCK);
        Drain(child);
        results[child.index] = Finish(child);
      }
      running.clear();
      continue;
    }
    // Walks backwards so that erasing entry i never shifts an entry that has not been visited yet,
    // which keeps polled[i] lined up with running[i].
    for (std::size_t i = running.size(); i-- > 0;) {
      if (polled[i].revents == 0) continue;
      if (!Drain(running[i])) continue;
      results[running[i].index] = Finish(running[i]);
      running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  return results;
}

}  // namespace tarq::cli
