/*
 * Plays the desktop's side of the tray's mouse and menu handling: event codes go in through
 * WindowProc, and commands come out at a fake owner whose enabled set follows the run state. A
 * right click (0x0205) reaches a popup step the fixture supplies, which shows the menu, notes how
 * it looks and may pick an item. A picked item reaches the owner only when the event loop runs,
 * whereas a double click (0x0203) runs the default command before WindowProc returns. Tests that
 * pick from the menu must therefore run the event loop before they read the owner's commands.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QMenu>
#include <QPointer>

#include "fake_owner.h"
#include "qt_printers.h"
#include "scripted_area.h"
#include "tray/system_tray.h"
#include "tray/tray_menu.h"

namespace korvalen {
namespace {

// What the popup step saw of the menu at the moment it was shown.
struct ShownItem {
  QString text;
  uint32_t command;
  bool separator;
  bool enabled;
  bool bold;
};

std::vector<ShownItem> Describe(const QMenu& menu) {
  std::vector<ShownItem> items;
  for (const QAction* a : menu.actions()) {
    items.push_back({a->text(), CommandOf(a), a->isSeparator(), a->isEnabled(), a->font().bold()});
  }
  return items;
}

// Returns null when no item has the command; callers that use the result directly rely on the menu
// holding it.
QAction* FindCommand(const QMenu& menu, uint32_t command) {
  for (QAction* a : menu.actions()) {
    if (!a->isSeparator() && CommandOf(a) == command) return a;
  }
  return nullptr;
}

class TrayMouseTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tray.AddToTray());
    owner.asked.clear();  // building the menu asked once; each test counts its own
    tray.SetPopupShower([this](QMenu& menu, QPoint at) {
      ++popups;
      shownMenu = &menu;
      shownAt = at;
      menu.popup(QPoint(10, 10));  // announces itself (aboutToShow) as on screen
      // Read after popup(): aboutToShow has by then brought the items' enabled states in line with
      // the owner, so the copy holds what a user would see.
      shown = Describe(menu);
      defaultAction = menu.defaultAction() ? CommandOf(menu.defaultAction()) : 0;
      QAction* chosen = choose ? choose(menu) : nullptr;
      // As a menu does: it closes, then the chosen item fires (a disabled one does not).
      menu.hide();
      if (chosen != nullptr) chosen->trigger();
    });
  }

  // 128 is the id of the tray's own icon. Its events are answered with 1, those of neighbours such
  // as 127 or 129 with 0.
  intptr_t Mouse(uint32_t event, uintptr_t iconId = 128) {
    return tray.WindowProc(TrayCallbackMessage, iconId, static_cast<intptr_t>(event));
  }

  // Chosen commands arrive from the event loop, after the click has been handled.
  void RunEventLoop() { QCoreApplication::processEvents(); }

  test::AreaScript log;
  test::FakeOwner owner;
  // Declared after log and owner, which it uses until its destructor has run.
  CSystemTray tray{std::make_unique<test::ScriptedArea>(log), owner};
  std::function<QAction*(QMenu&)> choose;
  int popups = 0;
  // A QPointer turns null when the menu is deleted, so a command handler that runs late can test
  // it before use.
  QPointer<QMenu> shownMenu;
  QPoint shownAt;
  std::vector<ShownItem> shown;
  uint32_t defaultAction = 0;
};

struct MenuStateCase {
  int state;
  bool start, stop, settings, status, exit;
};

void PrintTo(const MenuStateCase& c, std::ostream* os) { *os << "state " << c.state; }

class TrayMenuStateTest : public TrayMouseTest, public testing::WithParamInterface<MenuStateCase> {};

TEST_P(TrayMenuStateTest, RightClickShowsTheFilePopupEnabledByTheOwner) {
  const MenuStateCase& c = GetParam();
  // The state is set after the fixture has built the menu, so correct items here mean that the
  // owner was asked again when the menu opened.
  owner.ShowState(c.state);
  EXPECT_EQ(Mouse(0x0205), 1);
  ASSERT_EQ(popups, 1);
  const std::vector<ShownItem> expected = {
      {QStringLiteral("Старт"), 32771, false, c.start, true},
      {QStringLiteral("Стоп"), 32772, false, c.stop, false},
      {QString(), 0, true, true, false},
      {QStringLiteral("Настройки..."), 32773, false, c.settings, false},
      {QStringLiteral("Состояние..."), 32775, false, c.status, false},
      {QStringLiteral("В&ыход"), 32774, false, c.exit, false},
  };
  ASSERT_EQ(shown.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(shown[i].separator, expected[i].separator);
    // For a separator only its place is checked; the other values in its row are not compared.
    if (expected[i].separator) continue;
    EXPECT_EQ(shown[i].text, expected[i].text);
    EXPECT_EQ(shown[i].command, expected[i].command);
    EXPECT_EQ(shown[i].enabled, expected[i].enabled);
    EXPECT_EQ(shown[i].bold, expected[i].bold);
  }
  EXPECT_EQ(defaultAction, 32771u);
  // The loop has to run first, or a command queued by mistake would still be waiting and the list
  // would be empty anyway.
  RunEventLoop();
  EXPECT_TRUE(owner.commands.empty()) << "dismissed menu sent a command";
}

INSTANTIATE_TEST_SUITE_P(RunStates, TrayMenuStateTest,
                         testing::Values(MenuStateCase{0, true, false, true, true, true},
                                         MenuStateCase{1, false, true, false, true, true},
                                         MenuStateCase{2, false, true, false, true, true},
                                         MenuStateCase{3, true, false, true, true, true}));

TEST_F(TrayMouseTest, TheChosenItemReachesTheOwnerAfterTheMenuHasClosed) {
  owner.ShowState(1);
  // Starts true so that the check at the end also fails if the command never arrives.
  bool menuOpenAtCommand = true;
  owner.onCommand = [&](uint32_t) { menuOpenAtCommand = shownMenu && shownMenu->isVisible(); };
  choose = [](QMenu& menu) { return FindCommand(menu, 32772); };
  EXPECT_EQ(Mouse(0x0205), 1);
  EXPECT_TRUE(owner.commands.empty()) << "the command ran inside the menu's own handling";
  RunEventLoop();
  EXPECT_EQ(owner.commands, (std::vector<uint32_t>{32772}));
  EXPECT_FALSE(menuOpenAtCommand);
}

TEST_F(TrayMouseTest, DisabledChoicesAndChangedStatesSendNothing) {
  struct Case {
    const char* what;
    uint32_t pick;
    bool disableDuringPopup;
    bool disableBeforeDelivery;
  };
  const Case cases[] = {
      {"disabled item", 32772, false, false},
      {"state changed while the menu was open", 32771, true, false},
      {"state changed between the choice and its delivery", 32771, false, true},
  };
  // Each case starts from state 0, where 32771 is enabled and 32772 is not. State 2 swaps the two,
  // set once while the menu is open and once while the chosen command waits in the event loop, so
  // a choice has to be checked against the owner as late as its delivery.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    owner.ShowState(0);
    owner.commands.clear();
    choose = [&](QMenu& menu) {
      if (c.disableDuringPopup) owner.ShowState(2);  // a tick started an acquisition
      return FindCommand(menu, c.pick);
    };
    EXPECT_EQ(Mouse(0x0205), 1);
    if (c.disableBeforeDelivery) owner.ShowState(2);
    RunEventLoop();
    EXPECT_TRUE(owner.commands.empty());
  }
}

// The double click as each kind of tray host reports it: an X11 tray sends a single
// click and then the double click; a D-Bus host's two activations arrive here already
// paired into the double click by the area.
TEST_F(TrayMouseTest, DoubleClickRunsStartOnceAndOnlyWhenEnabled) {
  struct Case {
    const char* what;
    int state;
    std::vector<uint32_t> events;
    std::vector<uint32_t> commands;
  };
  const Case cases[] = {
      {"stopped", 0, {0x0203}, {32771}},
      {"error", 3, {0x0203}, {32771}},
      {"running", 1, {0x0203}, {}},
      {"working", 2, {0x0203}, {}},
      {"single click first, as Qt reports it", 0, {0x0201, 0x0203}, {32771}},
      {"only the low word of the event counts", 0, {0xABCD0203u}, {32771}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    owner.ShowState(c.state);
    owner.commands.clear();
    for (uint32_t event : c.events) EXPECT_EQ(Mouse(event), 1);
    EXPECT_EQ(owner.commands, c.commands);
  }
  EXPECT_EQ(popups, 0);
}

// What a D-Bus host does with the menu it was handed: it announces the opening, reads the
// items' states, and sends back the chosen item.
TEST_F(TrayMouseTest, TheMenuHandedToTheAreaShowsTheStatesOfTheMomentItOpens) {
  ASSERT_NE(log.menu, nullptr);
  EXPECT_EQ(log.menu, tray.Menu());
  owner.ShowState(0);
  // Emitting the signal by hand plays the host's announcement; the menu is never put on screen and
  // no mouse event is sent.
  emit log.menu->aboutToShow();
  // In menu order without the separator: 32771, 32772, 32773, 32775, 32774. Only 32772 is off in
  // state 0.
  const std::vector<bool> stopped = {true, false, true, true, true};
  std::vector<bool> enabled;
  for (const ShownItem& item : Describe(*log.menu)) {
    if (!item.separator) enabled.push_back(item.enabled);
  }
  EXPECT_EQ(enabled, stopped);

  owner.ShowState(1);
  emit log.menu->aboutToShow();
  EXPECT_FALSE(FindCommand(*log.menu, 32771)->isEnabled());
  EXPECT_TRUE(FindCommand(*log.menu, 32772)->isEnabled());
  FindCommand(*log.menu, 32772)->trigger();
  RunEventLoop();
  EXPECT_EQ(owner.commands, (std::vector<uint32_t>{32772}));
  EXPECT_EQ(popups, 0);
}

TEST_F(TrayMouseTest, AStateChangeAlsoUpdatesTheHandedMenu) {
  owner.ShowState(1);
  // The return value is the area's answer to the picture change; the menu's items are refreshed by
  // the same call, with no aboutToShow in between.
  EXPECT_TRUE(tray.ShowStatePicture(1));
  EXPECT_FALSE(FindCommand(*log.menu, 32771)->isEnabled());
  owner.ShowState(0);
  EXPECT_TRUE(tray.ShowStatePicture(0));
  EXPECT_TRUE(FindCommand(*log.menu, 32771)->isEnabled());
}

// Qt's X11 tray pops the handed menu up itself before it reports the right click.
TEST_F(TrayMouseTest, NoSecondMenuWhereTheDesktopShowedItAlready) {
  log.showsMenuItself = true;
  owner.ShowState(0);
  EXPECT_EQ(Mouse(0x0205), 1);
  EXPECT_EQ(popups, 0);
}

// A D-Bus host's ContextMenu call names where the menu goes; an X11 tray's click does not.
TEST_F(TrayMouseTest, TheMenuOpensWhereTheDesktopAskedElseAtThePointer) {
  struct Case {
    const char* what;
    std::optional<QPoint> asked;
  };
  // The origin case tells a position of (0, 0) from no position: QPoint(0, 0).isNull() is true, so
  // testing the point instead of the optional would send the menu to the pointer.
  const Case cases[] = {
      {"no position given", std::nullopt},
      {"the host's position", QPoint(150, 300)},
      {"the host's position at the screen's origin", QPoint(0, 0)},
  };
  owner.ShowState(0);
  QCursor::setPos(612, 487);
  // Asserted because not every platform lets a program move the pointer.
  ASSERT_EQ(QCursor::pos(), QPoint(612, 487));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    log.menuPosition = c.asked;
    popups = 0;
    EXPECT_EQ(Mouse(0x0205), 1);
    ASSERT_EQ(popups, 1);
    EXPECT_EQ(shownAt, c.asked.value_or(QPoint(612, 487)));
  }
}

// A right click while the menu is open leaves that menu as it is; once it has closed,
// the next right click opens it again.
TEST_F(TrayMouseTest, RightClickOnAnOpenMenuOpensNoSecondOne) {
  owner.ShowState(0);
  int shows = 0;
  // The fixture's step closes the menu before it returns, so this one replaces it and leaves the
  // menu open for the second click.
  tray.SetPopupShower([&](QMenu& menu, QPoint) {
    ++shows;
    menu.popup(QPoint(10, 10));
  });
  EXPECT_EQ(Mouse(0x0205), 1);
  ASSERT_TRUE(tray.Menu()->isVisible());
  EXPECT_EQ(Mouse(0x0205), 1);
  EXPECT_EQ(shows, 1);
  tray.Menu()->hide();
  EXPECT_EQ(Mouse(0x0205), 1);
  EXPECT_EQ(shows, 2);
  tray.Menu()->hide();
}

TEST_F(TrayMouseTest, OtherMouseActivityDoesNothing) {
  owner.ShowState(0);
  // Of these, 0x0201 and 0x0208 are codes the Qt area gives for a single and a middle click, so
  // they do arrive in normal use and must stay without effect.
  for (uint32_t event : {0x0200u, 0x0201u, 0x0202u, 0x0204u, 0x0206u, 0x0207u, 0x0208u}) {
    EXPECT_EQ(Mouse(event), 1) << std::hex << event;
  }
  EXPECT_EQ(popups, 0);
  EXPECT_TRUE(owner.commands.empty());
  EXPECT_TRUE(owner.asked.empty());
}

TEST_F(TrayMouseTest, ForeignIconsAndMessagesAreIgnored) {
  owner.ShowState(0);
  for (uintptr_t icon : {uintptr_t{0}, uintptr_t{127}, uintptr_t{129}}) {
    EXPECT_EQ(Mouse(0x0205, icon), 0);
    EXPECT_EQ(Mouse(0x0203, icon), 0);
    // Called directly as well: the id check must hold in HandleTrayMouse itself, not only on the
    // way through WindowProc.
    EXPECT_EQ(tray.HandleTrayMouse(static_cast<uint32_t>(icon), 0x0203), 0);
  }
  EXPECT_EQ(tray.WindowProc(TrayCallbackMessage + 1, 128, 0x0203), 0);
  EXPECT_EQ(tray.WindowProc(0, 128, 0x0205), 0);
  EXPECT_EQ(popups, 0);
  EXPECT_TRUE(owner.commands.empty());
}

// One choice of default item, by position or by command id. Positions count from 0 and include the
// separator, so 2 names the separator and 6 lies past the last of the six rows; both are refused.
struct DefaultCase {
  uint32_t item;
  bool byPosition;
  bool accepted;
  uint32_t boldCommand;         // 0: no item drawn bold
  uint32_t doubleClickCommand;  // 0: nothing sent
};

void PrintTo(const DefaultCase& c, std::ostream* os) { *os << (c.byPosition ? "position " : "command ") << c.item; }

class DefaultItemTest : public TrayMouseTest, public testing::WithParamInterface<DefaultCase> {};

TEST_P(DefaultItemTest, ChosenDefaultIsDrawnBoldAndRunByDoubleClick) {
  const DefaultCase& c = GetParam();
  // With the five commands enabled, a double click that sends nothing can only be due to the
  // missing default.
  owner.enabled = {32771, 32772, 32773, 32774, 32775};
  EXPECT_EQ(tray.ChooseDefaultItem(c.item, c.byPosition), c.accepted);
  // A refused choice still replaces the stored one: after position 2 the earlier default is gone,
  // no item is bold and a double click sends nothing.
  EXPECT_EQ(tray.DefaultItem, c.item);
  EXPECT_EQ(tray.DefaultByPosition, c.byPosition);

  EXPECT_EQ(Mouse(0x0205), 1);
  uint32_t bold = 0;
  for (const ShownItem& item : shown) {
    if (item.bold) {
      EXPECT_EQ(bold, 0u) << "two bold items";
      bold = item.command;
    }
  }
  EXPECT_EQ(bold, c.boldCommand);
  EXPECT_EQ(defaultAction, c.boldCommand);

  EXPECT_EQ(Mouse(0x0203), 1);
  const std::vector<uint32_t> expected =
      c.doubleClickCommand ? std::vector<uint32_t>{c.doubleClickCommand} : std::vector<uint32_t>{};
  EXPECT_EQ(owner.commands, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Items, DefaultItemTest,
    testing::Values(DefaultCase{0, true, true, 32771, 32771},  // the program's choice
                    DefaultCase{1, true, true, 32772, 32772}, DefaultCase{4, true, true, 32775, 32775},
                    DefaultCase{5, true, true, 32774, 32774}, DefaultCase{2, true, false, 0, 0},  // the separator
                    DefaultCase{6, true, false, 0, 0}, DefaultCase{32773, false, true, 32773, 32773},
                    DefaultCase{57664, false, false, 0, 0}));

TEST_F(TrayMouseTest, RepeatingTheCurrentDefaultIsAcceptedAtOnce) {
  EXPECT_TRUE(tray.ChooseDefaultItem(0, true));
  EXPECT_TRUE(tray.ChooseDefaultItem(0, true));
  EXPECT_EQ(tray.DefaultItem, 0u);
  EXPECT_TRUE(tray.DefaultByPosition);
}

TEST(TrayMenu, MissingMenuGivesNoMenuAndNoDefault) {
  test::FakeOwner owner;
  // A missing menu shows as a null pointer, an empty optional and false, and the owner is not
  // asked, as there is no item to enable.
  EXPECT_EQ(BuildTrayMenu(999, owner, {}), nullptr);
  EXPECT_FALSE(DefaultCommand(999, {}).has_value());
  EXPECT_FALSE(HasTrayMenu(999));
  EXPECT_TRUE(HasTrayMenu(128));
  EXPECT_TRUE(owner.asked.empty());
}

}  // namespace
}  // namespace korvalen
