/*
 * Downloads a picture into the printer's flash as a converted monochrome bitmap, and lists, prints
 * and deletes stored pictures. The M08 variant adds a print position that is sent before each
 * print. The first show queues FormShow, which reads only the free flash space. A download checks
 * that the file exists, then passes the threaded base a DownloadJob whose prepare callback runs on
 * the sender with the port open. That callback converts the picture, posts a preview, reads the
 * printer's dpi, checks the width and fills the payload. The picture buttons share one handler,
 * run their exchanges in sessions and are ignored while a transfer runs. remainingBytes_ from the
 * last ShowSpace goes into each job.
 */
#include "download/forms/FormDLFile.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <exception>

#include "core/MessageBoxes.h"
#include "core/Numbers.h"
#include "core/Prompt.h"
#include "core/Settings.h"
#include "device/mdlCommands.h"
#include "download/DownloadPacket.h"
#include "ui/LanguageFont.h"
#include "ui/QtText.h"

namespace tarq {

namespace {

// Index of the flash item in the disabled memory combo. It is only displayed: DownloadClick always
// targets Flash.
constexpr int kFlashItem = 1;
// Preview bounds: the label's minimum size and the size above which ShowPreview scales the picture
// down.
constexpr int kPreviewWidth = 260;
constexpr int kPreviewHeight = 180;

template <class W>
W* Named(W* widget, const char* name) {
  widget->setObjectName(name);
  return widget;
}

// Pairs the error title key with a text, giving the DownloadFailure that prepare returns.
DownloadFailure ErrorText(std::string text) { return {"_MSG_Title_Error", std::move(text)}; }

// What a conversion or width check that went wrong shows.
std::string PictureErrorText(PictureError error) {
  // FileMissing and TooWide have their own texts. Every other error, including one that has no
  // case here, falls to the general conversion text.
  switch (error) {
    case PictureError::FileMissing:
      return DlText("_Err_FileNotExist");
    case PictureError::TooWide:
      return DlText("_E_ITW");
    default:
      return DlText("_E_IC");
  }
}

}  // namespace

// variant_ is set before BuildControls, because it decides whether the position row exists. The
// object name also differs by variant.
TfrmDLFile::TfrmDLFile(FileFormVariant variant, QWidget* parent)
    : ThreadedDownloadDialog(parent), variant_(variant) {
  setObjectName(variant == FileFormVariant::M08 ? "TfrmDLFile_M08" : "TfrmDLFile");
  setModal(true);
  BuildControls();
  ApplyTexts();
}

void TfrmDLFile::OnTransferProgress(int sentKilobytes, int totalKilobytes) {
  // The total comes from each report, because the payload, and so its size, exists only after
  // prepare has run on the sender. This is also why DownloadClick leaves the progress rows hidden.
  ShowProgress(true);
  ProgressBar2_->setMaximum(totalKilobytes);
  ProgressBar2_->setValue(sentKilobytes);
  Label1_->setText(QString::number(sentKilobytes));
  Label2_->setText(Q(DlTextWith("FormDLF_DLI2", "{1}", std::to_string(totalKilobytes))));
}

void TfrmDLFile::OnTransferFinished(const std::optional<std::vector<StoredFile>>& list,
                                    const std::optional<FreeSpace>& space) {
  if (list) FillStoredList(lvFonts_, *list);
  if (space) ShowSpace(*space);
  btnDLFile_->setText(DlQ("msgDL"));
}

// Unlike the font window, a failure also resets the caption, so the next press starts a download
// instead of a cancel.
void TfrmDLFile::OnTransferFailed() {
  // Nothing stays half-done on screen: the form is idle again.
  btnDLFile_->setText(DlQ("msgDL"));
  ShowProgress(false);
}

void TfrmDLFile::BuildControls() {
  auto* columns = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  auto* right = new QVBoxLayout;
  // Two columns sharing the width 3 to 2: the download group on the left and the picture list with
  // its buttons on the right.
  columns->addLayout(left, 3);
  columns->addLayout(right, 2);

  gpbDLFiles_ = Named(new QGroupBox(this), "gpbDLFiles");
  auto* grid = new QGridLayout(gpbDLFiles_);
  int row = 0;
  lblImageTimes_ = Named(new QLabel(gpbDLFiles_), "lblImageTimes");
  cmbImageTimes_ = Named(new QComboBox(gpbDLFiles_), "cmbImageTimes");
  // The items use a point as the decimal sign; DownloadClick parses them with ParseDecimal.
  for (const char* item : {"1.0", "1.5", "2.0", "2.5", "3.0"}) cmbImageTimes_->addItem(item);
  cmbImageTimes_->setCurrentIndex(0);
  grid->addWidget(lblImageTimes_, row, 0);
  grid->addWidget(cmbImageTimes_, row++, 1, Qt::AlignLeft);
  lblFT_File_ = Named(new QLabel(gpbDLFiles_), "lblFT_File");
  cmbFileType_ = Named(new QComboBox(gpbDLFiles_), "cmbFileType");
  // File type and memory are display-only: the combos are disabled, and the job's kind and memory
  // are fixed in DownloadClick.
  cmbFileType_->setEnabled(false);
  grid->addWidget(lblFT_File_, row, 0);
  grid->addWidget(cmbFileType_, row++, 1, Qt::AlignLeft);
  Label3_ = Named(new QLabel(gpbDLFiles_), "Label3");
  ComboBox1_ = Named(new QComboBox(gpbDLFiles_), "ComboBox1");
  ComboBox1_->setEnabled(false);
  grid->addWidget(Label3_, row, 0);
  grid->addWidget(ComboBox1_, row++, 1, Qt::AlignLeft);
  lblFN_File_ = Named(new QLabel(gpbDLFiles_), "lblFN_File");
  txtFilePath_ = Named(new QLineEdit(gpbDLFiles_), "txtFilePath");
  txtFilePath_->setReadOnly(true);
  txtFilePath_->setMinimumWidth(260);
  Button7_ = Named(new QPushButton("...", gpbDLFiles_), "Button7");
  auto* pathRow = new QHBoxLayout;
  pathRow->addWidget(txtFilePath_);
  pathRow->addWidget(Button7_);
  grid->addWidget(lblFN_File_, row, 0);
  grid->addLayout(pathRow, row++, 1);
  btnDLFile_ = Named(new QPushButton(gpbDLFiles_), "btnDLFile");
  grid->addWidget(btnDLFile_, row++, 1, Qt::AlignRight);
  ProgressBar2_ = Named(new QProgressBar(gpbDLFiles_), "ProgressBar2");
  ProgressBar2_->setTextVisible(false);
  grid->addWidget(ProgressBar2_, row++, 0, 1, 2);
  auto* progressRow = new QHBoxLayout;
  lblProgressInfo_F_ = Named(new QLabel(gpbDLFiles_), "lblProgressInfo_F");
  Label1_ = Named(new QLabel(gpbDLFiles_), "Label1");
  Label2_ = Named(new QLabel(gpbDLFiles_), "Label2");
  progressRow->addWidget(lblProgressInfo_F_);
  progressRow->addWidget(Label1_);
  progressRow->addWidget(Label2_);
  progressRow->addStretch();
  grid->addLayout(progressRow, row++, 0, 1, 2);
  lblSpace_File_ = Named(new QLabel(gpbDLFiles_), "lblSpace_File");
  lblSpace_File_->setVisible(false);
  grid->addWidget(lblSpace_File_, row++, 0, 1, 2);
  lblPreview_ = Named(new QLabel(gpbDLFiles_), "lblPreview");
  lblPreview_->setMinimumSize(kPreviewWidth, kPreviewHeight);
  lblPreview_->setAlignment(Qt::AlignCenter);
  lblPreview_->setFrameShape(QFrame::StyledPanel);
  grid->addWidget(lblPreview_, row++, 0, 1, 2);
  left->addWidget(gpbDLFiles_);

  lblImage_File_ = Named(new QLabel(this), "lblImage_File");
  lvFonts_ = Named(new QTreeWidget(this), "lvFonts");
  lvFonts_->setColumnCount(2);
  lvFonts_->setRootIsDecorated(false);
  lvFonts_->setSelectionMode(QAbstractItemView::SingleSelection);
  right->addWidget(lblImage_File_);
  right->addWidget(lvFonts_);
  auto* pictureButtons = new QGridLayout;
  btnGetAllImage_ = Named(new QPushButton(this), "btnGetAllImage");
  btnPrintImage_ = Named(new QPushButton(this), "btnPrintImage");
  btnDelCurImage_ = Named(new QPushButton(this), "btnDelCurImage");
  btnDelAllImage_ = Named(new QPushButton(this), "btnDelAllImage");
  pictureButtons->addWidget(btnGetAllImage_, 0, 0);
  pictureButtons->addWidget(btnPrintImage_, 0, 1);
  pictureButtons->addWidget(btnDelCurImage_, 1, 0);
  pictureButtons->addWidget(btnDelAllImage_, 1, 1);
  right->addLayout(pictureButtons);
  // Only M08 creates the position label and field. ApplyTexts and PictureButtonClick check them
  // for null, so the other variant leaves them absent.
  if (variant_ == FileFormVariant::M08) {
    auto* positionRow = new QHBoxLayout;
    lblPrintImagePosition_ = Named(new QLabel(this), "lblPrintImagePosition");
    edtPrintImagePosition_ = Named(new QLineEdit("0", this), "edtPrintImagePosition");
    edtPrintImagePosition_->setMaximumWidth(80);
    positionRow->addWidget(lblPrintImagePosition_);
    positionRow->addWidget(edtPrintImagePosition_);
    positionRow->addStretch();
    right->addLayout(positionRow);
  }
  // The template lists are part of the window but have no function.
  lblTemplate_File_ = Named(new QLabel(this), "lblTemplate_File");
  ListView1_ = Named(new QTreeWidget(this), "ListView1");
  ListView1_->setColumnCount(2);
  ListView1_->setRootIsDecorated(false);
  ListView1_->setMaximumHeight(70);
  lblAutoTmp_File_ = Named(new QLabel(this), "lblAutoTmp_File");
  lsbAutoTmp_ = Named(new QListWidget(this), "lsbAutoTmp");
  lsbAutoTmp_->setMaximumHeight(50);
  // The template list and the automatic list are added disabled, and nothing is connected to them.
  for (QWidget* w : std::initializer_list<QWidget*>{lblTemplate_File_, ListView1_, lblAutoTmp_File_,
                                                    lsbAutoTmp_}) {
    w->setEnabled(false);
    right->addWidget(w);
  }

  ShowProgress(false);
  connect(Button7_, &QPushButton::clicked, this, [this] { Browse(); });
  connect(btnDLFile_, &QPushButton::clicked, this, [this] { DownloadClick(); });
  // One handler serves all four buttons; the captured pointer tells it which was pressed.
  for (QPushButton* button : {btnGetAllImage_, btnPrintImage_, btnDelCurImage_, btnDelAllImage_}) {
    connect(button, &QPushButton::clicked, this, [this, button] { PictureButtonClick(button); });
  }
}

void TfrmDLFile::ApplyTexts() {
  setWindowTitle(DlQ("FormDLFile_Caption"));
  gpbDLFiles_->setTitle(DlQ("FormDLFile_gpbDLFiles"));
  lblImageTimes_->setText(DlQ("FormDLFile_lblImageTimes"));
  lblFT_File_->setText(DlQ("FormDLFile_lblDFUType"));
  {
    // Signals are blocked so that refilling the display-only combos emits no index changes.
    const QSignalBlocker block(cmbFileType_);
    cmbFileType_->clear();
    for (const char* key : {"FormDLFile_cmbFileType_1", "FormDLFile_cmbFileType_2",
                            "FormDLFile_cmbFileType_3"}) {
      cmbFileType_->addItem(DlQ(key));
    }
    cmbFileType_->setCurrentIndex(0);
  }
  Label3_->setText(DlQ("FormDLFile_lblCarPosi"));
  {
    const QSignalBlocker block(ComboBox1_);
    ComboBox1_->clear();
    ComboBox1_->addItem(DlQ("FormDLFile_cmbLakeBoart1"));
    ComboBox1_->addItem(DlQ("FormDLFile_cmbLakeBoart2"));
    ComboBox1_->setCurrentIndex(kFlashItem);
  }
  lblFN_File_->setText(DlQ("FormDLFile_lblSelectFile"));
  btnDLFile_->setText(DlQ("msgDL"));
  lblProgressInfo_F_->setText(DlQ("FormDLF_ProgressInfo"));
  Label1_->setText("0");
  Label2_->setText(DlQ("FormDLF_DLI2"));
  // The three list headings reuse the texts of the file type items.
  lblImage_File_->setText(DlQ("FormDLFile_cmbFileType_1"));
  lblTemplate_File_->setText(DlQ("FormDLFile_cmbFileType_2"));
  lblAutoTmp_File_->setText(DlQ("FormDLFile_cmbFileType_3"));
  lvFonts_->setHeaderLabels({DlQ("FormDLF_lvFontsItem0"), DlQ("FormDLFile_lvImagesItem1")});
  lvFonts_->header()->resizeSection(0, 110);
  ListView1_->setHeaderLabels({DlQ("FormDLF_lvFontsItem0"), DlQ("FormDLFile_lvModulItem1")});
  btnGetAllImage_->setText(DlQ("FormDLFile_btnGetAllImage"));
  btnPrintImage_->setText(DlQ("FormDLFile_btnPrintImage"));
  btnDelCurImage_->setText(DlQ("FormDLFile_btnDelCurImage"));
  btnDelAllImage_->setText(DlQ("FormDLFile_btnDelAllImage"));
  if (lblPrintImagePosition_ != nullptr) {
    lblPrintImagePosition_->setText(DlQ("FormDLFile_lblPrintImagePosition"));
  }
  ApplyLanguageFont(this);
}

void TfrmDLFile::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Only the first show starts the opening exchange. It is queued so it runs after the window is
  // on screen.
  if (shown_) return;
  shown_ = true;
  QMetaObject::invokeMethod(this, [this] { FormShow(); }, Qt::QueuedConnection);
}

