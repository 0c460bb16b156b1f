// Reading the regions of a feed text for the city lists.

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

#include "dialog_driver.h"
#include "qt_printers.h"
#include "settings/settings.h"
#include "settings/settings_dialog.h"
#include "xml/feed_rules.h"

namespace korvalen {
namespace {

struct FeedCase {
  friend void PrintTo(const FeedCase& c, std::ostream* os) { *os << c.name; }
  // Also becomes the last part of the test's name, so it must be unique and made of letters,
  // digits and underscores only.
  const char* name;
  QString feed;
  // Tells a feed that cannot be used from a usable one without regions: "Broken" and "NoRegions"
  // both expect an empty list, but only the second expects a value.
  bool loaded;
  QList<std::pair<int32_t, QString>> regions;
};

// Reduces regions to pairs, which compare with == against the expected lists; order and repeats
// are kept.
QList<std::pair<int32_t, QString>> IdsAndTitles(const QList<Region>& regions) {
  QList<std::pair<int32_t, QString>> read;
  for (const Region& r : regions) read.append({r.Id, r.Title});
  return read;
}

class DialogsLoadRegions : public testing::TestWithParam<FeedCase> {};

TEST_P(DialogsLoadRegions, ReadsTheIndexRegionsInFeedOrder) {
  const FeedCase& c = GetParam();
  const std::optional<QList<Region>> regions = RegionsOfFeed(c.feed);
  EXPECT_EQ(regions.has_value(), c.loaded);
  // For a rejected feed this compares two empty lists, so the check of has_value() above carries
  // the case.
  EXPECT_EQ(IdsAndTitles(regions.value_or(QList<Region>())), c.regions);
}

TEST_P(DialogsLoadRegions, DialogOffersTheRegionsItIsGivenOnceEach) {
  const FeedCase& c = GetParam();
  // A rejected feed becomes an empty list here, so those cases also cover a dialog that has no
  // regions to offer.
  CSettingsDlg dialog(nullptr, Settings(), RegionsOfFeed(c.feed).value_or(QList<Region>()));
  // Showing initialises the controls; the list must not be read or added to again.
  dialog.show();
  // The second showing catches a list filled on every show: the four entries of the "Regions" case
  // would then become eight.
  dialog.hide();
  dialog.show();
  EXPECT_EQ(IdsAndTitles(dialog.Regions), c.regions);
}

// The rejected feeds are empty text, an unclosed element, a foreign root and an isolation-info
// that is not the first element. In "Regions", seven elements leave four entries: the index
// without a title, the one without an id and the note are skipped, "abc" reads as 0, -4 is kept,
// and the second 213 stays beside the first with its own title.
INSTANTIATE_TEST_SUITE_P(Cases, DialogsLoadRegions,
                         testing::Values(FeedCase{"Empty", QString(), false, {}},
                                         FeedCase{
                                             "Broken",
                                             QStringLiteral("<isolation-info><index region-id=\"1\" region-title=\"A\">"
                                                            "</isolation-info>"),
                                             false,
                                             {}},
                                         FeedCase{"NotIsolation",
                                                  QStringLiteral("<weather><index region-id=\"1\" region-title=\"A\"/>"
                                                                 "</weather>"),
                                                  false,
                                                  {}},
                                         FeedCase{"IsolationNotFirst",
                                                  QStringLiteral("<weather/><isolation-info><index region-id=\"1\" "
                                                                 "region-title=\"A\"/></isolation-info>"),
                                                  false,
                                                  {}},
                                         FeedCase{"NoRegions", QStringLiteral("<isolation-info/>"), true, {}},
                                         FeedCase{"Regions",
                                                  QStringLiteral("<isolation-info>"
                                                                 "<index region-id=\"213\" region-title=\"Москва\"/>"
                                                                 "<index region-id=\"2\"/>"
                                                                 "<index region-title=\"No id\"/>"
                                                                 "<note region-id=\"5\" region-title=\"Not an index\"/>"
                                                                 "<index region-id=\"abc\" region-title=\"Nowhere\"/>"
                                                                 "<index region-id=\"213\" region-title=\"Again\"/>"
                                                                 "<index region-id=\"-4\" region-title=\"Minus\"/>"
                                                                 "</isolation-info>"),
                                                  true,
                                                  {{213, "Москва"}, {0, "Nowhere"}, {213, "Again"}, {-4, "Minus"}}}),
                         [](const testing::TestParamInfo<FeedCase>& info) { return std::string(info.param.name); });

struct LabelCase {
  friend void PrintTo(const LabelCase& c, std::ostream* os) { *os << '"' << c.label << '"'; }
  const char* label;
  // -1 means that no region has this label; 0 is a valid answer, as "Zero (0)" shows.
  int32_t id;
};

class DialogsFindRegionId : public testing::TestWithParam<LabelCase> {};

TEST_P(DialogsFindRegionId, MatchesWholeLabelsExactly) {
  // A label is the title followed by the id in brackets. The second title looks like the first
  // region's whole label, so "Omsk (213)" must give 213, while the region with id 5 answers only
  // to "Omsk (213) (5)".
  const std::optional<QList<Region>> regions =
      RegionsOfFeed(test::IsolationFeed({{"213", "Omsk"}, {"5", "Omsk (213)"}, {"0", "Zero"}}));
  // Fatal, because the next line dereferences the optional.
  ASSERT_TRUE(regions.has_value());
  // Never shown: the lookup has to work from the regions passed in, before the controls are
  // initialised.
  const CSettingsDlg dialog(nullptr, Settings(), *regions);
  EXPECT_EQ(dialog.FindRegionId(QString::fromUtf8(GetParam().label)), GetParam().id);
}

// The -1 cases each differ from a real label in one way: letter case, a trailing space, the title
// alone, the bracketed id alone, or no text at all. Trimming, ignoring case or matching a part of
// the label would break one of them.
INSTANTIATE_TEST_SUITE_P(Labels, DialogsFindRegionId,
                         testing::Values(LabelCase{"Omsk (213)", 213}, LabelCase{"Omsk (213) (5)", 5},
                                         LabelCase{"Zero (0)", 0}, LabelCase{"omsk (213)", -1},
                                         LabelCase{"Omsk (213) ", -1}, LabelCase{"Omsk", -1}, LabelCase{"(213)", -1},
                                         LabelCase{"", -1}));

}  // namespace
}  // namespace korvalen
