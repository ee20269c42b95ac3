/*
 * Downloads a font file into the printer's flash, lists the fonts stored there, deletes one or all
 * of them and prints a test text in a stored font. The constructor reads the protocol and paper
 * width, then builds the controls. The first show queues FormShow, which reads the font list and
 * the free flash space in one session. The download button switches between start and cancel by
 * its caption. A start hands a DownloadJob to the threaded base, which reports back through the
 * OnTransfer overrides. remainingBytes_ from the last ShowSpace and fileName_ from ChooseFile feed
 * the next job, and deletes and test prints are refused while a transfer runs.
 */
#include "download/forms/FormDLF.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <exception>

#include "core/mdlGlobalVar.h"
#include "core/MessageBoxes.h"
#include "core/Settings.h"
#include "core/TextFile.h"
#include "device/mdlDevBasePrt.h"
#include "download/DownloadPacket.h"
#include "download/FontTestCommand.h"
#include "params/FieldRules.h"
#include "params/ParamVocabulary.h"
#include "ui/EditRules.h"
#include "ui/LanguageFont.h"
#include "ui/QtText.h"

namespace tarq {

namespace {

// Compared with protocol_: only TSPL shows the printable size fields, while TSPL and ZPL both
// enable the test text and its button.
constexpr int kProtocolTspl = 1;
constexpr int kProtocolZpl = 4;
// Index of the second memory item. ApplyTexts and FormShow select it, and DownloadClick maps it to
// Flash and any other index to Ram.
constexpr int kFlashItem = 1;
// Character cap on the test text, kept by the textChanged handler at the end of BuildControls.
constexpr int kTestTextLimit = 255;

// Sets the object name and returns the same widget, so each control is created and named in one
// expression.
template <class W>
W* Named(W* widget, const char* name) {
  widget->setObjectName(name);
  return widget;
}

// False when the model context has no catalog; otherwise true only if the current base model is in
// the "M11_PrintFontText" list. The result picks the test form in TestPrintText.
bool ListedUnderPrintFontText() {
  const ModelContext context = CurrentModelContext();
  return context.catalog && InModelList(context.catalog("M11_PrintFontText"), context.baseName);
}

}  // namespace

// protocol_ and maxWidth_ must be set before BuildControls, because it uses them for field
// visibility and for the printable width range.
TfrmDLF::TfrmDLF(QWidget* parent) : ThreadedDownloadDialog(parent) {
  setObjectName("TfrmDLF");
  setModal(true);
  protocol_ = Module().ProtocolCode;
  maxWidth_ = ModelPaperWidth();
  BuildControls();
  ApplyTexts();
}

// The maximum is set before the value; QProgressBar ignores a value outside its range, so the
// first report would otherwise be lost. Label2 keeps the total written by DownloadClick.
void TfrmDLF::OnTransferProgress(int sentKilobytes, int totalKilobytes) {
  proDLFont_->setMaximum(totalKilobytes);
  proDLFont_->setValue(sentKilobytes);
  Label1_->setText(QString::number(sentKilobytes));
}

// Each optional part replaces the display only when it was read. The caption goes back to
// download, but the progress rows stay visible.
void TfrmDLF::OnTransferFinished(const std::optional<std::vector<StoredFile>>& list,
                                 const std::optional<FreeSpace>& space) {
  if (list) FillStoredList(lvFonts_, *list);
  if (space) ShowSpace(*space);
  btnDLFont_->setText(DlQ("msgDL"));
}

void TfrmDLF::OnTransferFailed() {
  // The caption keeps its cancel text until the user presses it.
  ShowProgress(false);
}

// Lays the controls out on one grid. row++ moves to the next row after the last widget of a row,
// and spans of 3 cover all columns.
void TfrmDLF::BuildControls() {
  auto* grid = new QGridLayout(this);
  int row = 0;
  lblFontID_ = Named(new QLabel(this), "lblFontID");
  cmbFontID_ = Named(new QComboBox(this), "cmbFontID");
  grid->addWidget(lblFontID_, row, 0);
  grid->addWidget(cmbFontID_, row++, 1, 1, 2);

  lblSelectFont_ = Named(new QLabel(this), "lblSelectFont");
  txtFilePath_F_ = Named(new QLineEdit(this), "txtFilePath_F");
  txtFilePath_F_->setReadOnly(true);
  txtFilePath_F_->setMinimumWidth(300);
  Button2_ = Named(new QPushButton("...", this), "Button2");
  grid->addWidget(lblSelectFont_, row, 0);
  grid->addWidget(txtFilePath_F_, row, 1);
  grid->addWidget(Button2_, row++, 2);

  btnDLFont_ = Named(new QPushButton(this), "btnDLFont");
  grid->addWidget(btnDLFont_, row++, 1, 1, 2, Qt::AlignRight);

  proDLFont_ = Named(new QProgressBar(this), "proDLFont");
  proDLFont_->setTextVisible(false);
  grid->addWidget(proDLFont_, row++, 0, 1, 3);
  auto* progressRow = new QHBoxLayout;
  lblProgressInfo_F_ = Named(new QLabel(this), "lblProgressInfo_F");
  Label1_ = Named(new QLabel(this), "Label1");
  Label2_ = Named(new QLabel(this), "Label2");
  progressRow->addWidget(lblProgressInfo_F_);
  progressRow->addWidget(Label1_);
  progressRow->addWidget(Label2_);
  progressRow->addStretch();
  grid->addLayout(progressRow, row++, 0, 1, 3);

  lblSpace_Font_ = Named(new QLabel(this), "lblSpace_Font");
  grid->addWidget(lblSpace_Font_, row++, 0, 1, 3);

  lvFonts_ = Named(new QTreeWidget(this), "lvFonts");
  lvFonts_->setColumnCount(2);
  lvFonts_->setRootIsDecorated(false);
  lvFonts_->setSelectionMode(QAbstractItemView::SingleSelection);
  lvFonts_->setMinimumHeight(140);
  grid->addWidget(lvFonts_, row++, 0, 1, 3);
  auto* deleteRow = new QHBoxLayout;
  btnDeleteCurFont_ = Named(new QPushButton(this), "btnDeleteCurFont");
  btnDeleteAllFont_ = Named(new QPushButton(this), "btnDeleteAllFont");
  deleteRow->addStretch();
  deleteRow->addWidget(btnDeleteCurFont_);
  deleteRow->addWidget(btnDeleteAllFont_);
  grid->addLayout(deleteRow, row++, 0, 1, 3);

  lblTestTextF_ = Named(new QLabel(this), "lblTestTextF");
  rtTestText_ = Named(new QTextEdit(this), "rtTestText");
  rtTestText_->setAcceptRichText(false);
  rtTestText_->setMaximumHeight(60);
  grid->addWidget(lblTestTextF_, row, 0);
  grid->addWidget(rtTestText_, row++, 1, 1, 2);

  auto* sizeRow = new QHBoxLayout;
  lblPrintableWidth_ = Named(new QLabel(this), "lblPrintableWidth");
  // Width and height start at 30, inside both corrected ranges set below.
  txtPrintableWidth_ = Named(new QLineEdit("30", this), "txtPrintableWidth");
  lblMultiple1_ = Named(new QLabel(this), "lblMultiple1");
  lblPrintableHeight_ = Named(new QLabel(this), "lblPrintableHeight");
  txtPrintableHeigh_ = Named(new QLineEdit("30", this), "txtPrintableHeigh");
  Label3_ = Named(new QLabel(this), "Label3");
  for (QLineEdit* edit : {txtPrintableWidth_, txtPrintableHeigh_}) edit->setMaximumWidth(60);
  for (QWidget* w : std::initializer_list<QWidget*>{lblPrintableWidth_, txtPrintableWidth_,
                                                    lblMultiple1_, lblPrintableHeight_,
                                                    txtPrintableHeigh_, Label3_}) {
    sizeRow->addWidget(w);
  }
  sizeRow->addStretch();
  grid->addLayout(sizeRow, row++, 0, 1, 3);

  gpbLanguage_ = Named(new QGroupBox(this), "gpbLanguage");
  auto* languageRow = new QHBoxLayout(gpbLanguage_);
  cbxLanguage_ = Named(new QCheckBox(gpbLanguage_), "cbxLanguage");
  lblInternationalCharacter_ = Named(new QLabel(gpbLanguage_), "lblInternationalCharacter");
  cmbInternationalCharacter_ = Named(new QComboBox(gpbLanguage_), "cmbInternationalCharacter");
  // The only encoding item. TestFontClick sends UTF-8 only when the checkbox is on and this item's
  // data is selected; the combo stays disabled until the checkbox enables it.
  cmbInternationalCharacter_->addItem("UTF-8", 65001);
  cmbInternationalCharacter_->setCurrentIndex(0);
  cmbInternationalCharacter_->setEnabled(false);
  languageRow->addWidget(cbxLanguage_);
  languageRow->addWidget(lblInternationalCharacter_);
  languageRow->addWidget(cmbInternationalCharacter_);
  languageRow->addStretch();
  grid->addWidget(gpbLanguage_, row++, 0, 1, 3);

  btnTestFont_ = Named(new QPushButton(this), "btnTestFont");
  grid->addWidget(btnTestFont_, row++, 1, 1, 2, Qt::AlignRight);

  // The memory selector shows where downloads go: always flash.
  cmbFontID_->setEnabled(false);
  // Progress rows stay hidden until a download starts, and the space line stays hidden until
  // ShowSpace has a reply to show.
  ShowProgress(false);
  lblSpace_Font_->setVisible(false);

  const bool tspl = protocol_ == kProtocolTspl;
  const bool testable = tspl || protocol_ == kProtocolZpl;
  for (QWidget* w : std::initializer_list<QWidget*>{lblPrintableWidth_, txtPrintableWidth_,
                                                    lblMultiple1_, lblPrintableHeight_,
                                                    txtPrintableHeigh_, Label3_}) {
    w->setVisible(tspl);
  }
  rtTestText_->setEnabled(testable);
  btnTestFont_->setEnabled(testable);

  // The upper width bound comes from maxWidth_. stoll reads a leading number, so "104mm" gives a
  // range of 10 to 104. Text with no leading number throws, and the bound stays 10, which gives a
  // range of 10 to 10.
  long long widest = 10;
  try {
    widest = std::stoll(maxWidth_);
  } catch (const std::exception&) {
  }
  for (QLineEdit* edit : {txtPrintableWidth_, txtPrintableHeigh_}) {
    // Number-only key filtering on both size fields; the exit correction below then keeps their
    // values within range.
    InstallKeyFilter(edit, KeyFilter::Number);
  }
  InstallExitCorrection(txtPrintableWidth_, WholeRange{10, widest});
  InstallExitCorrection(txtPrintableHeigh_, WholeRange{10, 210});

  connect(Button2_, &QPushButton::clicked, this, [this] { Browse(); });
  connect(btnDLFont_, &QPushButton::clicked, this, [this] { DownloadClick(); });
  connect(btnDeleteCurFont_, &QPushButton::clicked, this, [this] { DeleteClick(false); });
  connect(btnDeleteAllFont_, &QPushButton::clicked, this, [this] { DeleteClick(true); });
  // Both a click and a selection change re-evaluate the test button, so keyboard selection is
  // covered too.
  connect(lvFonts_, &QTreeWidget::itemClicked, this, [this] { ListClick(); });
  connect(lvFonts_, &QTreeWidget::itemSelectionChanged, this, [this] { ListClick(); });
  connect(btnTestFont_, &QPushButton::clicked, this, [this] { TestFontClick(); });
  connect(cbxLanguage_, &QCheckBox::toggled, cmbInternationalCharacter_, &QWidget::setEnabled);
  // Cuts pasted or typed text back to the limit. The setPlainText call fires textChanged again,
  // but the shortened text no longer exceeds the limit, so it stops there.
  connect(rtTestText_, &QTextEdit::textChanged, this, [this] {
    const QString text = rtTestText_->toPlainText();
    if (text.size() > kTestTextLimit) rtTestText_->setPlainText(text.left(kTestTextLimit));
  });
}

void TfrmDLF::ApplyTexts() {
  setWindowTitle(DlQ("FormDLF_Caption"));
  lblFontID_->setText(DlQ("FormDLFile_lblCarPosi"));
  {
    // Blocks signals while the combo is refilled, so clearing and re-adding items emits no index
    // changes.
    const QSignalBlocker block(cmbFontID_);
    cmbFontID_->clear();
    cmbFontID_->addItem(DlQ("FormDLFile_cmbLakeBoart1"));
    cmbFontID_->addItem(DlQ("FormDLFile_cmbLakeBoart2"));
    cmbFontID_->setCurrentIndex(kFlashItem);
  }
  lblSelectFont_->setText(DlQ("FormDLF_lblSelectFont"));
  btnDLFont_->setText(DlQ("msgDL"));
  lblProgressInfo_F_->setText(DlQ("FormDLF_ProgressInfo"));
  Label1_->setText("0");
  Label2_->setText(DlQ("FormDLF_DLI2"));
  lvFonts_->setHeaderLabels({DlQ("FormDLF_lvFontsItem0"), DlQ("FormDLF_lvFontsItem1")});
  lvFonts_->header()->resizeSection(0, 120);
  btnDeleteCurFont_->setText(DlQ("FormDLF_btnDeleteCurFont"));
  btnDeleteAllFont_->setText(DlQ("FormDLF_btnDeleteAllFont"));
  lblTestTextF_->setText(DlQ("FormDLF_lblTestTextF"));
  lblPrintableWidth_->setText(DlQ("FormPrintTextLabel_lblPrintableWidth"));
  // The range label shows maxWidth_ as it stands, so it reads "(10-104)mm" for a width of 104.
  lblMultiple1_->setText(Q("(10-" + maxWidth_ + ")mm"));
  lblPrintableHeight_->setText(DlQ("FormPrintTextLabel_lblPrintableHeight"));
  Label3_->setText("(10-210)mm");
  gpbLanguage_->setTitle(Q("     " + DlText("FormDLF_gpbLanguage")));
  lblInternationalCharacter_->setText(DlQ("FormDLF_lblInternationalCharacter"));
  btnTestFont_->setText(DlQ("FormDLF_btnTestFont"));
  ApplyLanguageFont(this);
}

void TfrmDLF::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Only the first show opens the exchange. The queued call runs after showEvent returns, so the
  // window is already visible.
  if (shown_) return;
  shown_ = true;
  // After the first paint: the opening exchange shows its busy line on a visible window.
  QMetaObject::invokeMethod(this, [this] { FormShow(); }, Qt::QueuedConnection);
}

