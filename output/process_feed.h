#pragma once
// One downloaded feed text turned into city files for the configured regions.

#include <QList>
#include <QString>
#include <cstdint>
#include <functional>

#include "xml/utf8_text.h"

namespace korvalen {

class CityFiles;

// Parses `text`, and for every region of "isolation-info" (in feed order) whose id
// is in `cities` writes and queues its city file in `folder`. False when the text
// is not accepted, "isolation-info" is not the first element, or any city file
// could not be written; the other cities are written all the same.
// Only the configured regions are kept in the tree, one at a time: each is written as
// soon as it has been read whole, then let go. `stop`, asked before each file, ends the
// writing early (the result is then false): a program asked to end need not first
// write every city.
bool ProcessFeed(const Utf8Text& text, const QList<int32_t>& cities, const QString& folder, CityFiles& files,
                 const std::function<bool()>& stop = {});

}  // namespace korvalen
