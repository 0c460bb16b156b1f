// The settings dialog's boxes: initial state, proxy, period, folder, OK and Cancel.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include "dialog_driver.h"
#include "qt_printers.h"
#include "settings_dialog_fixture.h"

namespace korvalen {
namespace {

using test::Control;

bool Checked(CSettingsDlg& d, const char* id) { return Control<QCheckBox>(d, id).isChecked(); }
QLineEdit& Box(CSettingsDlg& d, const char* id) { return Control<QLineEdit>(d, id); }
// Looks the control up as QAbstractButton, the common base of push buttons and check boxes, so one
// helper serves both.
void Click(CSettingsDlg& d, const char* id) { Control<QAbstractButton>(d, id).click(); }

// The text is selected in box but the keys go to widget. For the period these differ: the
// selection is made in edit 1014, the keys are sent to spin box 1015. The separate Delete is
// needed for an empty typed text, which sends no keys and would otherwise leave the old text in
// place.
void Retype(QWidget& widget, QLineEdit& box, const QString& typed) {
  box.selectAll();
  QTest::keyClick(&widget, Qt::Key_Delete);
  QTest::keyClicks(&widget, typed);
}

struct InitialCase {
  friend void PrintTo(const InitialCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  test::DialogValues values;
};

class DialogsSettingsInitial : public testing::TestWithParam<InitialCase> {};

// Opens the dialog, compares the controls with the given values, then presses OK without touching
// anything. What comes back must equal what went in, so opening and confirming may not alter a
// value that is within range.
TEST_P(DialogsSettingsInitial, ControlsShowTheValuesAndOkHandsThemBackUnchanged) {
  const test::DialogValues& v = GetParam().values;
  auto dialog = test::ShowSettings(v);
  EXPECT_EQ(Checked(*dialog, "1009"), v.StartWithSystem);
  EXPECT_EQ(Checked(*dialog, "1010"), v.Run);
  EXPECT_EQ(Checked(*dialog, "1011"), v.ProxyUse);
  EXPECT_EQ(Box(*dialog, "1001").text(), v.Request);
  EXPECT_TRUE(Box(*dialog, "1001").isReadOnly());
  EXPECT_EQ(Box(*dialog, "1002").text(), v.Folder);
  EXPECT_TRUE(Box(*dialog, "1002").isReadOnly());
  EXPECT_EQ(Box(*dialog, "1012").text(), v.ProxyIP);
  EXPECT_EQ(Box(*dialog, "1013").text(), QString::number(v.ProxyPort));
  // The address and port boxes are filled either way, but can be edited only while the proxy is
  // switched on.
  EXPECT_EQ(Box(*dialog, "1012").isEnabled(), v.ProxyUse);
  EXPECT_EQ(Box(*dialog, "1013").isEnabled(), v.ProxyUse);
  // The period is visible through two controls, the spin box and its edit, and both have to agree.
  EXPECT_EQ(Control<QSpinBox>(*dialog, "1015").value(), v.PeriodInMin);
  EXPECT_EQ(Box(*dialog, "1014").text(), QString::number(v.PeriodInMin));

  Click(*dialog, "1");
  ASSERT_EQ(dialog->result(), QDialog::Accepted);
  EXPECT_EQ(dialog->Confirmed().StartWithSystem, v.StartWithSystem);
  EXPECT_EQ(dialog->Confirmed().Run, v.Run);
  EXPECT_EQ(dialog->Confirmed().Request, v.Request);
  EXPECT_EQ(dialog->Confirmed().PeriodInMin, v.PeriodInMin);
  EXPECT_EQ(dialog->Confirmed().ProxyUse, v.ProxyUse);
  EXPECT_EQ(dialog->Confirmed().ProxyIP, v.ProxyIP);
  EXPECT_EQ(dialog->Confirmed().ProxyPort, v.ProxyPort);
  EXPECT_EQ(dialog->Confirmed().Folder, v.Folder);
  // Cities has no line of its own above, so this comparison is what covers it, with an empty list
  // in both cases.
  EXPECT_TRUE(dialog->Confirmed() == test::AsSettings(v)) << "a field the lines above miss";
}

// The empty braces take the defaults of DialogValues: period 10, proxy localhost:8080, the three
// flags off. The other case turns the flags on and uses 999, the top of the period range, and a
// folder with non-ASCII letters.
INSTANTIATE_TEST_SUITE_P(Cases, DialogsSettingsInitial,
                         testing::Values(InitialCase{"AllOff", {}},
                                         InitialCase{"AllOn",
                                                     {.StartWithSystem = true,
                                                      .Request = QStringLiteral("http://127.0.0.1:8080/feed?x=1"),
                                                      .PeriodInMin = 999,
                                                      .ProxyUse = true,
                                                      .ProxyIP = QStringLiteral("proxy.lan"),
                                                      .ProxyPort = 3128,
                                                      .Folder = QStringLiteral("/srv/титры/"),
                                                      .Run = true}}),
                         [](const testing::TestParamInfo<InitialCase>& info) { return std::string(info.param.name); });

// Switching the proxy off disables the boxes without clearing them. An address typed before that
// is still handed back, with ProxyUse false, so the operator can switch the proxy on again later
// without retyping it.
TEST(DialogsSettingsProxy, CheckBoxEnablesTheBoxesWhoseTextsAreReadBackEitherWay) {
  auto dialog = test::ShowSettings({.ProxyUse = true, .ProxyIP = "proxy.lan", .ProxyPort = 3128});
  Click(*dialog, "1011");
  EXPECT_FALSE(Box(*dialog, "1012").isEnabled());
  EXPECT_FALSE(Box(*dialog, "1013").isEnabled());
  EXPECT_EQ(Box(*dialog, "1012").text(), QStringLiteral("proxy.lan"));
  Click(*dialog, "1011");
  EXPECT_TRUE(Box(*dialog, "1012").isEnabled());
  EXPECT_TRUE(Box(*dialog, "1013").isEnabled());
  // Typed while the box is enabled, because a disabled widget ignores key events.
  Retype(Box(*dialog, "1012"), Box(*dialog, "1012"), QStringLiteral("10.0.0.5"));
  Click(*dialog, "1011");
  Click(*dialog, "1");
  EXPECT_FALSE(dialog->Confirmed().ProxyUse);
  EXPECT_EQ(dialog->Confirmed().ProxyIP, QStringLiteral("10.0.0.5"));
  EXPECT_EQ(dialog->Confirmed().ProxyPort, 3128);
}

// shown is the text left in the box after typing, stored the number OK makes of it. They differ in
// meaning where the text is empty, has leading zeros or is too large.
struct PortCase {
  friend void PrintTo(const PortCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  QString typed;
  QString shown;
  int32_t stored;
};

class DialogsSettingsPort : public testing::TestWithParam<PortCase> {};

TEST_P(DialogsSettingsPort, TypedDigitsAreStoredAsTheirNumber) {
  auto dialog = test::ShowSettings({.ProxyUse = true});
  Retype(Box(*dialog, "1013"), Box(*dialog, "1013"), GetParam().typed);
  EXPECT_EQ(Box(*dialog, "1013").text(), GetParam().shown);
  Click(*dialog, "1");
  EXPECT_EQ(dialog->Confirmed().ProxyPort, GetParam().stored);
}

// The box refuses characters that are not digits, so "8a0-8 0" becomes 8080. It sets no upper
// limit at 65535: 70000 is stored as it is. Text without a value that fits 32 bits gives 0, which
// covers both the empty box and 99999999999. "0080" stays as typed in the box and is stored as 80.
INSTANTIATE_TEST_SUITE_P(Cases, DialogsSettingsPort,
                         testing::Values(PortCase{"Plain", "3128", "3128", 3128}, PortCase{"Empty", "", "", 0},
                                         PortCase{"OnlyDigitsTaken", "8a0-8 0", "8080", 8080},
                                         PortCase{"AbovePortRange", "70000", "70000", 70000},
                                         PortCase{"LeadingZero", "0080", "0080", 80},
                                         PortCase{"TooLargeForThirtyTwoBits", "99999999999", "99999999999", 0}),
                         [](const testing::TestParamInfo<PortCase>& info) { return std::string(info.param.name); });

// The port is shown as an unsigned 32-bit number, so -1 appears as 4294967295. Read back, that
// exceeds the signed range and gives 0. Pressing OK alone therefore changes such a value.
TEST(DialogsSettingsPort, NegativePortIsShownUnsignedAndReadBackAsZero) {
  auto dialog = test::ShowSettings({.ProxyPort = -1});
  EXPECT_EQ(Box(*dialog, "1013").text(), QStringLiteral("4294967295"));
  Click(*dialog, "1");
  EXPECT_EQ(dialog->Confirmed().ProxyPort, 0);
}

struct PeriodStartCase {
  friend void PrintTo(const PeriodStartCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  int32_t stored;
  int shown;
};

class DialogsSettingsPeriodStart : public testing::TestWithParam<PeriodStartCase> {};

// The value is brought into range when the dialog opens, and OK hands back the shown number. A
// stored period outside 1 to 999 is thus replaced even if the operator never touches the box.
TEST_P(DialogsSettingsPeriodStart, SpinStartsWithinItsRange) {
  auto dialog = test::ShowSettings({.PeriodInMin = GetParam().stored});
  EXPECT_EQ(Control<QSpinBox>(*dialog, "1015").value(), GetParam().shown);
  Click(*dialog, "1");
  EXPECT_EQ(dialog->Confirmed().PeriodInMin, GetParam().shown);
}

// Only the low 16 bits count, and they are taken before the range is applied: 65536 + 5 becomes 5,
// not 999. 5000 fits in 16 bits and is cut to 999. The sign is respected, so -7 ends at 1 and not
// at the top.
INSTANTIATE_TEST_SUITE_P(Cases, DialogsSettingsPeriodStart,
                         testing::Values(PeriodStartCase{"Ten", 10, 10}, PeriodStartCase{"Zero", 0, 1},
                                         PeriodStartCase{"Negative", -7, 1}, PeriodStartCase{"AboveRange", 5000, 999},
                                         PeriodStartCase{"OnlyLowSixteenBits", 65536 + 5, 5}),
                         [](const testing::TestParamInfo<PeriodStartCase>& info) {
                           return std::string(info.param.name);
                         });

struct PeriodTypedCase {
  friend void PrintTo(const PeriodTypedCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  QString typed;
  int stored;
};

class DialogsSettingsPeriodTyped : public testing::TestWithParam<PeriodTypedCase> {};

// OK is pressed straight after typing, so text that is no valid period has to be resolved by the
// time the value is read.
TEST_P(DialogsSettingsPeriodTyped, TypedPeriodStaysWithinOneTo999) {
  auto dialog = test::ShowSettings({.PeriodInMin = 10});
  auto& spin = Control<QSpinBox>(*dialog, "1015");
  Retype(spin, Box(*dialog, "1014"), GetParam().typed);
  // Three characters are enough for 999, so a fourth digit must not get into the edit.
  EXPECT_LE(Box(*dialog, "1014").text().size(), 3);
  Click(*dialog, "1");
  EXPECT_EQ(dialog->Confirmed().PeriodInMin, GetParam().stored);
}

// "0" and an empty box are no valid periods and fall back to 10, the value the dialog opened with.
// In "1234" the fourth key is refused, leaving 123. In "-5x" only the 5 is accepted.
INSTANTIATE_TEST_SUITE_P(Cases, DialogsSettingsPeriodTyped,
                         testing::Values(PeriodTypedCase{"Plain", "250", 250}, PeriodTypedCase{"Zero", "0", 10},
                                         PeriodTypedCase{"Empty", "", 10}, PeriodTypedCase{"FourDigits", "1234", 123},
                                         PeriodTypedCase{"NotDigits", "-5x", 5}),
                         [](const testing::TestParamInfo<PeriodTypedCase>& info) {
                           return std::string(info.param.name);
                         });

// Each end is hit with one key press more than needed: 998 goes to 999 and stays, 2 goes to 1 and
// stays. A spin box that wrapped round would show 1 and 999 instead.
TEST(DialogsSettingsPeriod, ArrowKeysStopAtTheEndsOfTheRange) {
  auto dialog = test::ShowSettings({.PeriodInMin = 998});
  auto& spin = Control<QSpinBox>(*dialog, "1015");
  QTest::keyClick(&spin, Qt::Key_Up);
  QTest::keyClick(&spin, Qt::Key_Up);
  EXPECT_EQ(spin.value(), 999);
  spin.setValue(2);
  QTest::keyClick(&spin, Qt::Key_Down);
  QTest::keyClick(&spin, Qt::Key_Down);
  EXPECT_EQ(spin.value(), 1);
  EXPECT_EQ(Box(*dialog, "1014").text(), QStringLiteral("1"));
}

// folder is what the dialog opens with, suggested the path it passes to the file dialog, and
// folderAfter what both the box and OK must show afterwards.
struct BrowseCase {
  friend void PrintTo(const BrowseCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  QString folder;
  QString chosen;  // empty: the file dialog was cancelled
  QString suggested;
  QString folderAfter;
};

class DialogsSettingsBrowse : public testing::TestWithParam<BrowseCase> {};

TEST_P(DialogsSettingsBrowse, FolderIsThePathBeforeTheChosenFileName) {
  const BrowseCase& c = GetParam();
  auto dialog = test::ShowSettings({.Folder = c.folder});
  QString suggested;
  QWidget* owner = nullptr;
  // Replaces the file dialog, so no window opens. The lambda records its arguments in locals of
  // the test, which have to outlive the click on "1003".
  dialog->ChooseFile = [&](QWidget* o, const QString& s) {
    owner = o;
    suggested = s;
    return c.chosen;
  };
  Click(*dialog, "1003");
  // The settings dialog itself has to be passed as the parent.
  EXPECT_EQ(owner, dialog.get());
  EXPECT_EQ(suggested, c.suggested);
  EXPECT_EQ(Box(*dialog, "1002").text(), c.folderAfter);
  Click(*dialog, "1");
  EXPECT_EQ(dialog->Confirmed().Folder, c.folderAfter);
}

// The suggestion is the folder with "index.txt" appended and no separator put in: "/data/" gives
// "/data/index.txt", but "/data" gives "/dataindex.txt". Of the chosen path everything up to and
// including the last slash is kept, so "/out/index.txt" gives "/out/" and "/index.txt" gives "/".
// A cancelled choice leaves the folder alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, DialogsSettingsBrowse,
    testing::Values(BrowseCase{"Chosen", "/data/", "/out/index.txt", "/data/index.txt", "/out/"},
                    BrowseCase{"FolderWithoutSlash", "/data", "/out/index.txt", "/dataindex.txt", "/out/"},
                    BrowseCase{"Cancelled", "/data/", "", "/data/index.txt", "/data/"},
                    BrowseCase{"EmptyFolder", "", "/srv/titles/today.txt", "index.txt", "/srv/titles/"},
                    BrowseCase{"FileInRoot", "/data/", "/index.txt", "/data/index.txt", "/"},
                    BrowseCase{"NoFileNamePart", "/data/", "/out/", "/data/index.txt", "/out/"},
                    BrowseCase{"NoFolderPart", "/data/", "index.txt", "/data/index.txt", "index.txt"}),
    [](const testing::TestParamInfo<BrowseCase>& info) { return std::string(info.param.name); });

TEST(DialogsSettings, CancelHandsBackNothing) {
  // The cities are deliberately not in list order. OK would return 2, 213, so getting 213, 2 back
  // shows that Cancel returns the original record and not one rebuilt from the controls.
  const test::DialogValues v{.StartWithSystem = true,
                             .PeriodInMin = 15,
                             .ProxyUse = true,
                             .ProxyIP = QStringLiteral("proxy.lan"),
                             .ProxyPort = 3128,
                             .Cities = {213, 2},
                             .Folder = QStringLiteral("/data/"),
                             .Run = true,
                             .FeedText = test::IsolationFeed({{"213", "Omsk"}, {"2", "Abakan"}})};
  auto dialog = test::ShowSettings(v);
  dialog->ChooseFile = [](QWidget*, const QString&) { return QStringLiteral("/elsewhere/a.txt"); };
  Click(*dialog, "1009");
  Click(*dialog, "1010");
  Click(*dialog, "1011");
  Retype(Box(*dialog, "1012"), Box(*dialog, "1012"), QStringLiteral("other"));
  Retype(Box(*dialog, "1013"), Box(*dialog, "1013"), QStringLiteral("1"));
  Retype(Control<QSpinBox>(*dialog, "1015"), Box(*dialog, "1014"), QStringLiteral("77"));
  Click(*dialog, "1003");
  Click(*dialog, "1006");
  // Two cities were listed, so a single remaining line shows that Delete did change the list
  // before Cancel was pressed.
  ASSERT_EQ(Control<QListWidget>(*dialog, "1004").count(), 1);

  Click(*dialog, "2");
  EXPECT_EQ(dialog->result(), QDialog::Rejected);
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(dialog->Confirmed().StartWithSystem, v.StartWithSystem);
  EXPECT_EQ(dialog->Confirmed().Run, v.Run);
  EXPECT_EQ(dialog->Confirmed().PeriodInMin, v.PeriodInMin);
  EXPECT_EQ(dialog->Confirmed().ProxyUse, v.ProxyUse);
  EXPECT_EQ(dialog->Confirmed().ProxyIP, v.ProxyIP);
  EXPECT_EQ(dialog->Confirmed().ProxyPort, v.ProxyPort);
  EXPECT_EQ(dialog->Confirmed().Cities, v.Cities);
  EXPECT_EQ(dialog->Confirmed().Request, v.Request);
  EXPECT_EQ(dialog->Confirmed().Folder, v.Folder) << "the folder chosen through \"...\"";
  EXPECT_TRUE(dialog->Confirmed() == test::AsSettings(v)) << "a field the lines above miss";
}

// The key goes to the dialog itself and not to the OK button. Run is flipped first, so the result
// also shows that the edit was taken over and the dialog was not merely closed.
TEST(DialogsSettings, EnterConfirmsLikeOk) {
  auto dialog = test::ShowSettings({.Run = false});
  Click(*dialog, "1010");
  QTest::keyClick(dialog.get(), Qt::Key_Return);
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
  EXPECT_TRUE(dialog->Confirmed().Run);
}

TEST(DialogsSettings, RunsModallyUntilOk) {
  auto dialog = test::ShowSettings({.PeriodInMin = 30});
  // ShowSettings has already shown the dialog, and a change of modality takes effect only when a
  // hidden window is shown again, which exec() does.
  dialog->hide();
  // Has to exist before exec(), which blocks until the dialog ends: only this lambda can press OK,
  // and without it the test would hang.
  test::ModalDriver driver(QStringLiteral("314"), [](QDialog& open) {
    Control<QAbstractButton>(open, "1010").click();
    Control<QAbstractButton>(open, "1").click();
  });
  EXPECT_EQ(dialog->exec(), QDialog::Accepted);
  EXPECT_TRUE(driver.Ran());
  EXPECT_TRUE(dialog->Confirmed().Run);
  EXPECT_EQ(dialog->Confirmed().PeriodInMin, 30);
}

}  // namespace
}  // namespace korvalen
