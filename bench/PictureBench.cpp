// Picture → 1-bit printer picture: our conversion next to ImageMagick's
// `convert IN -resize WxH! -monochrome OUT` at the same output size, for a generated
// 12-megapixel photo-like JPEG and a label-sized PNG. Each conversion runs in a fresh process so
// its wall time and peak memory (the child's maximum resident set) are its own; ours also
// reports the time spent inside ConvertToMonochrome.
//
//   picture_bench [RUNS]        (default 3; the median of the runs is printed)
//   TARQ_BENCH_CONVERT=/path/to/convert picture_bench   (else /usr/bin/convert, then PATH)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "download/PictureConversion.h"

namespace {

using Clock = std::chrono::steady_clock;

// The result of one child process. wallMs runs from just before fork to just after reaping; cpuMs
// is the child's user plus system time.
struct ChildRun {
  bool ok = false;
  double wallMs = 0;
  double cpuMs = 0;
  double peakMiB = 0;
  // Everything the child wrote to standard output.
  std::string output;
};

// Runs a program to its end; its standard output is captured.
ChildRun Run(const std::vector<std::string>& argv) {
  ChildRun run;
  int pipeFds[2];
  // If pipe or fork fails, the run is returned with ok false.
  if (::pipe(pipeFds) != 0) return run;
  // The start is taken before fork, so the wall time includes fork, exec and the program's own
  // start-up.
  const auto start = Clock::now();
  const pid_t pid = ::fork();
  if (pid < 0) return run;
  // In the child, standard output is pointed at the pipe's write end, and both original
  // descriptors are closed.
  if (pid == 0) {
    ::dup2(pipeFds[1], STDOUT_FILENO);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    std::vector<char*> args;
    // execv does not search PATH, so argv[0] must be a usable path. It is both the file executed
    // and the program's own argument zero.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    // _Exit leaves without running the parent's exit handlers or flushing its copied stdio
    // buffers. Status 127 makes the parent report ok false.
    std::_Exit(127);
  }
  ::close(pipeFds[1]);
  // The parent reads in 4 KiB chunks until end-of-file or an error.
  char buffer[4096];
  ssize_t got = 0;
  while ((got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) run.output.append(buffer, got);
  ::close(pipeFds[0]);
  int status = 0;
  // wait4 reaps the child and fills in its resource usage in the same call.
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  run.wallMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  // Seconds and microseconds of user and system time are both converted to milliseconds.
  run.cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
              (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
  run.peakMiB = usage.ru_maxrss / 1024.0;  // kilobytes on Linux
  // Success needs a normal exit with status 0; a signal or the 127 from a failed exec counts as
  // failure.
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

// values is a copy, so sorting it leaves the caller's vector alone. An even count takes the upper
// middle: 4 values give index 2. An empty list gives 0.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// A photo-like picture: soft gradients, large blurred shapes and sensor-like noise, so the JPEG
// coder has real detail to keep.
QImage PhotoLike(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  // A fixed seed makes every run generate the same picture.
  std::mt19937 random(20261214);
  std::normal_distribution<double> noise(0.0, 6.0);
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    const double v = static_cast<double>(y) / height;
    for (int x = 0; x < width; ++x) {
      const double u = static_cast<double>(x) / width;
      const double sky = 0.5 + 0.5 * std::sin(6.0 * u + 3.0 * v);
      const double dx = u - 0.6, dy = v - 0.55;
      const double blob = std::exp(-(dx * dx + dy * dy) * 18.0);
      const double ripple = 0.5 + 0.5 * std::sin(40.0 * u * v + 9.0 * v);
      // Each channel mixes the smooth fields, adds noise with a standard deviation of 6, and is
      // clamped to 0..255 below.
      const double r = 255.0 * (0.55 * sky + 0.35 * blob + 0.1 * ripple) + noise(random);
      const double g = 255.0 * (0.35 * sky + 0.25 * (1 - blob) + 0.2 * v) + noise(random);
      const double b = 255.0 * (0.6 * (1 - v) + 0.3 * ripple * (1 - blob)) + noise(random);
      const auto clamp = [](double c) { return static_cast<int>(std::clamp(c, 0.0, 255.0)); };
      line[x] = qRgb(clamp(r), clamp(g), clamp(b));
    }
  }
  return image;
}

// A label-sized logo: a dark frame, bars like a barcode, a grey gradient and a transparent corner.
QImage LabelLike(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32);
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      // Frame and bars are tested first, so they cover every other region. The frame is 8 px wide.
      const bool frame = x < 8 || y < 8 || x >= width - 8 || y >= height - 8;
      // Bars sit in the lower half, 40 px in from the sides, where (x * 7) / 11 is a multiple of
      // 3: x 48 gives 30, so it is dark.
      const bool bars = y > height / 2 && y < height - 30 && x > 40 && x < width - 40 &&
                        ((x * 7) / 11) % 3 == 0;
      const int grey = 255 * x / width;
      if (frame || bars) {
        line[x] = qRgba(20, 20, 60, 255);
      } else if (y < height / 3) {
        line[x] = qRgba(grey, 255 - grey, 128, 255);
      } else if (x > width - 80 && y < height / 2) {
        line[x] = qRgba(0, 0, 0, 0);
      } else {
        line[x] = qRgba(250, 250, 240, 255);
      }
    }
  }
  return image;
}