void TfrmDLF::FormShow() {
  // The guard's destructor sets openingDone_ on every way out: a normal end, an early return after
  // a failed session, or an exception.
  struct Done {
    bool& flag;
    ~Done() { flag = true; }
  } done{openingDone_};
  std::optional<std::vector<StoredFile>> list;
  std::optional<FreeSpace> space;
  // A false result means the session did not complete, and nothing is shown. Either read may also
  // come back empty, and then its part is skipped.
  if (!RunInSession(this, [&] {
        list = ReadStoredList(kKindFonts);
        space = QueryFreeSpace(StorageMemory::Flash);
      })) {
    return;
  }
  if (list) FillStoredList(lvFonts_, *list);
  cmbFontID_->setCurrentIndex(kFlashItem);
  if (space) ShowSpace(*space);
}

void TfrmDLF::ShowSpace(const FreeSpace& space) {
  // The remaining bytes are kept for the next DownloadJob, so the job knows the free space without
  // asking again.
  remainingBytes_ = space.remainingBytes;
  lblSpace_Font_->setText(
      Q(FreeSpaceLine(space.remainingReply, space.usedReply, CapacityGroupSeparator())));
  lblSpace_Font_->setVisible(true);
}

void TfrmDLF::Browse() {
  const QString path = QFileDialog::getOpenFileName(this, QString(), QString(),
                                                    "*.ttf *.prtf (*.ttf *.prtf)");
  // An empty path means the dialog was cancelled, and the current choice stays.
  if (!path.isEmpty()) ChooseFile(path);
}