void TfrmDLFile::FormShow() {
  // The guard sets openingDone_ on every exit from FormShow, including a failed session.
  struct Done {
    bool& flag;
    ~Done() { flag = true; }
  } done{openingDone_};
  // The free space decides whether a picture fits; the list is read on request.
  std::optional<FreeSpace> space;
  if (!RunInSession(this, [&] { space = QueryFreeSpace(StorageMemory::Flash); })) return;
  if (space) ShowSpace(*space);
}

void TfrmDLFile::ShowSpace(const FreeSpace& space) {
  // remainingBytes_ is what the next job receives as its known free space.
  remainingBytes_ = space.remainingBytes;
  lblSpace_File_->setText(
      Q(FreeSpaceLine(space.remainingReply, space.usedReply, CapacityGroupSeparator())));
  lblSpace_File_->setVisible(true);
}

void TfrmDLFile::ShowPreview(const MonoBitmap& bitmap) {
  // A bitmap with no width or height clears the preview instead of building an empty image.
  if (bitmap.width <= 0 || bitmap.height <= 0) {
    lblPreview_->clear();
    return;
  }
  QImage image(bitmap.width, bitmap.height, QImage::Format_Grayscale8);
  for (int y = 0; y < bitmap.height; ++y) {
    uchar* line = image.scanLine(y);
    // Black pixels become 0 and the rest 255 on the grayscale image.
    for (int x = 0; x < bitmap.width; ++x) line[x] = bitmap.Black(x, y) ? 0 : 255;
  }
  QPixmap pixmap = QPixmap::fromImage(image);
  // Only oversized pictures are scaled, keeping their proportions. A 520 by 180 bitmap becomes 260
  // by 90, and one within bounds keeps its size.
  if (pixmap.width() > kPreviewWidth || pixmap.height() > kPreviewHeight) {
    pixmap = pixmap.scaled(kPreviewWidth, kPreviewHeight, Qt::KeepAspectRatio,
                           Qt::SmoothTransformation);
  }
  lblPreview_->setPixmap(pixmap);
  // The bitmap's own size is stored because the shown pixmap may be a scaled copy.
  lblPreview_->setProperty("bitmapWidth", bitmap.width);
  lblPreview_->setProperty("bitmapHeight", bitmap.height);
}

