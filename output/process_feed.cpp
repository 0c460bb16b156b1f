#include "output/process_feed.h"

#include <QStringList>
#include <utility>

#include "output/city_files.h"
#include "platform/debug_output.h"
#include "xml/feed_rules.h"
#include "xml/xml_tree.h"

namespace korvalen {
namespace {

// One line saying why the feed, or its rest from the break on, was not used; empty
// when all of it was.
QString UnusedFeedLine(const XmlDocument& document, bool hasIsolationInfo) {
  const XmlBreak& stop = document.Break;
  QString why;
  if (document.LastResult != 0) {
    why = QStringLiteral("is not well-formed XML, RESULT=%1").arg(document.LastResult);
  } else if (stop.Kind == XmlBreakKind::Malformed) {
    why = QStringLiteral("is cut off or not well-formed XML at line %1: %2").arg(stop.Line).arg(stop.Message);
  } else if (stop.Kind == XmlBreakKind::TooManyAttributes) {
    why = QStringLiteral("has an element with more than %1 attributes at line %2")
              .arg(kMaxAttributesPerElement)
              .arg(stop.Line);
  } else if (!hasIsolationInfo) {
    why = QStringLiteral("does not begin with 'isolation-info'");
  } else {
    return {};
  }
  return QStringLiteral("\nKorvalen::ProcessFeed ERROR - The feed %1.\n\n").arg(why);
}

// Holds the debug lines back until Release, which puts out its own line first.
class HeldDebugLines {
 public:
  HeldDebugLines() : previous_(SetDebugSink([this](const QString& line) { lines_.append(line); })) {}
  ~HeldDebugLines() { Release({}); }
  HeldDebugLines(const HeldDebugLines&) = delete;
  HeldDebugLines& operator=(const HeldDebugLines&) = delete;

  void Release(const QString& first) {
    if (released_) return;
    released_ = true;
    SetDebugSink(std::move(previous_));
    if (!first.isEmpty()) DebugOutput(first);
    for (const QString& line : std::exchange(lines_, {})) DebugOutput(line);
  }

 private:
  QStringList lines_;
  DebugSink previous_;
  bool released_ = false;
};

}  // namespace

bool ProcessFeed(const Utf8Text& text, const QList<int32_t>& cities, const QString& folder, CityFiles& files,
                 const std::function<bool()>& stop) {
  // The feed's verdict is known only at the end of the pass, yet goes before the lines
  // of the files written during it.
  HeldDebugLines fileLines;
  XmlDocument document;
  // Each region is written as soon as it has been read whole and is then let go, so
  // the tree never holds more than one region. A broken text thereby still gives the
  // regions read whole before the break; the one it cut through is never closed and
  // keeps its last good file on air.
  bool written = true;
  // The filter keeps no region but the configured ones of "isolation-info", so each
  // region handed over here is written. A stop ends the pass: the rest is not read.
  const XmlElementFilter keep = ConfiguredRegions(cities);
  const XmlElementDone writeRegion = [&](XmlNode& element) {
    if (element.Parent->Parent != &document) return false;  // not a region
    if (stop && stop()) {
      written = false;
      document.StopPass();
      return true;
    }
    Region region;
    if (ReadRegion(element, region) && !files.SaveCityInfo(&element, region.Id, region.Title, folder)) written = false;
    return true;
  };
  const bool parsed = document.ParseUtf8(text.Bytes(), keep, writeRegion);
  const XmlNode* info = parsed ? GetIsolationInfo(document) : nullptr;
  fileLines.Release(UnusedFeedLine(document, info != nullptr));
  return info != nullptr && written && document.Break.Kind == XmlBreakKind::None;
}

}  // namespace korvalen
