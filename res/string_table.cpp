/*
 * Keeps the program's texts in a constant table and finds them by number. A lookup walks the table
 * from the start and copies the text it finds into a QString; a number without text yields a
 * visible marker instead of an empty string. The texts come back as stored, so filling in
 * placeholders and splitting at line breaks is left to the caller.
 */
#include "res/string_table.h"

#include <array>

#include "res/resource_ids.h"

namespace korvalen {
namespace {

// The size is part of the type: a 53rd entry does not compile until it is raised, while a missing
// one would leave a zero id with a null text at the end. The blank after a closing colon belongs
// to the text, because a reason is appended directly to it.
constexpr std::array<StringEntry, 52> kStrings{{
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
    {IDS_STATUS_TITLE, u"Состояние"},
    {IDS_STATUS_COLUMN_CITY, u"Город"},
    {IDS_STATUS_COLUMN_LEVEL, u"Уровень"},
    {IDS_STATUS_COLUMN_PUBLISHED, u"Опубликован"},
    {IDS_STATUS_COLUMN_STATE, u"Состояние"},
    {IDS_STATUS_CITIES, u"Города"},
    {IDS_STATUS_FILE_ON_AIR, u"Файл в эфире"},
    {IDS_STATUS_CHART, u"График"},
    {IDS_STATUS_LOG, u"Журнал"},
    {IDS_STATUS_ON_AIR, u"в эфире"},
    {IDS_STATUS_NOT_UPDATED, u"не обновлён: "},
    {IDS_STATUS_STALE, u"устарело: "},
    {IDS_STATUS_NOT_IN_FEED, u"нет в ленте"},
    {IDS_STATUS_FILE_BUSY, u"файл занят: "},
    {IDS_ALERT_STALE, u"Данные в эфире устарели: "},
    {IDS_ALERT_FRESH, u"Данные в эфире снова свежие"},
    {IDS_STATUS_STATE_LINE, u"Состояние: %1"},
    {IDS_STATUS_LAST_LINE, u"Последнее получение: %1, %2 с, %3"},
    {IDS_STATUS_SUCCESS, u"успешно"},
    {IDS_STATUS_FAILURE, u"ошибка: "},
    {IDS_STATUS_NO_ACQUISITION, u"Последнее получение: ещё не было"},
    {IDS_STATUS_NEXT_LINE, u"Следующее получение: %1"},
    {IDS_STATUS_NEXT_NONE, u"Следующее получение: не запланировано, получение остановлено"},
    {IDS_STATUS_NEXT_NOW, u"Следующее получение: сейчас"},
    {IDS_STATUS_COPY_LOG, u"Копировать журнал"},
    {IDS_STATUS_WAITING, u"ожидает публикации"},
    {IDS_STATUS_NO_FILE, u"(файла нет)"},
    {IDS_STATUS_NO_HISTORY, u"Нет истории"},
    {IDS_STATUS_NEVER, u"—"},
    {IDS_STATUS_NOT_PUBLISHED, u"не опубликован"},
    {IDS_ALERT_MORE, u"и ещё %1"},
    {IDS_STATUS_HOURLY, u"По часам"},
    {IDS_STATUS_DAILY, u"По дням"},
    {IDS_STATUS_FILE_UNREADABLE, u"(файл не прочитан: %1)"},
    {IDS_STATUS_FILE_NOT_UTF16, u"(файл не в кодировке UTF-16 LE с меткой FF FE)"},
    {IDS_PROXY_PORT_NAME, u"Порт прокси:"},
    {ID_STATUS, u"Показать состояние получения данных и городов в эфире"},
    {IDS_APP_NAME, u"Korvalen"},
    {ID_APP_ABOUT, u"Вывод сведений о программе, ее версии и авторских правах\nО программе"},
}};

}  // namespace

// The span views the static array, so it stays valid for the whole run and copies no entries.
std::span<const StringEntry> ProgramStringTable() { return kStrings; }

// The first entry with both the id and a text wins. An empty entry does not end the search: with
// {7, ""} followed by {7, "A"}, looking up 7 gives "A".
QString LookupText(std::span<const StringEntry> table, uint32_t id) {
  for (const StringEntry& entry : table) {
    // The null test has to come before the first character is read; it also lets tables with null
    // texts pass through.
    if (entry.Id == id && entry.Text != nullptr && entry.Text[0] != u'\0') {
      return QString::fromUtf16(entry.Text);
    }
  }
  return QStringLiteral("UNTRANSLATED");
}

// For example, 128 gives "Korvalen", and 1, which no entry holds, gives "UNTRANSLATED".
QString LoadText(uint32_t id) { return LookupText(ProgramStringTable(), id); }

}  // namespace korvalen