void TfrmDLFile::ShowProgress(bool shown) {
  for (QWidget* w : std::initializer_list<QWidget*>{ProgressBar2_, lblProgressInfo_F_, Label1_, Label2_}) {
    w->setVisible(shown);
  }
}

void TfrmDLFile::SetPrinterButtonsEnabled(bool enabled) {
  // The port layer holds one exchange at a time: no list, print or delete while a transfer
  // owns the port.
  for (QPushButton* button :
       {btnGetAllImage_, btnPrintImage_, btnDelCurImage_, btnDelAllImage_, Button7_}) {
    // Browse (Button7_) is locked along with the printer buttons, so the chosen file cannot change
    // during a transfer.
    button->setEnabled(enabled);
  }
}

void TfrmDLFile::Browse() {
  const QString path = QFileDialog::getOpenFileName(
      this, QString(), QString(), "*.bmp;*.jpg;*.gif;*.png (*.bmp *.jpg *.gif *.png)");
  if (!path.isEmpty()) ChooseFile(path);
}

void TfrmDLFile::ChooseFile(const QString& path) {
  // Only the path is kept; DownloadClick derives the bare name from it again.
  const std::string refusal = CheckDownloadFileName(BareFileName(S(path)));
  if (!refusal.empty()) {
    ErrorBox(refusal);
    return;
  }
  txtFilePath_->setText(path);
}

