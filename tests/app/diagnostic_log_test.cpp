/*
 * Checks how the log splits texts into lines, in what order and how many it keeps, and how it is
 * fed from the debug channel. The times are passed in, so the results do not depend on the clock.
 * The last test changes hooks shared by the whole process and has to put them back.
 */
#include "app/diagnostic_log.h"

#include <gtest/gtest.h>

#include "platform/debug_output.h"
#include "qt_printers.h"

namespace korvalen {
namespace {

const QDateTime kAt = QDateTime(QDate(2026, 12, 19), QTime(15, 30));

QStringList Texts(const DiagnosticLog& log) {
  QStringList texts;
  for (const DiagnosticLine& line : log.Lines()) texts.append(line.Text);
  return texts;
}

TEST(DiagnosticLog, NewestFirstWithoutTheBlankLinesAround) {
  DiagnosticLog log;
  log.Add(QStringLiteral("Korvalen::SaveCityInfo #213\n"), kAt);
  log.Add(QStringLiteral("\nKorvalen::RemoveFile '/out/city2.tmp' - Was not renamed yet !!!\n\n"), kAt.addSecs(1));
  // One text with two lines gives two entries of the same time, the later line counting as newer.
  log.Add(QStringLiteral("first\nsecond\n"), kAt.addSecs(2));
  // Nothing but line breaks adds no entry, so the newest time stays that of the text before.
  log.Add(QStringLiteral("\n\n"), kAt.addSecs(3));
  EXPECT_EQ(Texts(log),
            (QStringList{"second", "first", "Korvalen::RemoveFile '/out/city2.tmp' - Was not renamed yet !!!",
                         "Korvalen::SaveCityInfo #213"}));
  EXPECT_EQ(log.Lines().first().Time, kAt.addSecs(2));
  EXPECT_EQ(log.Lines().last().Time, kAt);
  EXPECT_EQ(log.Generation(), 4u);
}

TEST(DiagnosticLog, KeepsTheNewestTwoHundred) {
  DiagnosticLog log;
  // Of the numbers 0 to 449, the 200 from 250 to 449 remain.
  for (int i = 0; i < 450; ++i) log.Add(QString::number(i), kAt.addSecs(i));
  const QList<DiagnosticLine> lines = log.Lines();
  ASSERT_EQ(lines.size(), DiagnosticLog::kCapacity);
  EXPECT_EQ(lines.first().Text, QStringLiteral("449"));
  EXPECT_EQ(lines.last().Text, QStringLiteral("250"));
  for (qsizetype i = 1; i < lines.size(); ++i) ASSERT_EQ(lines[i].Text.toInt(), lines[i - 1].Text.toInt() - 1);
}

// What reaches the system's channel reaches the log too; what a sink takes instead does not.
TEST(DiagnosticLog, TakesTheLinesOfTheDebugChannel) {
  DiagnosticLog log;
  const DebugSink previous = SetDebugTap([&log](const QString& text) { log.Add(text, kAt); });
  DebugOutput(QStringLiteral("Korvalen::ObtainXML - tapped\n"));
  const DebugSink sink = SetDebugSink([](const QString&) {});
  DebugOutput(QStringLiteral("Korvalen::ObtainXML - held by a sink\n"));
  SetDebugSink(sink);
  // Must happen before the test ends, as the tap holds a reference to the local log.
  SetDebugTap(previous);
  DebugOutput(QStringLiteral("Korvalen::ObtainXML - after the tap\n"));
  EXPECT_EQ(Texts(log), QStringList{"Korvalen::ObtainXML - tapped"});
}

}  // namespace
}  // namespace korvalen
