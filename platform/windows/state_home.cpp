/*
 * Asks Windows for the user's local application data folder and returns it with forward slashes,
 * or empty on failure.
 */
#include "platform/state_home.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <QDir>

namespace korvalen {

QString UserStateHome() {
  wchar_t* path = nullptr;
  QString home;
  if (SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &path) == S_OK)
    home = QDir::fromNativeSeparators(QString::fromWCharArray(path));
  // The buffer has to be released after a failed call too; a null pointer is accepted here.
  CoTaskMemFree(path);
  return home;
}

}  // namespace korvalen
