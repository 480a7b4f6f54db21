// Keys pressed on the real main window and items chosen in the real popups
// reach their actions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/gtk/kit_gtk.h"
#include "menufix.h"
#include "sview/gtk/sview_gtk.h"

namespace {

class MenusOnScreen : public MenusTest {
 protected:
  void SetUp() override {
    KIT_GTK_INSTALL();
    SV_GTK_INSTALL();
    MenusTest::SetUp();
    KIT_SCRIPT_DELAY(30);
    KIT_GTK_PUMP(300);
  }
  // A key pressed on the main window through GTK: the id of the menu event
  // it raised (0 when none) and the boxes its action opened.
  int64_t Key(int mask, int key, std::vector<TKITASK>* asked = nullptr) {
    KIT_ASKED_CLEAR();
    KIT_GTK_SEND_KEY(HMAIN, mask, key);
    KIT_GTK_PUMP(50);
    int64_t id = 0;
    while (int code = WINDOWEVENT()) {
      if (code == KEV_MENU && id == 0) {
        id = EVENTNUMBER();
        EXPECT_EQ(EVENTHWND(), HMAIN);
      }
      EVENT_HANDLE(code);
    }
    if (asked) *asked = KIT_ASKED();
    return id;
  }
};

TEST_F(MenusOnScreen, KeysOnTheMainWindow) {
  std::vector<TKITASK> a;
  KIT_SCRIPT_MESSBOX(1);
  EXPECT_EQ(Key(0, KKEY_F1, &a), 1253);
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0].title, "Help file");
  // Nothing loaded: the run keys are not bound.
  EXPECT_EQ(Key(0, KKEY_F10, &a), 0);
  EXPECT_EQ(Key(0, KKEY_F2, &a), 0);
  EXPECT_TRUE(a.empty());

  // Loaded and running to the cursor: kill asks, step does nothing.
  PRUN = 1;
  SHORTCUT_ENABLE();
  RUNTYPE = RTSTEP;
  BUT_ENABLE();
  RUNTYPE = RTRUN;
  BRKOL[0].type = BPCURSOR;
  BUT_ENABLE();
  KIT_SCRIPT_MESSBOX(7);
  EXPECT_EQ(Key(0, KKEY_F10, &a), 607);
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0].title, "Kill current running Program ?");
  EXPECT_EQ(Key(0, KKEY_F2, &a), 600);
  EXPECT_TRUE(a.empty());
  // Shift+N is the counter reset, not plain N; its feature is later work.
  KIT_SCRIPT_MESSBOX(1);
  EXPECT_EQ(Key(KMOD_SHIFT, 'n', &a), 1005);
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0].text, "sorry option=1005");
  EXPECT_EQ(Key(0, 'n', &a), 0);

  // The end: only Ctrl+F and F1 are left.
  PRUN = 0;
  RUNTYPE = RTEND;
  SHORTCUT_ENABLE();
  BUT_ENABLE();
  EXPECT_EQ(GETSTATUSBARFIELD(332, 0), "Terminated");
  EXPECT_EQ(Key(0, KKEY_F10, &a), 0);
  EXPECT_EQ(Key(KMOD_CTRL, 'p', &a), 0);
  EXPECT_EQ(Key(KMOD_CTRL, 'f', &a), 1011);
  KIT_SCRIPT_MESSBOX(1);
  EXPECT_EQ(Key(0, KKEY_F1, &a), 1253);
}

TEST_F(MenusOnScreen, ItemsChosenInThePopups) {
  FASTTIMER = 0.25;
  KIT_ASKED_CLEAR();
  KIT_SCRIPT_MESSBOX(1);
  KIT_GTK_ACTIVATE_MENU(HMENUTOOLS, 1261);
  KIT_GTK_PUMP(50);
  ASSERT_EQ(WINDOWEVENT(), KEV_MENU);
  EXPECT_EQ(EVENTNUMBER(), 1261);
  EVENT_HANDLE(KEV_MENU);
  ASSERT_EQ(KIT_ASKED().size(), 1u);
  EXPECT_EQ(KIT_ASKED()[0].text, "Elapsed Time : 0.25");
  // An item of a submenu.
  int64_t item = ADDTREEVIEWITEM(507, "main", 0, 0, -1, 0);
  ADDTREEVIEWITEM(507, "a <long>=1", 0, 0, -1, item);
  PRUN = 1;
  MENU_ENABLE();
  KIT_GTK_ACTIVATE_MENU(HMENUVAR, 1073);
  KIT_GTK_PUMP(50);
  MENUS_DRAIN();
  EXPECT_EQ(ISTREEVIEWITEMEXPANDED(507, item), 1);
}

}  // namespace
