/*
 * Checks the functions that turn a view, the result of reading a city file or a moment into the
 * exact text the status window shows. They are called directly, without a window. The line for the
 * next acquisition takes the present moment as an argument, so its cases can use a fixed clock.
 */
#include "status/status_texts.h"

#include <gtest/gtest.h>

#include <ostream>

#include "qt_printers.h"
#include "status_fixture.h"

namespace korvalen {
namespace {

using test::Local;

struct LastCase {
  const char* Label;
  // A null moment stands for no acquisition so far.
  QDateTime When;
  bool Failed;
  const char* Error;
  const char* Line;

  friend void PrintTo(const LastCase& c, std::ostream* os) { *os << c.Label; }
};

class StatusLastAcquisitionLine : public testing::TestWithParam<LastCase> {};

TEST_P(StatusLastAcquisitionLine, SaysWhenHowLongAndHowItEnded) {
  OnAirView view;
  view.LastAcquisition = GetParam().When;
  view.LastSeconds = 3;
  view.LastFailed = GetParam().Failed;
  view.LastError = QString::fromUtf8(GetParam().Error);
  EXPECT_EQ(LastAcquisitionLine(view), QString::fromUtf8(GetParam().Line));
}

// In the None case a failure and an error are set too, and the null moment must win over both. The
// error in the Failure case carries %1 and %2, which chained QString::arg calls could take for
// places to fill. Its date, 2 January, tells day from month.
INSTANTIATE_TEST_SUITE_P(
    Cases, StatusLastAcquisitionLine,
    testing::Values(LastCase{"None", QDateTime(), true, "ignored", "Последнее получение: ещё не было"},
                    LastCase{"Success", Local(2020, 5, 12, 18, 30, 5), false, "",
                             "Последнее получение: 12.05.2020 18:30:05, 3 с, успешно"},
                    // The whole error, markup and placeholders included, as it came.
                    LastCase{
                        "Failure", Local(2021, 1, 2, 3, 4, 5), true, "HTTP 503 <b>%1</b> %2\nвторая строка",
                        "Последнее получение: 02.01.2021 03:04:05, 3 с, ошибка: HTTP 503 <b>%1</b> %2\nвторая строка"}),
    [](const auto& info) { return std::string(info.param.Label); });

TEST(StatusNextAcquisitionLine, NoneNowOrWhen) {
  const QDateTime now = Local(2020, 5, 12, 18, 30);
  OnAirView view;
  EXPECT_EQ(NextAcquisitionLine(view, now),
            QStringLiteral("Следующее получение: не запланировано, получение остановлено"));
  // A moment equal to now already counts as now, and so do those one second and 400 days past.
  for (const QDateTime& due : {now.addSecs(-1), now, now.addDays(-400)}) {
    view.NextDue = due;
    EXPECT_EQ(NextAcquisitionLine(view, now), QStringLiteral("Следующее получение: сейчас"))
        << due.toString().toStdString();
  }
  // 61 seconds after 18:30:00 is 18:31:01, so a text cut to the minute would fail.
  view.NextDue = now.addSecs(61);
  EXPECT_EQ(NextAcquisitionLine(view, now), QStringLiteral("Следующее получение: 12.05.2020 18:31:01"));
}

TEST(StatusRunStateLine, NamesTheState) {
  OnAirView view;
  // State is left at its default: the words of the line come from StateText.
  view.StateText = QStringLiteral("остановлено");
  EXPECT_EQ(RunStateLine(view), QStringLiteral("Состояние: остановлено"));
}

TEST(StatusShownFileText, TheFileWithItsLineBreaksOrWhyNot) {
  // A CR LF pair becomes a single line feed. The other statuses give a reason in brackets in place
  // of the text, and Unreadable includes the error that came with it.
  EXPECT_EQ(ShownFileText({CityFileStatus::Read, QStringLiteral("id:1\r\nname:Омск\r\n"), {}}),
            QStringLiteral("id:1\nname:Омск\n"));
  EXPECT_EQ(ShownFileText({CityFileStatus::Missing, {}, {}}), QStringLiteral("(файла нет)"));
  EXPECT_EQ(ShownFileText({CityFileStatus::Unreadable, {}, QStringLiteral("Permission denied")}),
            QStringLiteral("(файл не прочитан: Permission denied)"));
  EXPECT_EQ(ShownFileText({CityFileStatus::NotUtf16, {}, {}}),
            QStringLiteral("(файл не в кодировке UTF-16 LE с меткой FF FE)"));
}

TEST(StatusLocalDateTimeText, LocalTimeOrDash) {
  EXPECT_EQ(LocalDateTimeText(Local(2020, 5, 2, 8, 3, 9)), QStringLiteral("02.05.2020 08:03:09"));
  EXPECT_EQ(LocalDateTimeText(QDateTime()), QStringLiteral("—"));
  // A moment given at another offset is shown at the machine's own clock.
  const QDateTime novosibirsk(QDate(2020, 5, 12), QTime(18, 30), Qt::OffsetFromUTC, 7 * 3600);
  // 18:30 at seven hours ahead of UTC is 11:30 UTC, so a machine that runs on UTC must show
  // 11:30:00. Going through milliseconds since the epoch gives the same instant in local time, to
  // compare with.
  const QDateTime here = QDateTime::fromMSecsSinceEpoch(novosibirsk.toMSecsSinceEpoch());
  ASSERT_EQ(here.timeSpec(), Qt::LocalTime);
  EXPECT_EQ(LocalDateTimeText(novosibirsk), here.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")));
  EXPECT_EQ(LocalMinuteText(Local(2020, 5, 2, 8, 3, 9)), QStringLiteral("02.05.2020 08:03"));
}

}  // namespace
}  // namespace korvalen