void TfrmDLF::ChooseFile(const QString& path) {
  const std::string name = BareFileName(S(path));
  // A non-empty refusal keeps both the previous path and fileName_. The accepted bare name later
  // becomes the stored name in DownloadClick.
  const std::string refusal = CheckDownloadFileName(name);
  if (!refusal.empty()) {
    ErrorBox(refusal);
    return;
  }
  txtFilePath_F_->setText(path);
  fileName_ = name;
}

void TfrmDLF::SetPrinterButtonsEnabled(bool enabled) {
  // The port layer holds one exchange at a time: no list, delete or test print while a transfer
  // owns the port.
  const bool testable = protocol_ == kProtocolTspl || protocol_ == kProtocolZpl;
  btnDeleteCurFont_->setEnabled(enabled);
  btnDeleteAllFont_->setEnabled(enabled);
  btnTestFont_->setEnabled(enabled && testable);
  Button2_->setEnabled(enabled);
}

void TfrmDLF::ShowProgress(bool shown) {
  for (QWidget* w : std::initializer_list<QWidget*>{proDLFont_, lblProgressInfo_F_, Label1_, Label2_}) {
    w->setVisible(shown);
  }
}

void TfrmDLF::DownloadClick() {
  try {
    // The caption is the mode: while it shows the cancel text, a press cancels instead of starting
    // a new download.
    if (btnDLFont_->text() == DlQ("msgCC")) {
      // Cancel (or, after a failure, only the caption goes back).
      CancelTransfer();
      btnDLFont_->setText(DlQ("msgDL"));
      ShowProgress(false);
      return;
    }
    const std::string path = S(txtFilePath_F_->text());
    // With no file chosen, nothing happens and the caption stays on download.
    if (path.empty()) return;
    // The caption switches before the file is read. Every failing path below, including the catch,
    // sets it back.
    btnDLFont_->setText(DlQ("msgCC"));
    auto bytes = ReadFileBytes(path);
    // A missing read is reported as a file that does not exist, and a read with no bytes as an
    // empty file.
    if (!bytes || bytes->empty()) {
      ErrorBox(DlText(bytes ? "_Err_FileEmpty" : "_Err_FileNotExist"));
      btnDLFont_->setText(DlQ("msgDL"));
      return;
    }
    DownloadJob job;
    job.kindWord = std::string(kKindFonts);
    const StorageMemory memory =
        cmbFontID_->currentIndex() == kFlashItem ? StorageMemory::Flash : StorageMemory::Ram;
    job.memory = memory;
    // The stored name is the memory's prefix followed by the name accepted in ChooseFile.
    job.storedName = std::string(StoragePrefix(memory)) + fileName_;
    job.knownRemainingBytes = remainingBytes_;
    job.pacing = FontPacing(FastTransferEnabled());
    // The total in kilobytes is whole packets times the kilobytes per packet, so a partly filled
    // last packet counts in full. This must be computed before the next line moves the bytes out.
    const int total = PacketCount(bytes->size()) * (kDownloadPacketSize / 1024);
    job.payload = std::move(*bytes);
    proDLFont_->setMaximum(total);
    proDLFont_->setValue(0);
    Label1_->setText("0");
    Label2_->setText(Q(DlTextWith("FormDLF_DLI2", "{1}", std::to_string(total))));
    ShowProgress(true);
    // When StartTransfer refuses, only the caption is restored, and the progress rows stay shown.
    if (!StartTransfer(std::move(job))) btnDLFont_->setText(DlQ("msgDL"));
  } catch (const std::exception& error) {
    btnDLFont_->setText(DlQ("msgDL"));
    SetPrinterButtonsEnabled(true);
    ErrorBox(error.what());
  }
}

