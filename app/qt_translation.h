#pragma once
// Qt's own Russian texts (the standard buttons read "Да", "Нет").

class QTranslator;

namespace korvalen {

// Loads qtbase_ru from Qt's translation folder into `translator` and installs it.
// False when it is not installed on this machine (the buttons then stay English).
bool InstallQtRussian(QTranslator& translator);

}  // namespace korvalen
