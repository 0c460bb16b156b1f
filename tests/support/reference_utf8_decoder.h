#pragma once
// A plain, character-by-character strict UTF-8 decoder: the reference that the
// program's fast check of a downloaded feed is measured against.

#include <QByteArray>
#include <QString>
#include <optional>

namespace korvalen {

// Strict UTF-8 to UTF-16: overlong forms, encoded surrogates, values above U+10FFFF,
// stray or missing continuation bytes and a cut-off end are invalid (nullopt).
// A byte-order mark stays as U+FEFF; characters above U+FFFF become surrogate pairs.
std::optional<QString> DecodeUtf8(const QByteArray& bytes);

}  // namespace korvalen
