#include "settings/folder_choice.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

namespace korvalen {

namespace {

// Qt's own save dialog accepts a path in a folder that does not exist; the
// output folder must exist, so such a choice keeps the dialog open.
class ExistingFolderSaveDialog : public QFileDialog {
 public:
  using QFileDialog::QFileDialog;

  void accept() override {
    const QStringList chosen = selectedFiles();
    if (chosen.isEmpty() || !QFileInfo(chosen.first()).absoluteDir().exists()) return;
    QFileDialog::accept();
  }
};

}  // namespace

QString SuggestedIndexFile(const QString& folder) { return folder + QStringLiteral("index.txt"); }

QString FolderOfChosenFile(const QString& path) {
  const qsizetype nameStart = path.lastIndexOf(QLatin1Char('/')) + 1;
  if (nameStart > 0 && nameStart < path.size()) return path.left(nameStart);
  return path;
}

QString ChooseSaveFile(QWidget* owner, const QString& suggested) {
  ExistingFolderSaveDialog dialog(owner);
  dialog.setObjectName(QStringLiteral("FolderFileDialog"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setNameFilter(QStringLiteral("Task Files (*.txt)"));
  dialog.setDefaultSuffix(QStringLiteral("txt"));
  dialog.selectFile(suggested);
  if (dialog.exec() != QDialog::Accepted) return QString();
  const QStringList chosen = dialog.selectedFiles();
  return chosen.isEmpty() ? QString() : chosen.first();
}

}  // namespace korvalen
