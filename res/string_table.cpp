#include "res/string_table.h"

#include <array>

#include "res/resource_ids.h"

namespace korvalen {
namespace {

constexpr std::array<StringEntry, 15> kStrings{{
    {IDP_OLE_INIT_FAILED,
     u"Не удалось выполнить инициализацию OLE.  Убедитесь в том, что используются правильные "
     u"версии библиотек OLE."},
    {IDR_MAINFRAME, u"Korvalen"},
    {IDS_STATE_UNKNOWN, u"Korvalen\nUnknown state"},
    {IDS_STATE_ERROR, u"Korvalen\nERROR state"},
    {IDS_STATE_STOPPED, u"Korvalen\nStopped"},
    {IDS_STATE_RUNNING, u"Korvalen\nRunning\nLast request %d sec"},
    {IDS_STATE_WORKING, u"Korvalen\nWorking\nLast request %d sec"},
    {IDS_RESTART_NEEDED, u"Нужно перезапустить приложение, чтобы применились новые настройки"},
    {IDS_CONFIRM_EXIT, u"Вы действительно хотите закрыть приложение?"},
    {ID_START, u"Начать получение данных"},
    {ID_STOP, u"Прекратить получение данных"},
    {ID_SETTINGS, u"Показать настройки программы"},
    {ID_EXIT, u"Завершить работу программы"},
    {IDS_APP_NAME, u"Korvalen"},
    {ID_APP_ABOUT, u"Вывод сведений о программе, ее версии и авторских правах\nО программе"},
}};

}  // namespace

std::span<const StringEntry> ProgramStringTable() {
  return kStrings;
}

QString LookupText(std::span<const StringEntry> table, uint32_t id) {
  for (const StringEntry& entry : table) {
    if (entry.Id == id && entry.Text != nullptr && entry.Text[0] != u'\0') {
      return QString::fromUtf16(entry.Text);
    }
  }
  return QStringLiteral("UNTRANSLATED");
}

QString LoadText(uint32_t id) { return LookupText(ProgramStringTable(), id); }

}  // namespace korvalen
