#pragma once
// The lines of the status window, made from its plain data, apart from the widgets so that
// each wording is checked on its own.

#include <QDateTime>
#include <QString>

#include "app/on_air_view.h"
#include "output/city_file_reader.h"

namespace korvalen {

// "12.05.2020 18:30:05" in local time; "—" when invalid.
QString LocalDateTimeText(const QDateTime& when);
// "12.05.2020 18:30", as the city files give their moments.
QString LocalMinuteText(const QDateTime& when);

QString RunStateLine(const OnAirView& view);
QString LastAcquisitionLine(const OnAirView& view);
// "now" decides whether the next acquisition is already due.
QString NextAcquisitionLine(const OnAirView& view, const QDateTime& now);

// What the file pane shows: the file with its CR LF as line breaks, or why there is none.
QString ShownFileText(const CityFileRead& read);

}  // namespace korvalen
