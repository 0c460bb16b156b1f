/*
 * Checks the tray's icon handling against a scripted area: after a tray call the tests look at the
 * tray's own flags and at the call and record that reached the area. Where a test adds the icon
 * first, that add is the first logged call and the counts include it. Setting the script's fields
 * between calls plays a desktop that refuses, loses the icon or comes back.
 */
#include <gtest/gtest.h>

#include "fake_owner.h"
#include "qt_printers.h"
#include "scripted_area.h"
#include "tray/system_tray.h"

namespace korvalen {
namespace {

using test::AreaScript;
using Op = AreaScript::Op;

class SystemTrayTest : public testing::Test {
 protected:
  std::unique_ptr<CSystemTray> MakeTray() {
    return std::make_unique<CSystemTray>(std::make_unique<test::ScriptedArea>(log), owner);
  }
  // Needs at least one logged call; back() on an empty vector is undefined.
  const AreaScript::Call& Last() { return log.calls.back(); }

  // Members are destroyed in reverse order, so log and owner must stay declared above tray: a tray
  // that still has its icon sends a Delete to the log as it goes.
  AreaScript log;
  test::FakeOwner owner;
  std::unique_ptr<CSystemTray> tray = MakeTray();
};

TEST_F(SystemTrayTest, StartsEmptyWithTheFirstItemAsDefault) {
  EXPECT_FALSE(tray->Added);
  EXPECT_FALSE(tray->Removed);
  EXPECT_EQ(tray->DefaultItem, 0u);
  EXPECT_TRUE(tray->DefaultByPosition);
  // Indexed by run state: 0 gives 312, 1 gives 310, 2 gives 311 and 3 gives 313, the same pairs
  // StatePictureTest expects to be sent.
  EXPECT_EQ(tray->PictureIds, (std::array<uint32_t, 4>{312, 310, 311, 313}));
  EXPECT_TRUE(log.calls.empty());
}

TEST_F(SystemTrayTest, AddShowsTheStoppedPictureAndTheProgramName) {
  ASSERT_TRUE(tray->AddToTray());
  EXPECT_TRUE(tray->Added);
  ASSERT_EQ(log.calls.size(), 1u);
  const TrayIconRecord& r = Last().record;
  EXPECT_EQ(Last().op, Op::Add);
  // An add carries the fields together: 7 includes the picture bit 2 and the tip bit 4, which the
  // tests below see sent alone.
  EXPECT_EQ(r.Flags, 7u);
  EXPECT_EQ(r.IconId, 128u);
  EXPECT_EQ(r.CallbackMessage, 0x040Au);
  EXPECT_EQ(r.PictureId, 312u);
  EXPECT_EQ(r.Tip, QStringLiteral("Korvalen"));
  EXPECT_EQ(r.Window, tray.get());
}

TEST_F(SystemTrayTest, RefusedAddIsRetriedUntilTheAreaAccepts) {
  log.available = false;
  EXPECT_FALSE(tray->AddToTray());
  EXPECT_FALSE(tray->AddToTray());
  EXPECT_FALSE(tray->Added);

  // Nothing is sent for an icon that is not there.
  tray->ReplaceTip(QStringLiteral("Korvalen\nStopped"));
  EXPECT_FALSE(tray->ShowStatePicture(1));
  tray->RemoveFromTray();
  tray->ReleaseTray();
  // Still the two refused adds: the tray stops the calls above itself, before they reach the area.
  EXPECT_EQ(log.calls.size(), 2u);
  EXPECT_FALSE(tray->Removed);

  log.available = true;
  EXPECT_TRUE(tray->AddToTray());
  EXPECT_TRUE(tray->Added);
  ASSERT_EQ(log.calls.size(), 3u);
  EXPECT_EQ(Last().op, Op::Add);
  EXPECT_EQ(Last().record.Flags, 7u);
}

// A shell that restarts comes back without the icons of the old one: the icon shown
// before is gone, and the owner must add it again.
TEST_F(SystemTrayTest, ARecreatedAreaLosesTheIconAndTellsTheOwner) {
  ASSERT_TRUE(tray->AddToTray());
  // Set by hand, since the scripted area holds one icon and would refuse the second add below
  // while it still counted the old one as shown.
  log.shown = false;
  tray->AreaRecreated();
  EXPECT_FALSE(tray->Added);
  EXPECT_EQ(owner.iconsLost, 1);
  EXPECT_FALSE(tray->ShowStatePicture(1)) << "no change for the lost icon";

  EXPECT_TRUE(tray->AddToTray());
  EXPECT_TRUE(tray->Added);
  EXPECT_EQ(Last().op, Op::Add);
  EXPECT_EQ(Last().record.Flags, 7u);
  EXPECT_EQ(owner.iconsLost, 1);
}

// Without an icon, or after it was taken down at exit, there is nothing to lose.
TEST_F(SystemTrayTest, ARecreatedAreaMattersOnlyWhileTheIconIsShown) {
  tray->AreaRecreated();
  EXPECT_EQ(owner.iconsLost, 0);
  ASSERT_TRUE(tray->AddToTray());
  tray->RemoveFromTray();
  tray->AreaRecreated();
  EXPECT_EQ(owner.iconsLost, 0);
  // Added stays true after a removal; Removed is what tells that the icon was taken down, so the
  // two have to be read together.
  EXPECT_TRUE(tray->Added);
}

TEST_F(SystemTrayTest, AddingTwiceKeepsTheShownIcon) {
  ASSERT_TRUE(tray->AddToTray());
  EXPECT_TRUE(tray->AddToTray());
  EXPECT_TRUE(tray->Added);
  // True without a second Add: the scripted area refuses an add while its icon is shown, so
  // passing the call on would have returned false.
  EXPECT_EQ(log.calls.size(), 1u);
}

TEST_F(SystemTrayTest, ReplaceTipSendsOnlyTheTip) {
  ASSERT_TRUE(tray->AddToTray());
  const QString text = QStringLiteral("Korvalen\nRunning\nLast request 3 sec");
  tray->ReplaceTip(text);
  ASSERT_EQ(log.calls.size(), 2u);
  EXPECT_EQ(Last().op, Op::Modify);
  EXPECT_EQ(Last().record.Flags, 4u);
  EXPECT_EQ(Last().record.Tip, text);
  EXPECT_EQ(Last().record.IconId, 128u);
  // The picture is still in the record though its bit is not set; what a Modify changes is told by
  // Flags, not by which fields hold a value.
  EXPECT_EQ(Last().record.PictureId, 312u);
}

TEST_F(SystemTrayTest, OverlongTipIsCutToTheFieldWithoutSplittingACharacter) {
  ASSERT_TRUE(tray->AddToTray());
  struct Case {
    QString text;
    QString expected;
  };
  // At most 127 UTF-16 units fit. After 126 letters the clef would need units 127 and 128, so it
  // is dropped whole; after 125 it takes units 126 and 127, and only the z goes.
  const QString a127(127, QChar(u'a'));
  const QString clef = QString::fromUtf16(u"\U0001D11E");  // two UTF-16 units
  const Case cases[] = {
      {a127, a127},
      {a127 + QStringLiteral("b"), a127},
      {QString(126, QChar(u'a')) + clef + QStringLiteral("z"), QString(126, QChar(u'a'))},
      {QString(125, QChar(u'a')) + clef + QStringLiteral("z"), QString(125, QChar(u'a')) + clef},
  };
  for (const Case& c : cases) {
    tray->ReplaceTip(c.text);
    EXPECT_EQ(Last().record.Tip, c.expected) << c.text.size();
    EXPECT_LT(Last().record.Tip.size(), kTrayTipCapacity);
  }
}

TEST_F(SystemTrayTest, AMessageReachesTheAreaForTheShownIconAndChangesNothingElse) {
  ASSERT_TRUE(tray->AddToTray());
  tray->ReplaceTip(QStringLiteral("Korvalen\nStopped"));
  const QString stale = QStringLiteral("Данные в эфире устарели: city99999.txt (нет в ленте)");
  const QString fresh = QStringLiteral("Данные в эфире снова свежие");
  EXPECT_TRUE(tray->ShowMessage(QStringLiteral("Korvalen"), stale));
  EXPECT_TRUE(tray->ShowMessage(QStringLiteral("Korvalen"), fresh));

  ASSERT_EQ(log.messages.size(), 2u);
  EXPECT_EQ(log.messages[0].iconId, 128u);
  EXPECT_EQ(log.messages[0].title, QStringLiteral("Korvalen"));
  EXPECT_EQ(log.messages[0].text, stale);
  EXPECT_EQ(log.messages[1].text, fresh);
  EXPECT_EQ(Last().op, Op::ShowMessage);
  EXPECT_EQ(Last().record.Flags, 0u) << "no field of the icon changes with a message";
  EXPECT_EQ(log.Tip(), QStringLiteral("Korvalen\nStopped"));
  // 0 because the script lists only pictures given by a change to the shown icon, and the one from
  // the add is not among them.
  EXPECT_EQ(log.Picture(), 0u);
}

// Nothing is sent for an icon that is not there: before it was added, while the area
// refuses it, after it was removed at exit and after the tray let it go.
TEST_F(SystemTrayTest, NoMessageIsSentWithoutTheIcon) {
  const QString text = QStringLiteral("Данные в эфире снова свежие");
  EXPECT_FALSE(tray->ShowMessage(QStringLiteral("Korvalen"), text)) << "before the add";
  log.available = false;
  EXPECT_FALSE(tray->AddToTray());
  EXPECT_FALSE(tray->ShowMessage(QStringLiteral("Korvalen"), text)) << "while refused";
  EXPECT_EQ(log.calls.size(), 1u);

  log.available = true;
  ASSERT_TRUE(tray->AddToTray());
  tray->RemoveFromTray();
  const size_t sent = log.calls.size();
  EXPECT_FALSE(tray->ShowMessage(QStringLiteral("Korvalen"), text)) << "after the removal";
  EXPECT_EQ(log.calls.size(), sent);

  // This tray writes to the same log, which holds one icon. The first tray's icon is down by now,
  // so the add can be accepted.
  auto other = MakeTray();
  ASSERT_TRUE(other->AddToTray());
  other->ReleaseTray();
  EXPECT_FALSE(other->ShowMessage(QStringLiteral("Korvalen"), text)) << "after the release";
  EXPECT_EQ(log.calls.back().op, Op::Delete);
  EXPECT_TRUE(log.messages.empty());
}

TEST_F(SystemTrayTest, AMessageTheAreaRefusesIsFalse) {
  ASSERT_TRUE(tray->AddToTray());
  log.refuseMessages = true;
  EXPECT_FALSE(tray->ShowMessage(QStringLiteral("Korvalen"), QStringLiteral("Данные в эфире снова свежие")));
  EXPECT_EQ(Last().op, Op::ShowMessage) << "it was asked";
  EXPECT_TRUE(log.messages.empty());
  EXPECT_TRUE(tray->Added) << "a refused message costs the icon nothing";

  log.refuseMessages = false;
  log.shown = false;  // the area lost the icon behind our back
  EXPECT_FALSE(tray->ShowMessage(QStringLiteral("Korvalen"), QStringLiteral("Данные в эфире снова свежие")));
}

struct PictureCase {
  int32_t state;
  uint32_t picture;
};

void PrintTo(const PictureCase& c, std::ostream* os) { *os << "state " << c.state; }

class StatePictureTest : public SystemTrayTest, public testing::WithParamInterface<PictureCase> {};

TEST_P(StatePictureTest, EachStateSendsItsPictureOnly) {
  ASSERT_TRUE(tray->AddToTray());
  tray->ReplaceTip(QStringLiteral("Korvalen\nStopped"));
  EXPECT_TRUE(tray->ShowStatePicture(GetParam().state));
  // Three calls: the add, the tip and the picture. State 0 is sent too, although its picture 312
  // is already the one shown.
  ASSERT_EQ(log.calls.size(), 3u);
  EXPECT_EQ(Last().op, Op::Modify);
  EXPECT_EQ(Last().record.Flags, 2u);
  EXPECT_EQ(Last().record.PictureId, GetParam().picture);
  EXPECT_EQ(Last().record.Tip, QStringLiteral("Korvalen\nStopped"));
}

INSTANTIATE_TEST_SUITE_P(RunStates, StatePictureTest,
                         testing::Values(PictureCase{0, 312}, PictureCase{1, 310}, PictureCase{2, 311},
                                         PictureCase{3, 313}));

TEST_F(SystemTrayTest, UnknownStateChangesNothing) {
  ASSERT_TRUE(tray->AddToTray());
  // 4 and -1 lie just outside the four pictures, so an index used without a range check would read
  // past one end or the other.
  for (int32_t state : {7, 4, -1, INT32_MIN}) {
    EXPECT_FALSE(tray->ShowStatePicture(state)) << state;
  }
  EXPECT_EQ(log.calls.size(), 1u);
  EXPECT_EQ(tray->IconData.PictureId, 312u);
}

TEST_F(SystemTrayTest, ShowStatePictureReportsTheAreasAnswer) {
  ASSERT_TRUE(tray->AddToTray());
  log.shown = false;  // the area lost the icon behind our back
  EXPECT_FALSE(tray->ShowStatePicture(1));
  EXPECT_EQ(Last().op, Op::Modify);
}

TEST_F(SystemTrayTest, RemoveDeletesOnceAndReleaseDeletesAgainQuietly) {
  ASSERT_TRUE(tray->AddToTray());
  tray->RemoveFromTray();
  ASSERT_EQ(log.calls.size(), 2u);
  EXPECT_EQ(Last().op, Op::Delete);
  // The removal sends its Delete with flags 2 and the later release with 0, which lets the log
  // tell the two apart.
  EXPECT_EQ(Last().record.Flags, 2u);
  EXPECT_EQ(Last().record.IconId, 128u);
  EXPECT_TRUE(tray->Removed);
  EXPECT_TRUE(tray->Added);

  tray->RemoveFromTray();
  EXPECT_EQ(log.calls.size(), 2u);

  tray->ReleaseTray();  // the area refuses: there is no icon left
  ASSERT_EQ(log.calls.size(), 3u);
  EXPECT_EQ(Last().op, Op::Delete);
  EXPECT_EQ(Last().record.Flags, 0u);
  EXPECT_FALSE(tray->Added);

  // After the release neither a second one nor the destructor may send another Delete.
  tray->ReleaseTray();
  tray.reset();
  EXPECT_EQ(log.calls.size(), 3u);
}

TEST_F(SystemTrayTest, DestroyingAnAddedTrayTakesTheIconAway) {
  ASSERT_TRUE(tray->AddToTray());
  tray.reset();
  ASSERT_EQ(log.calls.size(), 2u);
  EXPECT_EQ(Last().op, Op::Delete);
  // Flags 0 matches what ReleaseTray sends, not the 2 of RemoveFromTray.
  EXPECT_EQ(Last().record.Flags, 0u);
  EXPECT_FALSE(log.shown);
}

}  // namespace
}  // namespace korvalen
