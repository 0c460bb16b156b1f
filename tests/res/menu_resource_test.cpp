#include <gtest/gtest.h>

#include "qt_printers.h"
#include "res/menu_resource.h"

namespace korvalen {
namespace {

// What menu 128 holds is checked where it is shown, in the tray's menu tests.
TEST(MenuResource, OtherNumbersHaveNoMenu) {
  for (uint32_t id : {0u, 127u, 129u, 310u, 32771u}) EXPECT_EQ(FindMenu(id), nullptr) << id;
}

}  // namespace
}  // namespace korvalen
