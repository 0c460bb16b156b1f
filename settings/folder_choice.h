#pragma once
// Picking the output folder with a save-file dialog: the operator points at a
// file inside the wanted folder, and the folder is what precedes its name.

#include <QString>
#include <functional>

class QWidget;

namespace korvalen {

// Shows a file dialog and returns the chosen full path, or an empty string on cancel.
using SaveFileChooser = std::function<QString(QWidget* owner, const QString& suggested)>;

// The suggested name: the folder immediately followed by "index.txt" (no
// separator inserted, so a folder saved without its trailing "/" suggests a
// file beside it rather than in it).
QString SuggestedIndexFile(const QString& folder);

// The chosen path up to its file-name part, trailing "/" kept; the whole path
// when it has no file-name part or nothing precedes it.
QString FolderOfChosenFile(const QString& path);

// The product's chooser: Qt's save dialog, "Task Files (*.txt)", default
// suffix "txt", no overwrite question (no file is ever written there).
QString ChooseSaveFile(QWidget* owner, const QString& suggested);

}  // namespace korvalen
