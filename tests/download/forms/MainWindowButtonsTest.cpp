// The main window's font, file and user-font buttons open the download windows by class name for
// the models the catalog lists them for, each the window its caption names.
#include <QTimer>

#include "DownloadFormFixture.h"
#include "core/Settings.h"

namespace tarq {
namespace {

struct ButtonCase {
  const char* model;
  const char* button;
  const char* window;
  const char* caption;  // the button's language key
};

class DownloadButtons : public test::DownloadFormFixture,
                        public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(DownloadButtons, OpenTheirWindow) {
  StartOn(GetParam().model);
  QPushButton* button = Button(GetParam().button);
  ASSERT_TRUE(button->isVisibleTo(window_.get()));
  ASSERT_TRUE(button->isEnabled());
  EXPECT_EQ(button->text().toStdString(), LookupText(GetParam().caption));
  // The window opens modally: a timer notes which one and closes it (again, until it goes,
  // since a close during its opening exchange only cancels that exchange).
  std::string opened;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->objectName().startsWith("TfrmDL")) return;
    opened = modal->objectName().toStdString();
    modal->close();
  });
  closer.start(20);
  button->click();
  closer.stop();
  EXPECT_EQ(opened, GetParam().window);
}

INSTANTIATE_TEST_SUITE_P(
    Models, DownloadButtons,
    ::testing::Values(ButtonCase{"M08", "Button1", "TfrmDLF", "FormMain_Label_btnDLF"},
                      ButtonCase{"M08", "Button2", "TfrmDLFile_M08", "FormMain_Label_btnDLFile"},
                      ButtonCase{"M01", "Button2", "TfrmDLFile", "FormMain_Label_btnDLFile"},
                      ButtonCase{"M01", "Button3", "TfrmDLUF", "FormMain_Label_btnDLUF"}),
    [](const auto& info) {
      return std::string(info.param.model) + "_" + info.param.button;
    });

}  // namespace
}  // namespace tarq