std::string FindConvert() {
  // A non-empty TARQ_BENCH_CONVERT is used as given, without checking that it exists.
  if (const char* chosen = std::getenv("TARQ_BENCH_CONVERT"); chosen && *chosen) return chosen;
  if (::access("/usr/bin/convert", X_OK) == 0) return "/usr/bin/convert";
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "";
  std::size_t at = 0;
  // Using <= lets the last folder be tried. find returns npos there, which min turns into the
  // size. Empty segments such as the middle of "/a::/b" are skipped because end equals at.
  while (at <= folders.size()) {
    const std::size_t end = std::min(folders.find(':', at), folders.size());
    const std::string candidate = folders.substr(at, end - at) + "/convert";
    if (end > at && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    at = end + 1;
  }
  return {};
}

// Child mode: prints the in-call milliseconds, width and height on one line for the parent's
// sscanf. A failure returns 1, so the parent sees ok false.
int ConvertOnce(const char* in, const char* out, double factor) {
  const auto start = Clock::now();
  const tarq::Conversion result = tarq::ConvertToMonochrome(in, out, factor);
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  if (result.error != tarq::PictureError::None) {
    std::fprintf(stderr, "conversion failed (%d) %s\n", static_cast<int>(result.error),
                 result.decoderText.c_str());
    return 1;
  }
  std::printf("%.3f %d %d\n", ms, result.bitmap.width, result.bitmap.height);
  return 0;
}

struct Case {
  const char* name;
  std::string source;
  int width, height;
  double factor;
};

}  // namespace

