#pragma once
// The content of one city file: the key:value lines and their bytes on disk.

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <cstdint>

namespace korvalen {

class XmlNode;

// Every line of a region's city file as stored: head, main data, hourly entries,
// daily entries. The titling system reads Windows text files, so every line ends in
// CR LF, and so does every line break inside a value. Dates are shown at
// `utcOffsetSeconds` from UTC.
QString CityFileText(const XmlNode& index, int32_t id, const QString& title, int64_t utcOffsetSeconds);

// The file's bytes: the byte-order mark FF FE, then the text as UTF-16 little-endian.
QByteArray EncodeCityFile(QStringView text);

}  // namespace korvalen