void TfrmDLF::DeleteClick(bool all) {
  // The port is in use while a transfer runs, so deletes are ignored until it ends.
  if (TransferRunning()) return;
  std::vector<StoredFile> targets;
  QTreeWidgetItem* selected = nullptr;
  if (all) {
    targets = AllRows(lvFonts_);
  } else {
    selected = SelectedRow(lvFonts_);
    // With no selection, targets stays empty. The session below still reads the free space and the
    // list again.
    if (selected != nullptr) targets.push_back(RowFile(selected));
  }
  std::optional<FreeSpace> space;
  std::optional<std::vector<StoredFile>> list;
  if (!RunInSession(this, [&] {
        for (const StoredFile& file : targets) DeleteStored(kKindFonts, file.StoredName());
        space = QueryFreeSpace(StorageMemory::Flash);
        // Read again, so the list shows what the printer holds, also after a refused delete.
        list = ReadStoredList(kKindFonts);
      })) {
    return;
  }
  // The stale rows go first (deleting a QTreeWidgetItem removes it from its tree), then the list
  // read back from the printer is filled in.
  if (all) {
    lvFonts_->clear();
  } else {
    delete selected;
  }
  if (list) FillStoredList(lvFonts_, *list);
  if (space) ShowSpace(*space);
}

void TfrmDLF::ListClick() {
  // Enabled only for TSPL or ZPL and only while no transfer holds the port.
  btnTestFont_->setEnabled((protocol_ == kProtocolTspl || protocol_ == kProtocolZpl) &&
                           !TransferRunning());
}

