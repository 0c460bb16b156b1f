#pragma once
// The status record as the JSON text of Korvalen/status.json, written and read back by
// one table of its keys.

#include <QByteArray>
#include <optional>

#include "app/status_record.h"

namespace korvalen {

QByteArray StatusToJson(const StatusRecord& record);
// Nullopt when the text is not a status record this program writes.
std::optional<StatusRecord> StatusFromJson(const QByteArray& json);

}  // namespace korvalen
