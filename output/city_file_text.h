#pragma once
// The content of one city file: the key:value lines and their bytes on disk.

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <cstdint>

namespace korvalen {

class XmlNode;

// Every line of a region's city file, each ending in "\n": head, main data,
// hourly entries, daily entries. Dates are shown at `utcOffsetSeconds` from UTC.
QString CityFileText(const XmlNode& index, int32_t id, const QString& title, int64_t utcOffsetSeconds);

// UTF-16 little-endian with the byte-order mark FF FE; every "\n" becomes CR LF,
// as the titling system reads Windows text files.
QByteArray EncodeCityFile(QStringView text);

}  // namespace korvalen