void TfrmDLFile::DownloadClick() {
  try {
    if (btnDLFile_->text() == DlQ("msgCC")) {
      CancelTransfer();
      btnDLFile_->setText(DlQ("msgDL"));
      ShowProgress(false);
      return;
    }
    const std::string source = S(txtFilePath_->text());
    if (source.empty()) return;
    // The existence check runs on the GUI thread before the caption changes, so a missing file
    // leaves the form idle.
    if (!QFileInfo::exists(txtFilePath_->text())) {
      ErrorBox(DlText("_Err_FileNotExist"));
      return;
    }
    btnDLFile_->setText(DlQ("msgCC"));
    // The items are written "1.5": read as such whatever the desktop's decimal point.
    const double magnification = ParseDecimal(S(cmbImageTimes_->currentText())).value_or(1.0);
    const std::string name = BareFileName(source);

    DownloadJob job;
    job.kindWord = std::string(kKindBitmaps);
    job.memory = StorageMemory::Flash;
    // The stored name is the flash prefix plus GrfStoredName applied to the bare file name.
    job.storedName = std::string(kFlashPrefix) + GrfStoredName(name);
    job.knownRemainingBytes = remainingBytes_;
    job.pacing = PicturePacing(FastTransferEnabled());
    // Runs on the transfer's sender with the port open: the conversion, the printer's
    // resolution, the width check and the printer bitmap.
    job.prepare = [this, source, magnification](DownloadJob& self) -> std::optional<DownloadFailure> {
      const std::string working = WorkingPicturePath();
      Conversion conversion = ConvertToMonochrome(source, working, magnification);
      if (conversion.error == PictureError::DecoderFailed) {
        // A decoder failure posts its own box to the window and also returns the decoder's text as
        // the failure.
        PostTo(this, [] { ErrorBox(DlText("_E_IC")); });
        return ErrorText(conversion.decoderText);
      }
      if (conversion.error != PictureError::None) return ErrorText(PictureErrorText(conversion.error));
      // The bitmap is captured by copy, so the posted preview does not depend on conversion after
      // prepare returns.
      PostTo(this, [this, bitmap = conversion.bitmap] { ShowPreview(bitmap); });
      const std::string dpiReply = GetValue(QuoteKey("dpi"));
      int dpi = 0;
      try {
        std::size_t used = 0;
        // stoi reads a leading number from the reply; a reply with none throws and ends the job
        // with the dpi error.
        dpi = std::stoi(dpiReply, &used);
      } catch (const std::exception&) {
        return ErrorText(DlText("FormDLFile_ErrDpi"));
      }
      // The width limit follows from the printer's dpi, and the check runs on the converted
      // working file.
      const PictureError width = CheckImageWidth(working, MaxPictureWidth(dpi));
      if (width != PictureError::None) return ErrorText(PictureErrorText(width));
      auto payload = BuildPrinterBitmap(working);
      if (!payload) return ErrorText(DlText("_E_IC"));
      // Filling the payload here is what gives the transfer its size; returning nullopt lets it go
      // on.
      self.payload = std::move(*payload);
      return std::nullopt;
    };
    // The bar and count are reset, but stay hidden until the first progress report.
    ProgressBar2_->setValue(0);
    Label1_->setText("0");
    if (!StartTransfer(std::move(job))) btnDLFile_->setText(DlQ("msgDL"));
  } catch (const std::exception& error) {
    btnDLFile_->setText(DlQ("msgDL"));
    SetPrinterButtonsEnabled(true);
    ErrorBox(error.what());
  }
}

