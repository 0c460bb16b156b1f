/*
 * Turns the status record held in memory into what the operator reads. MakeOnAirView builds the
 * status window's data with one row per configured city, while StaleWatch finds the stale cities
 * and StaleAlert words a message when the list it is given differs from the last one. Window and
 * alert share the age rules of app/staleness.h and the wording of OperatorReason.
 */
#include "app/on_air.h"

#include <QStringList>
#include <algorithm>

#include "platform/file_ops.h"
#include "res/resource_ids.h"
#include "res/string_table.h"
#include "xml/feed_rules.h"

namespace korvalen {

namespace {

// An alert names no more cities than this; the status window lists them all.
constexpr qsizetype kNamedCities = 10;

// OperatorReason recognises these by their text, so they must match what the record holds; a
// reason that differs is shown to the operator unchanged.
const QString kNotInFeed = QStringLiteral("not in the feed");
const QString kRenameFailing = QStringLiteral("rename failing: ");

QString FinalPath(const QString& folder, int32_t id) { return JoinPath(folder, QStringLiteral("city%1.txt").arg(id)); }

QString Label(int32_t id, const CityFacts* facts) {
  if (facts == nullptr || facts->Title.isEmpty()) return QStringLiteral("city%1.txt").arg(id);
  return RegionLabel(Region{id, facts->Title});
}

// The order of the tests matters. A stale city may also have a failure or an old publication, and
// a city published earlier in this run may have failed since: it must read as not updated, not as
// on air.
void Judge(OnAirCity& row, const CityPublication& city, bool stale) {
  if (stale) {
    row.State = CityAirState::Stale;
    const QString why = city.Failure.isEmpty() ? LoadText(IDS_STATUS_NOT_PUBLISHED) : OperatorReason(city.Failure);
    row.StateText = LoadText(IDS_STATUS_STALE) + why;
  } else if (!city.Failure.isEmpty()) {
    row.State = CityAirState::NotUpdated;
    row.StateText = LoadText(IDS_STATUS_NOT_UPDATED) + OperatorReason(city.Failure);
  } else if (city.Published.isValid()) {
    row.State = CityAirState::OnAir;
    row.StateText = LoadText(IDS_STATUS_ON_AIR);
  } else {
    row.State = CityAirState::Waiting;
    row.StateText = LoadText(IDS_STATUS_WAITING);
  }
}

OnAirCity Row(const OnAirSources& sources, const CityPublication& city) {
  OnAirCity row;
  row.Id = city.Id;
  row.FilePath = FinalPath(sources.Folder, city.Id);
  const CityFacts* published = sources.Files->PublishedFacts(row.FilePath);
  const CityFacts* written = sources.Files->WrittenFacts(row.FilePath);
  // Written facts only lend the city its name; the level below comes from published facts alone,
  // since a written file need not be on air yet.
  row.Label = Label(city.Id, published != nullptr ? published : written);
  if (published != nullptr) row.Level = published->Level;
  if (city.Published.isValid()) row.Published = city.Published.toLocalTime();
  Judge(row, city, sources.Active && IsCityStale(*sources.Record, city, sources.StatusClock));
  return row;
}

}  // namespace

QString OperatorReason(const QString& failure) {
  if (failure == kNotInFeed) return LoadText(IDS_STATUS_NOT_IN_FEED);
  // Only the prefix is replaced: "rename failing: X" becomes the file-busy text followed by X.
  if (failure.startsWith(kRenameFailing)) return LoadText(IDS_STATUS_FILE_BUSY) + failure.mid(kRenameFailing.size());
  return failure;
}

QString OneLineState(const QString& tooltip) {
  QStringList lines = tooltip.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  // "A\nB\nC" becomes "B, C", but a single line "A" is kept, or the state would come out blank.
  if (lines.size() > 1) lines.removeFirst();
  return lines.join(QStringLiteral(", "));
}

OnAirView MakeOnAirView(const OnAirSources& sources) {
  const StatusRecord& record = *sources.Record;
  OnAirView view;
  view.State = record.State;
  view.StateText = OneLineState(sources.TooltipText);
  if (record.LastAcquisition.isValid()) view.LastAcquisition = record.LastAcquisition.toLocalTime();
  view.LastSeconds = sources.LastSeconds;
  view.LastFailed = sources.LastFailed;
  if (sources.LastFailed) view.LastError = record.LastError;
  if (sources.MsUntilDue) view.NextDue = sources.Now.addMSecs(*sources.MsUntilDue).toLocalTime();
  view.Cities.reserve(record.Cities.size());
  for (const CityPublication& city : record.Cities) view.Cities.append(Row(sources, city));
  return view;
}

// The reference is to the watch's own list, which a later call may refill.
const QList<CityPublication>& StaleWatch::Stale(const StatusRecord& record, const StatusNow& now) {
  // Counts anew on the first call, on a changed record, when the boot match flips, when the wall
  // clock steps back, or when either deadline has passed.
  const bool due = !seen_ || !(*seen_ == record) || now.SameBoot != seenNow_.SameBoot || now.Wall < seenNow_.Wall ||
                   (nextBootMs_ && now.BootMs >= *nextBootMs_) || (nextWall_ && now.Wall >= *nextWall_);
  if (!due) return stale_;
  seen_ = record;
  seenNow_ = now;
  stale_.clear();
  // The soonest a city still fresh can turn stale.
  std::optional<int64_t> soonest;
  const int64_t allowedMs = AllowedAgeMs(record.PeriodInMin);
  // Caps each city's age below, so a city last published long before acquisition was switched on
  // gets the full allowance again.
  const std::optional<int64_t> onFor = AgeMs(record.ActiveSince, record.ActiveSinceBootMs, now);
  for (const CityPublication& city : record.Cities) {
    const std::optional<int64_t> age = Younger(AgeMs(city.Published, city.PublishedBootMs, now), onFor);
    if (IsStale(age, allowedMs)) {
      stale_.append(city);
    } else {
      // An unknown age is stale, so the age is known here. The 1 is needed because an age equal to
      // the limit is still fresh: with 120000 allowed and an age of 50000, the city turns stale
      // after 70001 ms.
      const int64_t left = allowedMs - *age + 1;
      soonest = soonest ? std::min(*soonest, left) : left;
    }
  }
  nextBootMs_.reset();
  nextWall_.reset();
  if (soonest) {
    // Ages may come from either clock, so a deadline is kept on both. With no fresh city left
    // there is none, as time alone can then add nothing to the list.
    nextBootMs_ = now.BootMs + *soonest;
    nextWall_ = now.Wall.addMSecs(*soonest);
  }
  return stale_;
}

QString StaleAlertText(const QList<CityPublication>& stale) {
  QStringList named;
  for (const CityPublication& city : stale.mid(0, kNamedCities)) {
    QString name = QStringLiteral("city%1.txt").arg(city.Id);
    if (!city.Failure.isEmpty()) name += QStringLiteral(" (%1)").arg(OperatorReason(city.Failure));
    named.append(name);
  }
  // With 13 stale cities, ten are named and this counts the other 3.
  if (stale.size() > kNamedCities) named.append(LoadText(IDS_ALERT_MORE).arg(stale.size() - kNamedCities));
  return LoadText(IDS_ALERT_STALE) + named.join(QStringLiteral(", "));
}

std::optional<QString> StaleAlert::Update(bool active, const QList<CityPublication>& stale) {
  if (!active) {
    // Forgetting the list means that cities still stale after the next switch-on are reported
    // again, and that switching off never reads as all fresh.
    shown_.clear();
    return std::nullopt;
  }
  QList<int32_t> ids;
  ids.reserve(stale.size());
  for (const CityPublication& city : stale) ids.append(city.Id);
  // Compared element by element: Qt's own comparison hands a null pointer to memcmp for an
  // empty list against an empty one that holds room.
  if (std::equal(ids.cbegin(), ids.cend(), shown_.cbegin(), shown_.cend())) return std::nullopt;
  const bool wasStale = !shown_.isEmpty();
  shown_ = std::move(ids);
  // A partial recovery speaks too: going from cities 1 and 2 to city 2 alone names city 2, and
  // only an empty list after that gives the all-fresh text.
  if (!shown_.isEmpty()) return StaleAlertText(stale);
  if (wasStale) return LoadText(IDS_ALERT_FRESH);
  return std::nullopt;
}

}  // namespace korvalen