int main(int argc, char** argv) {
  // A re-executed copy of this program runs only the conversion and exits.
  if (argc == 5 && std::string(argv[1]) == "--convert") {
    return ConvertOnce(argv[2], argv[3], std::atof(argv[4]));
  }
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  std::error_code ec;
  // The benchmark's own executable, which Run re-executes with --convert.
  const std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();

  char pattern[] = "/tmp/tarq-picture-bench-XXXXXX";
  const std::string folder = std::string(::mkdtemp(pattern)) + "/";
  const std::string photo = folder + "photo.jpg";
  const std::string label = folder + "label.png";
  {
    const QImage p = PhotoLike(4000, 3000);
    if (!p.save(QString::fromStdString(photo), "jpeg", 90)) {
      std::fprintf(stderr, "cannot write %s\n", photo.c_str());
      return 1;
    }
    if (!LabelLike(600, 300).save(QString::fromStdString(label), "png")) {
      std::fprintf(stderr, "cannot write %s\n", label.c_str());
      return 1;
    }
  }
  std::printf("photo: 4000 x 3000 JPEG, %.1f MiB; label: 600 x 300 PNG with alpha, %.1f KiB\n",
              std::filesystem::file_size(photo) / 1048576.0,
              std::filesystem::file_size(label) / 1024.0);

  const std::vector<Case> cases = {
      {"photo 1.0", photo, 4000, 3000, 1.0},
      {"photo 0.2", photo, 4000, 3000, 0.2},
      {"label 1.0", label, 600, 300, 1.0},
      {"label 2.0", label, 600, 300, 2.0},
  };
  const std::string convert = FindConvert();
  if (convert.empty()) {
    std::printf("ImageMagick's convert not found: only our figures are shown "
                "(apt-get install imagemagick, or set TARQ_BENCH_CONVERT)\n");
  } else {
    std::printf("ImageMagick: %s\n", convert.c_str());
  }
  std::printf("median of %d runs, each in a fresh process\n\n", runs);
  std::printf("%-10s %-11s | %-42s | %-36s | %s\n", "case", "output",
              "ours: in-call / process (cpu), peak", "convert: process (cpu), peak",
              "speed-up: process, in-call");

  for (const Case& c : cases) {
    // The expected size is checked against the child's report and passed to convert, so both tools
    // produce the same dots.
    const int w = tarq::ScaledDots(c.width, c.factor);
    const int h = tarq::ScaledDots(c.height, c.factor);
    std::vector<double> inCall, oursWall, theirsWall, oursCpu, theirsCpu;
    double oursPeak = 0, theirsPeak = 0;
    char factor[32];
    // The factor goes to the child as text with three decimals, which the child reads back with
    // atof.
    std::snprintf(factor, sizeof factor, "%.3f", c.factor);
    for (int i = 0; i < runs; ++i) {
      // Each run overwrites the same output file, so only the last result is left on disk.
      const ChildRun ours = Run({self, "--convert", c.source, folder + "ours.bmp", factor});
      if (!ours.ok) {
        std::fprintf(stderr, "%s: our conversion failed\n", c.name);
        return 1;
      }
      double ms = 0;
      int ow = 0, oh = 0;
      std::sscanf(ours.output.c_str(), "%lf %d %d", &ms, &ow, &oh);
      if (ow != w || oh != h) {
        std::fprintf(stderr, "%s: ours gave %d x %d, expected %d x %d\n", c.name, ow, oh, w, h);
        return 1;
      }
      inCall.push_back(ms);
      oursWall.push_back(ours.wallMs);
      oursCpu.push_back(ours.cpuMs);
      // Peak memory is the maximum over the runs, while the times are medians.
      oursPeak = std::max(oursPeak, ours.peakMiB);
      if (!convert.empty()) {
        // ImageMagick's trailing "!" forces this exact size and ignores the aspect ratio.
        const std::string size = std::to_string(w) + "x" + std::to_string(h) + "!";
        const ChildRun theirs =
            Run({convert, c.source, "-resize", size, "-monochrome", folder + "theirs.bmp"});
        if (!theirs.ok) {
          std::fprintf(stderr, "%s: convert failed\n", c.name);
          return 1;
        }
        theirsWall.push_back(theirs.wallMs);
        theirsCpu.push_back(theirs.cpuMs);
        theirsPeak = std::max(theirsPeak, theirs.peakMiB);
      }
    }
    char output[32];
    std::snprintf(output, sizeof output, "%dx%d", w, h);
    std::printf("%-10s %-11s | %7.1f / %7.1f ms (%7.1f), %6.1f MiB | ", c.name, output,
                Median(inCall), Median(oursWall), Median(oursCpu), oursPeak);
    if (convert.empty()) {
      std::printf("%-36s | -\n", "-");
    } else {
      // Both speed-ups divide convert's median process time, first by our median process time and
      // then by our median in-call time.
      std::printf("%8.1f ms (%8.1f), %6.1f MiB | %5.1fx, %5.1fx\n", Median(theirsWall),
                  Median(theirsCpu), theirsPeak, Median(theirsWall) / Median(oursWall),
                  Median(theirsWall) / Median(inCall));
    }
  }
  // Removal errors go into ec and are ignored.
  std::filesystem::remove_all(folder, ec);
  return 0;
}