void TfrmDLFile::PictureButtonClick(QPushButton* button) {
  // The port belongs to a running transfer, so every picture button is ignored until it ends.
  if (TransferRunning()) return;
  if (button == btnGetAllImage_) {
    std::optional<std::vector<StoredFile>> list;
    // Reading the list changes nothing on the printer, so the free space is not read again.
    if (!RunInSession(this, [&] { list = ReadStoredList(kKindBitmaps); })) return;
    if (list) FillStoredList(lvFonts_, *list);
    return;
  }
  // After a delete the list and the free space are read again, so what the window shows is
  // what the printer holds, also when it refused a delete.
  std::optional<std::vector<StoredFile>> listAfter;
  std::optional<FreeSpace> spaceAfter;
  const auto readBack = [&] {
    listAfter = ReadStoredList(kKindBitmaps);
    spaceAfter = QueryFreeSpace(StorageMemory::Flash);
  };
  const auto showAfter = [&] {
    if (listAfter) FillStoredList(lvFonts_, *listAfter);
    if (spaceAfter) ShowSpace(*spaceAfter);
  };
  if (button == btnDelAllImage_) {
    // The names come from the rows on screen; pictures the list has not shown are not deleted.
    const std::vector<StoredFile> rows = AllRows(lvFonts_);
    if (!RunInSession(this, [&] {
          for (const StoredFile& file : rows) DeleteStored(kKindBitmaps, file.StoredName());
          readBack();
        })) {
      return;
    }
    lvFonts_->clear();
    showAfter();
    return;
  }
  QTreeWidgetItem* row = SelectedRow(lvFonts_);
  const std::optional<StoredFile> file =
      row != nullptr ? std::optional<StoredFile>(RowFile(row)) : std::nullopt;
  // The position text is read here on the GUI thread, before the session starts.
  const std::string position =
      edtPrintImagePosition_ != nullptr ? S(edtPrintImagePosition_->text()) : std::string();
  const bool print = button == btnPrintImage_;
  if (!RunInSession(this, [&] {
        // Without a selection the session makes no exchange, and the warning below is shown after
        // it.
        if (!file) return;
        if (print) {
          // M08 sets the start position before each print, so the print uses the value in the
          // field.
          if (variant_ == FileFormVariant::M08) SetValueLower(QuoteKey("pic_start_pos"), position);
          PrintStoredPicture(file->name);
        } else {
          DeleteStored(kKindBitmaps, file->StoredName());
          readBack();
        }
      })) {
    return;
  }
  if (!file) {
    Prompt().Information(LookupText("_MSG_Title_Warn"), DlText("msgsi"));
    return;
  }
  // After a delete the selected row is removed, then the list and free space read back in the
  // session are shown. A print changes neither.
  if (!print) {
    delete row;
    showAfter();
  }
}

}  // namespace tarq
