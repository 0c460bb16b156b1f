/*
 * Loads Qt's catalogue and installs it; Qt keeps only a pointer, so the caller's translator must
 * stay alive.
 */
#include "app/qt_translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace korvalen {

bool InstallQtRussian(QTranslator& translator) {
  if (!translator.load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    return false;
  }
  return QCoreApplication::installTranslator(&translator);
}

}  // namespace korvalen