std::string TfrmDLF::TestPrintText(std::string* refusal) const {
  QTreeWidgetItem* row = SelectedRow(lvFonts_);
  if (row == nullptr) return {};
  // Without a test form for this model list and protocol, the text is empty and refusal stays
  // untouched, so the caller must pass an empty string.
  const std::optional<FontTestForm> form = FontTestFormFor(ListedUnderPrintFontText(), protocol_);
  if (!form) return {};
  const StoredFile font = RowFile(row);
  const std::string text = S(rtTestText_->toPlainText());
  *refusal = FontTestRefusal(*form, font, text);
  if (!refusal->empty()) return {};
  // Both size fields are passed as typed; their range correction happens when focus leaves them.
  return ComposeFontTest(*form, font, text, S(txtPrintableWidth_->text()),
                         S(txtPrintableHeigh_->text()));
}

void TfrmDLF::TestFontClick() {
  if (TransferRunning()) return;
  std::string refusal;
  const std::string text = TestPrintText(&refusal);
  if (!refusal.empty()) {
    ErrorBox(refusal);
    return;
  }
  // An empty text without a refusal means there was no selection or no test form, so nothing is
  // sent.
  if (text.empty()) return;
  // UTF-8 when chosen; otherwise the system's ANSI code page, which for this program on Linux is
  // Latin-1 (a character outside it goes out as "?").
  std::string bytes;
  if (cbxLanguage_->isChecked() && cmbInternationalCharacter_->currentData().toInt() == 65001) {
    bytes = text;
  } else {
    bytes = Q(text).toLatin1().toStdString();
  }
  int written = 0;
  // The write runs in a session opened with the TSPL library.
  if (!RunInSession(
          this, [&] { written = WriteTspl(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                          static_cast<int>(bytes.size())); },
          SessionLibrary::Tspl)) {
    return;
  }
  // A non-zero result from WriteTspl is reported as a failed write.
  if (written != 0) ErrorBox(DlText("_Err_WriteData"));
}

}  // namespace tarq
