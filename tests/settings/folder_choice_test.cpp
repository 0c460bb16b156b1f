// The real file dialog behind "...": what it suggests, which choices it lets through, and a
// name for each of its controls that a screen reader reaches.

#include "settings/folder_choice.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QTemporaryDir>

#include "accessible_names.h"
#include "dialog_driver.h"
#include "qt_printers.h"

namespace korvalen {
namespace {

const QString kDialogName = QStringLiteral("FolderFileDialog");

// Any question box (an overwrite question, say) is a fault here: note it and close it.
class QuestionWatch {
 public:
  QuestionWatch() {
    timer_.setInterval(1);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        asked_ = true;
        box->reject();
        // The file dialog would wait for another choice: end it, so the test reports
        // instead of hanging.
        for (QWidget* top : QApplication::topLevelWidgets()) {
          if (auto* files = qobject_cast<QFileDialog*>(top); files != nullptr && files->isVisible()) files->reject();
        }
      }
    });
    timer_.start();
  }
  bool Asked() const { return asked_; }

 private:
  QTimer timer_;
  bool asked_ = false;
};

TEST(DialogsFolderChoice, SuggestsIndexFileAndAddsTheTxtSuffix) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString folder = dir.path() + "/";
  QStringList seen;
  QString filter;
  test::ModalDriver driver(kDialogName, [&](QDialog& open) {
    auto& dialog = static_cast<QFileDialog&>(open);
    seen = dialog.selectedFiles();
    filter = dialog.selectedNameFilter();
    dialog.selectFile(folder + "report");
    open.accept();
  });
  EXPECT_EQ(ChooseSaveFile(nullptr, SuggestedIndexFile(folder)), folder + "report.txt");
  EXPECT_TRUE(driver.Ran());
  EXPECT_EQ(seen, QStringList{folder + "index.txt"});
  EXPECT_EQ(filter, QStringLiteral("Task Files (*.txt)"));
  EXPECT_FALSE(QFile::exists(folder + "report.txt"));  // nothing is written by choosing
}

TEST(DialogsFolderChoice, ExistingFileIsChosenWithoutAQuestion) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString existing = dir.path() + "/index.txt";
  QFile file(existing);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  QuestionWatch questions;
  test::ModalDriver driver(kDialogName, [&](QDialog& open) {
    static_cast<QFileDialog&>(open).selectFile(existing);
    open.accept();
  });
  EXPECT_EQ(ChooseSaveFile(nullptr, existing), existing);
  EXPECT_FALSE(questions.Asked());
}

TEST(DialogsFolderChoice, PathInAMissingFolderKeepsTheDialogOpen) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  bool stayedOpen = false;
  test::ModalDriver driver(kDialogName, [&](QDialog& open) {
    auto& dialog = static_cast<QFileDialog&>(open);
    dialog.selectFile(dir.path() + "/missing/index.txt");
    open.accept();
    stayedOpen = dialog.isVisible();
    dialog.reject();
  });
  EXPECT_EQ(ChooseSaveFile(nullptr, dir.path() + "/index.txt"), QString());
  EXPECT_TRUE(driver.Ran());
  EXPECT_TRUE(stayedOpen);
}

TEST(DialogsFolderChoice, CancelChoosesNothing) {
  test::ModalDriver driver(kDialogName, [](QDialog& open) { open.reject(); });
  EXPECT_EQ(ChooseSaveFile(nullptr, QDir::tempPath() + "/index.txt"), QString());
  EXPECT_TRUE(driver.Ran());
}

// "..." opens Qt's own save dialog: its controls too are named for the reader.
TEST(DialogsFolderChoice, NoFocusableControlIsNameless) {
  test::Reachable files;
  test::ModalDriver driver(QStringLiteral("FolderFileDialog"), [&](QDialog& open) {
    files = test::ReachableControls(open);
    open.reject();
  });
  ChooseSaveFile(nullptr, SuggestedIndexFile(QDir::tempPath() + "/"));
  ASSERT_TRUE(driver.Ran());
  EXPECT_GE(files.count, 5);
  EXPECT_EQ(files.nameless, QStringList());
}

}  // namespace
}  // namespace korvalen
