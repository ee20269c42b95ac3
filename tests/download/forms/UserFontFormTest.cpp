// The user-font window (TfrmDLUF) against the printer emulator: the timer-driven transfer with
// FF padding, the size limit, cancel and a refused packet.
#include <QComboBox>
#include <QProgressBar>

#include "DownloadFormFixture.h"
#include "device/PrinterSession.h"
#include "download/forms/FormDLUF.h"

namespace tarq {
namespace {

class UserFontFormTest : public test::DownloadFormFixture {
 protected:
  // Keeps the form in form_, so the fixture owns it and destroys it after the test. Processing
  // events after show() lets the window finish showing before the test touches its widgets. The
  // returned pointer stays valid only while form_ holds the form.
  TfrmDLUF* Open() {
    auto form = std::make_unique<TfrmDLUF>(window_.get());
    TfrmDLUF* raw = form.get();
    form_ = std::move(form);
    form_->show();
    QApplication::processEvents();
    return raw;
  }
  // Each byte is (i * 13 + 5) & 0x7F, for example 5, 18, 31 for i = 0, 1, 2, so no data byte is
  // ever 0xFF. That lets the checks tell font data apart from the FF padding.
  static std::string Bytes(std::size_t n) {
    std::string bytes(n, '\0');
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>((i * 13 + 5) & 0x7F);
    return bytes;
  }
};

// 1500 bytes make two packets: 1024 bytes, then 1500 − 1024 = 476. In the second packet the count
// 476 = 0x01DC sits little-endian at offsets 8–9. The data follows at offset 10, and FF fills the
// 548 bytes from offset 486.
TEST_F(UserFontFormTest, DownloadSendsPaddedPacketsAndReportsSuccess) {
  StartOn("M08");
  TfrmDLUF* form = Open();
  EXPECT_EQ(Find<QComboBox>("cmbFontID")->currentText().toStdString(), "GBK");
  Find<QComboBox>("cmbFontID")->setCurrentIndex(1);  // BIG5
  const std::string font = Bytes(1500);
  form->ChooseFile(QString::fromStdString(Offer("user.fnt", font)));
  Click("btnDownload");
  // While a transfer runs, the button shows the other caption, which is the one that cancels.
  EXPECT_EQ(Caption("btnDownload"), LookupText("FormDownloadFont_btnDownload1"));
  ASSERT_TRUE(PumpUntil([&] { return !form->Sending(); }));

  // Choosing index 1 in the combo names the font in the handshake, in lower case.
  EXPECT_EQ(Commands("do"), std::vector<std::string>{"userfont_download big5"});
  const auto packets = Received("download-packet");
  ASSERT_EQ(packets.size(), 2u);
  std::string last;
  ASSERT_TRUE(emu::FromHex(packets[1], last));
  ASSERT_EQ(last.size(), 1036u);
  EXPECT_EQ(last.substr(8, 2), std::string("\xDC\x01", 2)) << "476 bytes in the second packet";
  EXPECT_EQ(last.substr(10, 476), font.substr(1024));
  EXPECT_EQ(last.substr(486, 548), std::string(548, '\xFF')) << "the timer-driven padding is FF";
  const auto fonts = emulator_->WithEngine([](emu::PrinterEngine& e) { return e.UserFonts(); });
  EXPECT_EQ(fonts.at("big5"), font);
  EXPECT_EQ(Boxes(), std::vector<std::string>{Box("_MSG_Title_Message", "_DownloadSuccess")});
  EXPECT_EQ(Caption("btnDownload"), LookupText("FormDownloadFont_btnDownload"));
  // The progress bar counts packets, so two packets leave it at 2.
  EXPECT_EQ(Find<QProgressBar>("proDLFont")->value(), 2);
  EXPECT_FALSE(PrinterSession::Active());
}

// resize_file makes zero-filled files of the exact sizes without writing the bytes. The limit is
// exclusive: a file of kUserFontSizeLimit bytes is refused and one byte less is accepted.
TEST_F(UserFontFormTest, FilesOfTheLimitOrMoreAreRefused) {
  StartOn("M08");
  TfrmDLUF* form = Open();
  const std::string tooBig = Offered() + "big.fnt";
  const std::string fits = Offered() + "fits.fnt";
  std::filesystem::resize_file(Offer("big.fnt", ""), kUserFontSizeLimit);
  std::filesystem::resize_file(Offer("fits.fnt", ""), kUserFontSizeLimit - 1);
  form->ChooseFile(QString::fromStdString(tooBig));
  EXPECT_EQ(Find<QLineEdit>("txtFileName")->text().toStdString(), "");
  EXPECT_EQ(Boxes(), std::vector<std::string>{Box("_MSG_Title_Error", "_Err_FileToBig")});
  form->ChooseFile(QString::fromStdString(fits));
  EXPECT_EQ(Find<QLineEdit>("txtFileName")->text().toStdString(), fits);
  // Still one box, so accepting the smaller file shows nothing new.
  EXPECT_EQ(Boxes().size(), 1u);
}

// The fault refuses the first packet. 5000 bytes would need five packets of 1024, so a count of
// one proves the timer never fired again.
TEST_F(UserFontFormTest, RefusedPacketShowsTheUserFontTextAndStops) {
  StartOn("M08");
  Fault("refuse=1@download-packet*1");
  TfrmDLUF* form = Open();
  form->ChooseFile(QString::fromStdString(Offer("user.fnt", Bytes(5000))));
  Click("btnDownload");
  ASSERT_TRUE(PumpUntil([&] { return !form->Sending(); }));
  EXPECT_EQ(Boxes(), std::vector<std::string>{Box("_MSG_Title_Error", "FormDownloadFont_ErrIO")});
  EXPECT_EQ(CountOf("download-packet"), 1u) << "the timer stays off after a failure";
  EXPECT_FALSE(PrinterSession::Active());
  // Once the failure has ended the transfer, a further click leaves the button on its download
  // caption.
  Click("btnDownload");
  EXPECT_EQ(Caption("btnDownload"), LookupText("FormDownloadFont_btnDownload"));
}

TEST_F(UserFontFormTest, HandshakeRefusedShowsTheUserFontText) {
  StartOn("M08");
  Fault("no-reply@do:userfont_download");
  TfrmDLUF* form = Open();
  form->ChooseFile(QString::fromStdString(Offer("user.fnt", Bytes(100))));
  Click("btnDownload");
  // Sending() is already false right after the click, so the unanswered handshake is dealt with
  // inside the click itself, before any timer starts.
  EXPECT_FALSE(form->Sending());
  EXPECT_EQ(Boxes(), std::vector<std::string>{Box("_MSG_Title_Error", "FormDownloadFont_ErrIO")});
  EXPECT_EQ(CountOf("download-packet"), 0u);
  EXPECT_EQ(Caption("btnDownload"), LookupText("FormDownloadFont_btnDownload"));
  EXPECT_FALSE(PrinterSession::Active());
}

// 400 KiB would take 400 packets of 1024 bytes. Cancelling after two keeps the count well below
// that. The caption changes at once, but Sending() may stay true until the packet already out is
// answered, hence the PumpUntil.
TEST_F(UserFontFormTest, CancelStopsTheTimerAndClosesThePort) {
  StartOn("M08");
  TfrmDLUF* form = Open();
  form->ChooseFile(QString::fromStdString(Offer("user.fnt", Bytes(400 * 1024))));
  Click("btnDownload");
  ASSERT_TRUE(PumpUntil([&] { return CountOf("download-packet") >= 2; }));
  Click("btnDownload");
  EXPECT_EQ(Caption("btnDownload"), LookupText("FormDownloadFont_btnDownload"));
  ASSERT_TRUE(PumpUntil([&] { return !form->Sending(); }));
  const std::size_t sent = CountOf("download-packet");
  EXPECT_LT(sent, 400u);
  EXPECT_FALSE(PrinterSession::Active());
  // Cancelling with the button asks no question, so the prompt stays untouched.
  EXPECT_TRUE(prompt_->Entries().empty());
  // Closing the window afterwards waits for nothing and sends nothing.
  form->close();
  QApplication::processEvents();
  EXPECT_EQ(CountOf("download-packet"), sent);
}

// The queued "yes" answers the stop question that close() asks. close() returns only after the
// last packet out is answered, so Sending() is false straight away.
TEST_F(UserFontFormTest, ClosingDuringATransferCancelsItFirst) {
  StartOn("M08");
  TfrmDLUF* form = Open();
  form->ChooseFile(QString::fromStdString(Offer("user.fnt", Bytes(400 * 1024))));
  Click("btnDownload");
  ASSERT_TRUE(PumpUntil([&] { return CountOf("download-packet") >= 2; }));
  prompt_->QueueAnswer(true);
  form->close();
  EXPECT_FALSE(form->Sending()) << "close returns once no packet is out";
  EXPECT_FALSE(PrinterSession::Active());
  EXPECT_LT(CountOf("download-packet"), 400u);
  // Asked before, and told after, that the font in the printer is incomplete.
  EXPECT_EQ(Boxes(), (std::vector<std::string>{Box("_MSG_Title_Warn", "FormDownloadFont_StopQuestion"),
                                               Box("_MSG_Title_Message", "FormDownloadFont_Stopped")}));
}

// Answering "no" refuses the close, so the window stays visible. The 20 KiB file still goes out as
// all 20 packets of 1024 bytes.
TEST_F(UserFontFormTest, ClosingAnsweredCancelKeepsTheTransferGoing) {
  StartOn("M08");
  TfrmDLUF* form = Open();
  form->ChooseFile(QString::fromStdString(Offer("user.fnt", Bytes(20 * 1024))));
  Click("btnDownload");
  ASSERT_TRUE(PumpUntil([&] { return CountOf("download-packet") >= 2; }));
  prompt_->QueueAnswer(false);
  form->close();
  EXPECT_TRUE(form->isVisible());
  ASSERT_TRUE(PumpUntil([&] { return !form->Sending(); }));
  EXPECT_EQ(CountOf("download-packet"), 20u) << "every packet went out";
  EXPECT_EQ(Boxes().front(), Box("_MSG_Title_Warn", "FormDownloadFont_StopQuestion"));
}

}  // namespace
}  // namespace tarq
