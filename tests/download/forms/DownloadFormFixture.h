// The download windows against the printer emulator over loopback TCP: the whole program's
// modules started on a one-printer list, the printer's fixed waits at a tenth, the files a test
// offers in a throw-away folder, and helpers that pump the window thread until a condition holds
// (bounded, so a hang fails instead of blocking).
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../../e2e/ProgramEmulatorFixture.h"
#include "core/Settings.h"
#include "core/WaitClock.h"
#include "emulator/Bytes.h"
#include "emulator/Faults.h"

namespace tarq::test {

class DownloadFormFixture : public ProgramEmulatorFixture {
 protected:
  void SetUp() override {
    ProgramEmulatorFixture::SetUp();
    previousWait_ = SetWaitFunction([](int ms) {
      std::this_thread::sleep_for(std::chrono::milliseconds(ms / 10));
    });
    std::filesystem::create_directories(Offered());
  }
  void TearDown() override {
    form_.reset();
    ProgramEmulatorFixture::TearDown();
  }

  std::string Offered() const { return folder_.Files() + "offered/"; }
  // A file the user may choose.
  std::string Offer(const std::string& name, const std::string& bytes) {
    const std::string path = Offered() + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // Pumps the window thread until the condition holds (at most 60 s).
  bool PumpUntil(const std::function<bool()>& condition) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
      if (timer.elapsed() > 60000) return false;
      QApplication::processEvents(QEventLoop::AllEvents, 20);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    QApplication::processEvents();
    return true;
  }

  template <class T = QWidget>
  T* Find(const char* name) {
    auto* control = form_->findChild<T*>(name);
    EXPECT_NE(control, nullptr) << name;
    return control;
  }
  void Click(const char* name) { Find<QPushButton>(name)->click(); }
  std::string Caption(const char* name) { return Find<QPushButton>(name)->text().toStdString(); }

  std::vector<std::pair<std::string, std::string>> Rows(const char* list = "lvFonts") {
    std::vector<std::pair<std::string, std::string>> rows;
    auto* view = Find<QTreeWidget>(list);
    for (int i = 0; i < view->topLevelItemCount(); ++i) {
      rows.emplace_back(view->topLevelItem(i)->text(0).toStdString(),
                        view->topLevelItem(i)->text(1).toStdString());
    }
    return rows;
  }
  void SelectRow(int index, const char* list = "lvFonts") {
    auto* view = Find<QTreeWidget>(list);
    view->clearSelection();
    if (index >= 0) view->topLevelItem(index)->setSelected(true);
  }

  std::map<std::string, std::string> Files() {
    return emulator_->WithEngine([](emu::PrinterEngine& e) { return e.Files(); });
  }
  // Puts stored files into the printer (stored name, kind word, bytes).
  void Store(const std::vector<std::tuple<std::string, std::string, std::string>>& files) {
    emulator_->WithEngine([&](emu::PrinterEngine& e) {
      std::string state = e.SaveState();
      for (const auto& [name, kind, bytes] : files) {
        state += "file " + emu::ToHex(name) + " " + emu::ToHex(kind) + " " + emu::ToHex(bytes) + "\n";
      }
      std::string error;
      EXPECT_TRUE(e.LoadState(state, &error)) << error;
    });
  }
  void Fault(const std::string& text) { emulator_->AddFault(*emu::ParseFault(text)); }

  // Keyword commands of a kind as "key v1 v2 …", in the order received.
  std::vector<std::string> Commands(const std::string& kind) {
    std::vector<std::string> out;
    for (const auto& entry : emulator_->JournalEntries()) {
      if (entry.kind != kind) continue;
      std::string line = entry.key;
      for (const auto& value : entry.values) line += " " + value;
      out.push_back(line);
    }
    return out;
  }

  // The boxes shown so far as "caption|text".
  std::vector<std::string> Boxes() {
    std::vector<std::string> out;
    for (const auto& entry : prompt_->Entries()) out.push_back(entry.caption + "|" + entry.text);
    return out;
  }
  std::string Box(std::string_view captionKey, std::string_view textKey) {
    return LookupText(captionKey) + "|" + LookupText(textKey);
  }

  std::function<void(int)> previousWait_;
  std::unique_ptr<QDialog> form_;
};

}  // namespace tarq::test
