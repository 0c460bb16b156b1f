/*
 * Drives the real Qt area, alone and under a tray, on a platform without a tray host, so each
 * request must come back refused. The mapping from Qt's activation reasons to mouse codes is
 * static and is checked without an area.
 */
#include <gtest/gtest.h>

#include <QSystemTrayIcon>

#include "fake_owner.h"
#include "tray/qt_notification_area.h"
#include "tray/system_tray.h"

namespace korvalen {
namespace {

// Without a tray host (the offscreen platform has none) the area refuses everything.
TEST(QtNotificationArea, RefusesWhileNoTrayHostExists) {
  // With a host present the refusals below would prove nothing.
  ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
  QtNotificationArea area;
  TrayIconRecord record;
  record.IconId = 128;
  record.Flags = 7;
  record.CallbackMessage = TrayCallbackMessage;
  record.PictureId = 312;
  record.Tip = QStringLiteral("Korvalen");
  EXPECT_FALSE(area.Add(record));
  EXPECT_FALSE(area.Modify(record));
  EXPECT_FALSE(area.Delete(record));
  EXPECT_FALSE(area.ShowMessage(record, QStringLiteral("Korvalen"), QStringLiteral("Данные в эфире снова свежие")));
}

TEST(QtNotificationArea, TrayOverItStaysUnaddedAndSendsNothing) {
  test::FakeOwner owner;
  owner.ShowState(0);
  CSystemTray tray(std::make_unique<QtNotificationArea>(), owner);
  EXPECT_FALSE(tray.AddToTray());
  EXPECT_FALSE(tray.AddToTray());
  EXPECT_FALSE(tray.Added);
  EXPECT_FALSE(tray.ShowStatePicture(1));
  EXPECT_FALSE(tray.ShowMessage(QStringLiteral("Korvalen"), QStringLiteral("Данные в эфире снова свежие")));
  tray.RemoveFromTray();
  // Removed stays false because there was no added icon to take down.
  EXPECT_FALSE(tray.Removed);
  EXPECT_TRUE(owner.commands.empty());
}

TEST(QtNotificationArea, ActivationsMapToTheTraysMouseCodes) {
  struct Case {
    QSystemTrayIcon::ActivationReason reason;
    uint32_t code;
  };
  // Unknown has no mouse event of its own and gives 0 rather than one of the other codes.
  const Case cases[] = {
      {QSystemTrayIcon::Context, 0x0205}, {QSystemTrayIcon::DoubleClick, 0x0203},
      {QSystemTrayIcon::Trigger, 0x0201}, {QSystemTrayIcon::MiddleClick, 0x0208},
      {QSystemTrayIcon::Unknown, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(QtNotificationArea::MouseCodeOf(c.reason), c.code) << c.reason;
}

}  // namespace
}  // namespace korvalen
