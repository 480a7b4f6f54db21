// The kit with its GTK 2 back end, under a display: real input gives the
// events of the table, boxes run modally with timers, menus, shortcuts,
// clipboard, images, trees and list views on screen.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>

#include "kit/gtk/kit_gtk.h"
#include "kit/kit.h"
#include "kit_bmp.h"

namespace {

// Installs the GTK back end once for the whole suite and calls KIT_RESET before and after each
// test, because the same gadget ids (501, 506, 507, 511) are made again in one test after another.
// A test builds windows and gadgets through the kit, pumps GTK so that they reach the screen,
// feeds input or changes a widget, then takes kit events one by one with Next. What the kit
// reports is then held against what the GTK widgets themselves hold.
class KitGtk : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { KIT_GTK_INSTALL(); }
  void SetUp() override {
    KIT_RESET();
    // The starting delay for scripted boxes. Tests that count timer ticks inside a box set a
    // longer one of their own, 300 or 200.
    KIT_SCRIPT_DELAY(150);
  }
  void TearDown() override {
    KIT_RESET();
    // Gives GTK a turn after the reset, so that work still queued for this test's widgets is done
    // before the next test starts.
    KIT_GTK_PUMP(10);
  }
};

// One event as the tests compare it. A code of 0 means that no event came in time, which is how
// the tests check that an action raised nothing.
struct Ev {
  int code = 0;
  int64_t hwnd = 0, id = 0;
};

// The next event, letting GTK run for at most ms milliseconds.
Ev Next(int ms = 1000) {
  // The time is counted in pumps of 10, not read from a clock: Next(100) pumps at most ten times.
  // An event already queued ends the loop before the first pump, so leftovers of an earlier step
  // are returned first.
  for (int t = 0; t < ms && KIT_PENDING_EVENTS() == 0; t += 10) KIT_GTK_PUMP(10);
  Ev e;
  // WINDOWEVENT takes the event and has to come first; the other two calls describe the event just
  // taken. Tests go on to read EVENTLISTVIEWROW, EVENTMODIFIERS and the like for that same event,
  // before the following Next.
  e.code = WINDOWEVENT();
  e.hwnd = EVENTHWND();
  e.id = EVENTNUMBER();
  return e;
}

// Gives GTK time to map, lay out and draw. It takes no events, so whatever is raised meanwhile
// still waits for Next.
void Settle() { KIT_GTK_PUMP(150); }

// Finds the widget that does the work when the gadget's own widget is only a scrolled window or an
// event box around it. It unwraps one level, and a widget of another kind comes back as it is.
GtkWidget* Inner(int64_t id) {
  GtkWidget* w = GTK_WIDGET(KIT_GTK_WIDGET(id));
  if (GTK_IS_SCROLLED_WINDOW(w)) return gtk_bin_get_child(GTK_BIN(w));
  if (GTK_IS_EVENT_BOX(w)) return gtk_bin_get_child(GTK_BIN(w));
  return w;
}

// ---------------------------------------------------------------------------

TEST_F(KitGtk, ScriptedModalBoxesRunTheirLoopWithTimersFiring) {
  int64_t w = OPENWINDOW("main", 10, 10, 400, 300);
  int ticks = 0;
  std::string shown;   // the modal dialog on screen, seen from the timer
  // Runs while MESSBOX and the other boxes block the test body, so it is the only place that can
  // look at the dialog. With a period of 10 and a delay of 300 about 30 ticks fit in; asking for
  // just 5 leaves room for a slow machine.
  SETTIMER(w, 1401, 10, [&] {
    ticks++;
    // The list belongs to the caller but the windows in it do not, so g_list_free releases the
    // list alone.
    GList* tops = gtk_window_list_toplevels();
    for (GList* l = tops; l; l = l->next) {
      GtkWindow* t = GTK_WINDOW(l->data);
      // The main window is a toplevel too. Only a visible, modal dialog counts, so the title
      // recorded is that of the box on screen.
      if (GTK_IS_DIALOG(t) && gtk_widget_get_visible(GTK_WIDGET(t)) && gtk_window_get_modal(t))
        shown = gtk_window_get_title(t);
    }
    g_list_free(tops);
  });
  KIT_SCRIPT_DELAY(300);
  // The answer is scripted before the box opens, since the call does not return until the box has
  // been answered.
  KIT_SCRIPT_MESSBOX(6);
  EXPECT_EQ(MESSBOX("Kill", "Kill the program?\rSure", 4), 6);
  EXPECT_GE(ticks, 5);
  EXPECT_EQ(shown, "Kill");
  ticks = 0;
  KIT_SCRIPT_INPUTBOX("123");
  EXPECT_EQ(INPUTBOX("Goto line", "Line number", "1"), "123");
  EXPECT_GE(ticks, 5);
  ticks = 0;
  KIT_SCRIPT_FILE("/bin/true");
  EXPECT_EQ(OPENFILEREQUESTEREXE("Select exe file", "/tmp/", "EXE files", 0), "/bin/true");
  EXPECT_GE(ticks, 5);
  // With false the box ends without acceptance: neither the scripted "x" nor the default "d" comes
  // back, but an empty string.
  KIT_SCRIPT_INPUTBOX("x", false);
  EXPECT_EQ(INPUTBOX("t", "p", "d"), "");
  KIT_SCRIPT_MESSBOX(7);
  EXPECT_EQ(MESSBOX("t", "x", 4), 7);
  KIT_SCRIPT_MESSBOX(1);
  EXPECT_EQ(MESSBOX("t", "x", 0), 1);
  // Two message boxes come after the second input box, and one box of each kind before it: 3 + 1 +
  // 2 = 6 boxes asked.
  EXPECT_EQ(KIT_ASKED().size(), 6u);
}

// The timer's callback opens a box and so stays on the stack while the box's loop runs. depth
// counts how many calls of it are active at once; a maximum of 1 shows that its own timer was held
// back during that loop.
TEST_F(KitGtk, ATimerIsNotReenteredInsideTheBoxItsCallbackOpened) {
  int64_t w = OPENWINDOW("main", 10, 10, 400, 300);
  int depth = 0, maxdepth = 0, entries = 0, other = 0, otherinside = 0;
  bool done = false;
  SETTIMER(w, 1401, 5, [&] {
    entries++;
    depth++;
    maxdepth = std::max(maxdepth, depth);
    if (!done) {
      // Set before the box opens, so that only the first call opens one and later calls just count
      // themselves.
      done = true;
      KIT_SCRIPT_DELAY(200);
      KIT_SCRIPT_MESSBOX(1);
      // The difference taken around MESSBOX counts only the ticks of timer 7 that fell inside the
      // box, not those before it.
      int before = other;
      MESSBOX("Debuggee", "stopped", 0);
      otherinside = other - before;
    }
    depth--;
  });
  SETTIMER(w, 7, 5, [&] { other++; });
  // Waits for the callback to have opened its box and returned, giving up after 100 pumps. The
  // further pump of 50 leaves a timer with period 5 time to fire again, which the check for two
  // entries needs.
  for (int i = 0; i < 100 && (!done || depth != 0); i++) KIT_GTK_PUMP(10);
  KIT_GTK_PUMP(50);
  EXPECT_TRUE(done);
  EXPECT_EQ(maxdepth, 1);
  EXPECT_GE(otherinside, 5);   // the other timer kept running in the box
  EXPECT_GE(entries, 2);       // and this one runs again afterwards
}

TEST_F(KitGtk, ShortcutsComeBeforeTheFocusedWidgetAndPopupItemsRaiseMenuEvents) {
  int64_t w = OPENWINDOW("main", 10, 10, 600, 400);
  // A widget of another layer, focused, with a selection it could copy.
  GtkWidget* view = gtk_text_view_new();
  // Takes a reference of the test's own, so the view stays valid whatever happens to the gadget
  // that hosts it. The unref at the end of the test pairs with it.
  g_object_ref_sink(view);
  gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(view)), "selected text", -1);
  HOSTGADGET(502, 0, 93, 550, 300, view);
  Settle();
  SETFOCUS(502);
  GtkTextBuffer* buf = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
  GtkTextIter a, b;
  gtk_text_buffer_get_bounds(buf, &a, &b);
  gtk_text_buffer_select_range(buf, &a, &b);
  // A marker: had Ctrl+C reached the focused text view, its copy would have replaced this with
  // "selected text".
  SETCLIPBOARDTEXT("before");
  ADDKEYBOARDSHORTCUT(w, KMOD_CTRL, 'c', 1002);
  ADDKEYBOARDSHORTCUT(w, 0, KKEY_F2, 600);
  ADDKEYBOARDSHORTCUT(w, KMOD_SHIFT, 'n', 1005);
  Settle();
  struct Case {
    int mask, key;
    int64_t id;
  };
  for (Case c : {Case{KMOD_CTRL, 'c', 1002}, Case{0, KKEY_F2, 600}, Case{KMOD_SHIFT, 'n', 1005}}) {
    KIT_GTK_SEND_KEY(w, c.mask, c.key);
    Ev e = Next();
    EXPECT_EQ(e.code, KEV_MENU) << c.key;
    EXPECT_EQ(e.id, c.id) << c.key;
    EXPECT_EQ(e.hwnd, w);
  }
  EXPECT_EQ(GETCLIPBOARDTEXT(), "before");   // the view did not copy
  REMOVEKEYBOARDSHORTCUT(w, 1002);
  // The same key that raised a menu event above must raise none once shortcut 1002 is removed.
  KIT_GTK_SEND_KEY(w, KMOD_CTRL, 'c');
  EXPECT_EQ(Next(200).code, 0);

  int64_t menu = CREATEPOPMENU();
  MENUITEM(menu, 1001, "Set/Clear [Ctrl + P]ermanent Breakpoint");
  int64_t sub = OPENSUBMENU(menu, "Manage breakpoints");
  MENUITEM(sub, 1008, "Manage [Ctrl + B]reakpoints");
  MENUBAR(menu);
  MENUITEM(menu, 1009, "Show var\tCtrl+Left click");
  // State 1 greys the item and 0 enables it again. The item is activated in both states, so the
  // silence in the first case comes from the state and not from a wrong id.
  SETSTATEMENU(menu, 1009, 1);
  DISPLAYPOPUPMENU(menu, 100, 100);
  Settle();
  KIT_GTK_ACTIVATE_MENU(menu, 1001);
  Ev e = Next();
  EXPECT_EQ(e.code, KEV_MENU);
  EXPECT_EQ(e.id, 1001);
  KIT_GTK_ACTIVATE_MENU(menu, 1009);   // greyed: nothing
  EXPECT_EQ(Next(200).code, 0);
  SETSTATEMENU(menu, 1009, 0);
  DISPLAYPOPUPMENU(menu, 100, 100);
  Settle();
  KIT_GTK_ACTIVATE_MENU(menu, 1009);
  EXPECT_EQ(Next().id, 1009);
  // The item is activated through the submenu's handle, yet the event carries only the item's id,
  // just as for items of the top menu.
  KIT_GTK_ACTIVATE_MENU(sub, 1008);
  EXPECT_EQ(Next().id, 1008);
  g_object_unref(view);
}

TEST_F(KitGtk, ClosingADialogHidesItAndShowingItAgainKeepsItsContents) {
  OPENWINDOW("main", 10, 10, 600, 400);
  // KW_HIDDEN keeps the dialog off the screen until HIDEWINDOW with 0 shows it, which the next
  // checks rely on.
  int64_t d = OPENWINDOW("Find text", 10, 10, 450, 145, KW_HIDDEN | KW_FIXED | KW_CENTER);
  STRINGGADGET(1507, 15, 10, 350, 30, "");
  BUTTONGADGET(1509, 130, 70, 100, 30, "Next");
  GtkWidget* top = GTK_WIDGET(KIT_GTK_WINDOW(d));
  Settle();
  EXPECT_FALSE(gtk_widget_get_visible(top));
  HIDEWINDOW(d, 0);
  Settle();
  EXPECT_TRUE(gtk_widget_get_visible(top));
  // The fixed size: minimum and maximum are the given size.
  int cw = 0, ch = 0;
  gtk_window_get_size(GTK_WINDOW(top), &cw, &ch);
  EXPECT_EQ(cw, 450);
  EXPECT_EQ(ch, 145);
  // The keys are sent to the window, not to the entry, so the entry needs the focus first. Each
  // key then gives its own gadget event, which is why two are taken before the text is read.
  SETFOCUS(1507);
  Settle();
  KIT_GTK_SEND_KEY(d, 0, 'a');
  KIT_GTK_SEND_KEY(d, 0, 'b');
  Ev e = Next();
  EXPECT_EQ(e.code, KEV_GADGET);
  EXPECT_EQ(e.id, 1507);
  EXPECT_EQ(Next().id, 1507);
  EXPECT_EQ(GETGADGETTEXT(1507), "ab");

  // A close request only queues KEV_CLOSE; the dialog stays visible until the program itself calls
  // HIDEWINDOW.
  KIT_GTK_CLOSE_REQUEST(d);
  e = Next();
  EXPECT_EQ(e.code, KEV_CLOSE);
  EXPECT_EQ(e.hwnd, d);
  EXPECT_TRUE(gtk_widget_get_visible(top));   // nothing is destroyed
  HIDEWINDOW(d, 1);
  Settle();
  EXPECT_FALSE(gtk_widget_get_visible(top));
  HIDEWINDOW(d, 0);
  Settle();
  // The same GtkWidget has to come back. A window built anew could look alike but would have lost
  // the text typed into it.
  EXPECT_EQ(GTK_WIDGET(KIT_GTK_WINDOW(d)), top);
  EXPECT_TRUE(gtk_widget_get_visible(top));
  EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(KIT_GTK_WIDGET(1507))), "ab");
  EXPECT_EQ(GETGADGETTEXT(1507), "ab");
}

TEST_F(KitGtk, ClipboardRoundTrip) {
  OPENWINDOW("main", 10, 10, 200, 100);
  SETCLIPBOARDTEXT("4198400  01 02\r\nline two");
  EXPECT_EQ(GETCLIPBOARDTEXT(), "4198400  01 02\r\nline two");
  // Reads the clipboard through GTK directly, as another program's paste would, to show that the
  // text really left the kit with its \r\n unchanged. The returned string is a copy to be freed
  // here.
  gchar* t = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(t, "4198400  01 02\r\nline two");
  g_free(t);
}

// The colour of a pixel of a window's picture.
uint32_t Pixel(const std::string& png, int x, int y) {
  GdkPixbuf* pb = gdk_pixbuf_new_from_file(png.c_str(), nullptr);
  // The value has bits above the 24 of a colour, so a picture that fails to load can never match
  // an expected pixel.
  if (!pb) return 0xFFFFFFFF;
  int n = gdk_pixbuf_get_n_channels(pb);
  // Rows may be padded and pixels may have three or four channels, so the offset uses the stride
  // and channel count of the loaded picture instead of width * 3.
  const guchar* p = gdk_pixbuf_get_pixels(pb) + y * gdk_pixbuf_get_rowstride(pb) + x * n;
  uint32_t rgb = (p[0] << 16) | (p[1] << 8) | p[2];
  g_object_unref(pb);
  return rgb;
}

TEST_F(KitGtk, BmpImageIsDecodedIntoAnImageButtonOnScreen) {
  int64_t w = OPENWINDOW("main", 10, 10, 200, 100);
  auto red = KIT_TEST_BMP(23, 19, 0xFF0000);
  auto blue = KIT_TEST_BMP(23, 19, 0x0000FF);
  STOREIMAGE(red.data(), static_cast<int64_t>(red.size()));
  STOREIMAGE(blue.data(), static_cast<int64_t>(blue.size()));
  // The picture is looked up by the address of its bytes alone, which works because STOREIMAGE was
  // given that address and its size beforehand.
  BUTTONIMAGEGADGET(617, 8, 0, 35, 30, CATCH_IMAGE(red.data()));
  Settle();
  GtkWidget* image = gtk_bin_get_child(GTK_BIN(KIT_GTK_WIDGET(617)));
  ASSERT_TRUE(GTK_IS_IMAGE(image));
  GdkPixbuf* pb = gtk_image_get_pixbuf(GTK_IMAGE(image));
  ASSERT_NE(pb, nullptr);
  EXPECT_EQ(gdk_pixbuf_get_width(pb), 23);
  EXPECT_EQ(gdk_pixbuf_get_height(pb), 19);
  std::string png = testing::TempDir() + "kit_image.png";
  ASSERT_EQ(KIT_GTK_SCREENSHOT(w, png), 1);
  // The button covers x 8 to 43 and y 0 to 30, so (25, 15) is its middle. A centred 23 x 19
  // picture covers that point with several pixels to spare on each side.
  EXPECT_EQ(Pixel(png, 8 + 17, 15), 0xFF0000u);
  SETIMAGEGADGET(617, CATCH_IMAGE(blue.data()));
  // There is no Settle after SETIMAGEGADGET: the screenshot itself has to show the new picture.
  ASSERT_EQ(KIT_GTK_SCREENSHOT(w, png), 1);
  EXPECT_EQ(Pixel(png, 8 + 17, 15), 0x0000FFu);
  GdkPixbuf* shot = gdk_pixbuf_new_from_file(png.c_str(), nullptr);
  ASSERT_NE(shot, nullptr);
  // The screenshot has exactly the size given to OPENWINDOW, so gadget coordinates can be used as
  // pixel coordinates without an offset for a frame.
  EXPECT_EQ(gdk_pixbuf_get_width(shot), 200);
  EXPECT_EQ(gdk_pixbuf_get_height(shot), 100);
  g_object_unref(shot);
  unlink(png.c_str());
}

TEST_F(KitGtk, RealClicksOnGadgetsGiveGadgetEvents) {
  int64_t w = OPENWINDOW("settings", 10, 10, 550, 550);
  BUTTONGADGET(860, 10, 10, 80, 30, "Close");
  CHECKBOXGADGET(890, 10, 50, 150, 30, "Auto update");
  OPTIONGADGET(911, 10, 90, 80, 30, "Off");
  OPTIONGADGET(912, 100, 90, 80, 30, "On");
  TEXTCLICKGADGET(840, 10, 130, 300, 30, "Test lenght of line");
  auto bmp = KIT_TEST_BMP(23, 19, 0x00FF00);
  IMAGEGADGET(850, 10, 170, 23, 19, CATCH_IMAGE(bmp.data(), static_cast<int64_t>(bmp.size())));
  Settle();
  for (int64_t id : {860, 890, 912, 840, 850}) {
    // 912 shares its group with 911, and in GTK choosing one radio button also changes the state
    // of the other. The check for a second event catches a report for that side effect as well as
    // a doubled click.
    KIT_GTK_CLICK(id);
    Ev e = Next();
    EXPECT_EQ(e.code, KEV_GADGET) << id;
    EXPECT_EQ(e.id, id);
    EXPECT_EQ(e.hwnd, w);
    EXPECT_EQ(Next(100).code, 0) << "one event per click of " << id;
  }
  EXPECT_EQ(GETGADGETSTATE(890), 1);   // read after the toggle
  EXPECT_EQ(GETGADGETSTATE(912), 1);
  EXPECT_EQ(GETGADGETSTATE(911), 0);
  EXPECT_TRUE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(KIT_GTK_WIDGET(912))));
  // Programmatic sets show on screen and raise nothing.
  SETGADGETSTATE(911, 1);
  SETGADGETSTATE(890, 0);
  Settle();
  EXPECT_EQ(Next(100).code, 0);
  EXPECT_TRUE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(KIT_GTK_WIDGET(911))));
  EXPECT_FALSE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(KIT_GTK_WIDGET(890))));
  // A disabled button takes no click.
  DISABLEGADGET(860, 1);
  Settle();
  KIT_GTK_CLICK(860);
  EXPECT_EQ(Next(100).code, 0);
}

TEST_F(KitGtk, TreePressesSelectFirstAndListPressesCarryTheCell) {
  int64_t w = OPENWINDOW("cond", 10, 10, 700, 650);
  TREEVIEWGADGET(869, 0, 0, 300, 600);
  LISTVIEWGADGET(886, 310, 0, 380, 300);
  int64_t a = ADDTREEVIEWITEM(869, "first", 0, 0, -1, 0);
  int64_t b = ADDTREEVIEWITEM(869, "second", 0, 0, -1, 0);
  ADDLISTVIEWCOLUMN(886, 0, "Index(es)", 60);
  ADDLISTVIEWCOLUMN(886, 1, "value", 200);
  for (int i = 0; i < 3; i++) {
    ADDLISTVIEWITEM(886, -1, std::to_string(i));
    SETLISTVIEWITEMTEXT(886, i, 1, "v" + std::to_string(i));
  }
  Settle();
  int x, y, rw, rh;
  // Row positions depend on font and theme, so the click point is taken from the laid-out row: a
  // little inside its left edge and at half its height.
  ASSERT_EQ(KIT_GTK_TREE_ROW_AREA(869, b, &x, &y, &rw, &rh), 1);
  KIT_GTK_CLICK_AT(869, x + 10, y + rh / 2, 1);
  Ev e = Next();
  // A left click on a row gives two events in a fixed order, KEV_LEFTDOWN and then KEV_GADGET. The
  // right click further down gives KEV_RIGHTUP alone.
  EXPECT_EQ(e.code, KEV_LEFTDOWN);
  EXPECT_EQ(e.hwnd, w);
  EXPECT_EQ(GETITEMTREEVIEW(869), b);   // selected before the press is read
  // A press on a tree leaves the list view number at 0, so a handler can tell from these two
  // numbers which kind of view was pressed.
  EXPECT_EQ(EVENTNUMBERLISTVIEW(), 0);
  EXPECT_EQ(EVENTNUMBERTREEVIEW(), 869);
  e = Next();
  EXPECT_EQ(e.code, KEV_GADGET);
  EXPECT_EQ(e.id, 869);
  EXPECT_EQ(Next(100).code, 0);
  ASSERT_EQ(KIT_GTK_TREE_ROW_AREA(869, a, &x, &y, &rw, &rh), 1);
  KIT_GTK_CLICK_AT(869, x + 10, y + rh / 2, 3);
  e = Next();
  EXPECT_EQ(e.code, KEV_RIGHTUP);
  EXPECT_EQ(e.id, 869);
  EXPECT_EQ(GETITEMTREEVIEW(869), a);
  EXPECT_EQ(Next(100).code, 0);
  // The GTK selection follows.
  GtkTreeModel* m = nullptr;
  GtkTreeIter it;
  ASSERT_TRUE(gtk_tree_selection_get_selected(gtk_tree_view_get_selection(GTK_TREE_VIEW(Inner(869))), &m, &it));
  gchar* text = nullptr;
  gtk_tree_model_get(m, &it, 0, &text, -1);
  EXPECT_STREQ(text, "first");
  g_free(text);

  ASSERT_EQ(KIT_GTK_LIST_CELL_AREA(886, 1, 1, &x, &y, &rw, &rh), 1);
  // Row 1, column 1 is clicked with Ctrl held, and the event has to carry all three: row 1, column
  // 1 and modifier value 2. The Shift click below gives 4.
  KIT_GTK_CLICK_AT(886, x + 5, y + rh / 2, 1, KMOD_CTRL);
  e = Next();
  EXPECT_EQ(e.code, KEV_LEFTDOWN);
  EXPECT_EQ(EVENTNUMBERLISTVIEW(), 886);
  EXPECT_EQ(EVENTLISTVIEWROW(), 1);
  EXPECT_EQ(EVENTLISTVIEWCOLUMN(), 1);
  EXPECT_EQ(EVENTMODIFIERS(), 2);
  e = Next();
  EXPECT_EQ(e.code, KEV_GADGET);
  EXPECT_EQ(e.id, 886);
  ASSERT_EQ(KIT_GTK_LIST_CELL_AREA(886, 2, 0, &x, &y, &rw, &rh), 1);
  KIT_GTK_CLICK_AT(886, x + 5, y + rh / 2, 3, KMOD_SHIFT);
  e = Next();
  EXPECT_EQ(e.code, KEV_RIGHTUP);
  EXPECT_EQ(e.id, 886);
  EXPECT_EQ(EVENTLISTVIEWROW(), 2);
  EXPECT_EQ(EVENTLISTVIEWCOLUMN(), 0);
  EXPECT_EQ(EVENTMODIFIERS(), 4);
}

TEST_F(KitGtk, WidgetChangesByTheUserGiveEventsAndUpdateTheModel) {
  int64_t w = OPENWINDOW("main", 10, 10, 1155, 600);
  COMBOBOXGADGET(501, 630, 0, 250, 30);
  ADDGADGETITEM(501, -1, "a.bas");
  ADDGADGETITEM(501, -1, "b.bas");
  // The limits are those of a signed 32-bit integer. The LL suffix keeps the literals and the
  // minus sign in 64-bit arithmetic.
  SPINGADGET(900, 648, 480, 80, 30, -2147483648LL, 2147483647LL, 100);
  LISTBOXGADGET(944, 130, 40, 90, 105);
  for (const char* s : {"1 byte", "2 bytes", "4 bytes", "8 bytes"}) ADDGADGETITEM(944, -1, s);
  PANELGADGET(506, 552, 30, 600, 535);
  // Gadgets made after a page is added land in that page, at coordinates counted from the page:
  // 507 goes to the first, 511 to the second.
  ADDPANELGADGETITEM(506, -1, "Proc/var");
  TREEVIEWGADGET(507, 0, 0, 600, 500);
  ADDPANELGADGETITEM(506, -1, "Memory");
  LISTVIEWGADGET(511, 0, 0, 600, 500);
  // Turns gadget creation back to the window, so that the status bar is not made inside the page
  // added last.
  USEGADGETLIST(w);
  STATUSBARGADGET(332, {200, 300, 400, 600, 800, 830, -1});
  Settle();
  // Building the window must raise nothing; otherwise a stray event would be taken for the first
  // change below.
  EXPECT_EQ(Next(100).code, 0);

  // Each widget as the user changes it (through its own signal path).
  gtk_combo_box_set_active(GTK_COMBO_BOX(KIT_GTK_WIDGET(501)), 1);
  Ev e = Next();
  EXPECT_EQ(e.code, KEV_GADGET);
  EXPECT_EQ(e.id, 501);
  EXPECT_EQ(GETGADGETSTATE(501), 1);
  gtk_spin_button_set_value(GTK_SPIN_BUTTON(KIT_GTK_WIDGET(900)), 250);
  EXPECT_EQ(Next().id, 900);
  EXPECT_EQ(GETGADGETSTATE(900), 250);
  // Index 2 is the third row, "4 bytes", and the gadget's state must report the same zero-based
  // index.
  GtkTreePath* p = gtk_tree_path_new_from_indices(2, -1);
  gtk_tree_selection_select_path(gtk_tree_view_get_selection(GTK_TREE_VIEW(Inner(944))), p);
  gtk_tree_path_free(p);
  EXPECT_EQ(Next().id, 944);
  EXPECT_EQ(GETGADGETSTATE(944), 2);
  gtk_notebook_set_current_page(GTK_NOTEBOOK(KIT_GTK_WIDGET(506)), 1);
  EXPECT_EQ(Next().id, 506);
  EXPECT_EQ(PANELGADGETGETCURSEL(506), 1);
  // The panel's gadgets sit in their pages.
  EXPECT_TRUE(gtk_widget_is_ancestor(GTK_WIDGET(KIT_GTK_WIDGET(511)), GTK_WIDGET(KIT_GTK_WIDGET(506))));
  // And programmatic sets raise nothing.
  PANELGADGETSETCURSEL(506, 0);
  SETGADGETSTATE(944, 0);
  SETITEMCOMBOBOX(501, 0);
  SETGADGETSTATE(900, 5);
  Settle();
  EXPECT_EQ(Next(100).code, 0);
  EXPECT_EQ(gtk_notebook_get_current_page(GTK_NOTEBOOK(KIT_GTK_WIDGET(506))), 0);

  // A resize by the user: event 5 and the new client size; the status bar
  // follows the bottom edge.
  gtk_window_resize(GTK_WINDOW(KIT_GTK_WINDOW(w)), 1200, 650);
  e = Next(2000);
  EXPECT_EQ(e.code, KEV_SIZE);
  EXPECT_EQ(e.hwnd, w);
  EXPECT_EQ(WINDOWCLIENTWIDTH(w), 1200);
  EXPECT_EQ(WINDOWCLIENTHEIGHT(w), 650);
  EXPECT_EQ(GADGETY(332) + GADGETHEIGHT(332), 650);
  // Shrinking below the gadgets' extent is possible too.
  gtk_window_resize(GTK_WINDOW(KIT_GTK_WINDOW(w)), 900, 400);
  e = Next(2000);
  EXPECT_EQ(e.code, KEV_SIZE);
  EXPECT_EQ(WINDOWCLIENTWIDTH(w), 900);
  EXPECT_EQ(WINDOWCLIENTHEIGHT(w), 400);
}

// The GTK store of a tree, as texts in pre-order.
void Walk(GtkTreeModel* m, GtkTreeIter* parent, std::vector<std::string>& out) {
  GtkTreeIter it;
  // A null parent asks for the top-level rows. A row without children makes the call fail, and
  // that ends the recursion.
  if (!gtk_tree_model_iter_children(m, &it, parent)) return;
  do {
    gchar* t = nullptr;
    gtk_tree_model_get(m, &it, 0, &t, -1);
    out.push_back(t);
    g_free(t);
    Walk(m, &it, out);
  } while (gtk_tree_model_iter_next(m, &it));
}

// Lists the kit's own model in the same order as Walk, parent before children, so the two results
// can be compared index by index. Item 0 stands for the root, and a returned 0 ends a row of
// siblings.
void ModelWalk(int64_t id, int64_t item, std::vector<std::string>& out) {
  for (int64_t c = GETCHILDITEMTREEVIEW(id, item); c != 0; c = GETNEXTITEMTREEVIEW(id, c)) {
    out.push_back(GETTEXTTREEVIEW(id, c));
    ModelWalk(id, c, out);
  }
}

TEST_F(KitGtk, TreeRowsFollowTheModelThroughDeletionsAndRewrites) {
  OPENWINDOW("main", 10, 10, 600, 500);
  TREEVIEWGADGET(507, 0, 0, 600, 500);
  std::vector<int64_t> procs;
  for (int p = 0; p < 5; p++) {
    // proc4 passes 0 where the others pass -1, and the "f" rows below alternate too, so both ways
    // of placing an item are used. The check compares the view with the model and assumes no
    // particular order.
    int64_t h = ADDTREEVIEWITEM(507, "proc" + std::to_string(p), 0, 0, p == 4 ? 0 : -1, 0);
    procs.push_back(h);
    for (int v = 0; v < 4; v++) {
      int64_t c = ADDTREEVIEWITEM(507, "v" + std::to_string(p) + std::to_string(v), 0, 0, -1, h);
      ADDTREEVIEWITEM(507, "f", 0, 0, v % 2 ? 0 : -1, c);
    }
  }
  EXPANDTREEVIEWITEMALL(507, 0);
  // The selection is put inside proc1 on purpose, so that the deletion below removes an expanded
  // branch holding the selected row.
  SETSELECTTREEVIEWITEM(507, GETCHILDITEMTREEVIEW(507, procs[1]));
  Settle();
  DELETETREEVIEWITEM(507, procs[1]);   // open, with the selection inside
  DELETETREEVIEWITEM(507, GETNEXTITEMTREEVIEW(507, GETCHILDITEMTREEVIEW(507, procs[2])));
  SETTEXTITEMTREEVIEW(507, procs[2], "proc2 <Integer>=7");
  SETTEXTITEMTREEVIEW(507, GETCHILDITEMTREEVIEW(507, procs[3]), "\xe9t\xe9");   // Latin-1 bytes
  int64_t late = ADDTREEVIEWITEM(507, "late", 0, 0, -1, procs[0]);
  // Expanded again because rows were added since the first time; the position check below needs
  // every row to be open.
  EXPANDTREEVIEWITEMALL(507, 0);
  SETSELECTTREEVIEWITEM(507, late);
  Settle();
  std::vector<std::string> shown, model;
  GtkTreeModel* m = gtk_tree_view_get_model(GTK_TREE_VIEW(Inner(507)));
  Walk(m, nullptr, shown);
  ModelWalk(507, 0, model);
  ASSERT_EQ(shown.size(), model.size());
  for (size_t i = 0; i < shown.size(); i++) {
    // GTK works in UTF-8, where the Latin-1 byte E9 becomes the two bytes C3 A9. The model keeps
    // the text as it was given, so this one row differs by design.
    if (model[i] == "\xe9t\xe9") EXPECT_EQ(shown[i], "\xc3\xa9t\xc3\xa9");
    else EXPECT_EQ(shown[i], model[i]) << i;
  }
  // The view placed every row where the model has it: all open, row n of
  // the pre-order lies n rows down.
  std::vector<int64_t> order;
  // A std::function, since the lambda has to call itself by name.
  std::function<void(int64_t)> pre = [&](int64_t item) {
    for (int64_t c = GETCHILDITEMTREEVIEW(507, item); c != 0; c = GETNEXTITEMTREEVIEW(507, c)) {
      order.push_back(c);
      pre(c);
    }
  };
  pre(0);
  int x, y0, y1, rw, rh, y;
  // 45 rows were built (5 + 20 + 20) before the deletions. The bound makes sure that the position
  // loop has real work and that order[1] exists.
  ASSERT_GT(order.size(), 10u);
  ASSERT_EQ(KIT_GTK_TREE_ROW_AREA(507, order[0], &x, &y0, &rw, &rh), 1);
  ASSERT_EQ(KIT_GTK_TREE_ROW_AREA(507, order[1], &x, &y1, &rw, &rh), 1);
  ASSERT_GT(y1, y0);
  for (size_t i = 0; i < order.size(); i++) {
    ASSERT_EQ(KIT_GTK_TREE_ROW_AREA(507, order[i], &x, &y, &rw, &rh), 1) << i;
    // All rows have the same height, so the distance between the first two is the step. With a
    // step of 20, row 3 would lie 60 below row 0; a missing, extra or closed row shifts those
    // after it.
    EXPECT_EQ(y, y0 + static_cast<int>(i) * (y1 - y0)) << i;
  }
  GtkTreeIter it;
  GtkTreeModel* sm = nullptr;
  ASSERT_TRUE(gtk_tree_selection_get_selected(gtk_tree_view_get_selection(GTK_TREE_VIEW(Inner(507))), &sm, &it));
  gchar* t = nullptr;
  gtk_tree_model_get(sm, &it, 0, &t, -1);
  EXPECT_STREQ(t, "late");
  g_free(t);
  COLLAPSETREEVIEWITEMALL(507, 0);
  DELETEALLTREEVIEWITEM(507);
  Settle();
  EXPECT_EQ(gtk_tree_model_iter_n_children(gtk_tree_view_get_model(GTK_TREE_VIEW(Inner(507))), nullptr), 0);
}

TEST_F(KitGtk, ListViewColumnSetChangesOnScreen) {
  OPENWINDOW("main", 10, 10, 700, 500);
  LISTVIEWGADGET(511, 0, 0, 600, 400);
  ADDLISTVIEWCOLUMN(511, 0, "Address / delta", 150);
  ADDLISTVIEWCOLUMN(511, 1, "Ascii value", 150);
  ADDLISTVIEWITEM(511, -1, "4198400");
  DELETELISTVIEWCOLUMN(511, 1);
  // The titles are byte offsets: j = 1 gives "00" and j = 2 gives "08". The row was added before
  // these columns, so it has to gain cells for them and keep its first text.
  for (int j = 1; j <= 2; j++) ADDLISTVIEWCOLUMN(511, j, "0" + std::to_string((j - 1) * 8), 120);
  ADDLISTVIEWCOLUMN(511, 3, "Ascii", 150);
  SETLISTVIEWITEMTEXT(511, 0, 2, "1122");
  Settle();
  GtkTreeView* tv = GTK_TREE_VIEW(Inner(511));
  EXPECT_TRUE(gtk_tree_view_get_headers_visible(tv));
  EXPECT_EQ(gtk_tree_view_get_grid_lines(tv), GTK_TREE_VIEW_GRID_LINES_BOTH);
  // Column 3 exists and column 4 does not, which means exactly four columns: the deleted one is
  // gone and three were added.
  ASSERT_NE(gtk_tree_view_get_column(tv, 3), nullptr);
  EXPECT_EQ(gtk_tree_view_get_column(tv, 4), nullptr);
  EXPECT_STREQ(gtk_tree_view_column_get_title(gtk_tree_view_get_column(tv, 2)), "08");
  EXPECT_EQ(gtk_tree_view_column_get_fixed_width(gtk_tree_view_get_column(tv, 1)), 120);
  GtkTreeModel* m = gtk_tree_view_get_model(tv);
  GtkTreeIter it;
  ASSERT_TRUE(gtk_tree_model_get_iter_first(m, &it));
  gchar* a = nullptr;
  gchar* c = nullptr;
  gtk_tree_model_get(m, &it, 0, &a, 2, &c, -1);
  EXPECT_STREQ(a, "4198400");
  EXPECT_STREQ(c, "1122");
  g_free(a);
  g_free(c);
}

TEST_F(KitGtk, HostedWidgetMovesHidesAndTakesTheFocus) {
  int64_t w = OPENWINDOW("main", 10, 10, 800, 600);
  GtkWidget* view = gtk_text_view_new();
  g_object_ref_sink(view);
  HOSTGADGET(502, 0, 93, 550, 400, view);
  STRINGGADGET(1507, 600, 10, 100, 30, "");
  Settle();
  EXPECT_EQ(gtk_widget_get_toplevel(view), GTK_WIDGET(KIT_GTK_WINDOW(w)));
  // KIT_KEEP leaves x and y alone, so only the height changes and y must still be 93. The
  // allocation is read after Settle because GTK lays widgets out in its main loop.
  RESIZEGADGET(502, KIT_KEEP, KIT_KEEP, 550, 300);
  Settle();
  EXPECT_EQ(view->allocation.height, 300);
  EXPECT_EQ(view->allocation.y, 93);
  SETFOCUS(502);
  Settle();
  EXPECT_TRUE(gtk_widget_has_focus(view));
  HIDEGADGET(502, 1);
  Settle();
  EXPECT_FALSE(gtk_widget_get_visible(view));
  // Freeing the gadget gives the widget back to its own layer, alive.
  FREEGADGET(502);
  EXPECT_EQ(gtk_widget_get_parent(view), nullptr);
  EXPECT_TRUE(GTK_IS_TEXT_VIEW(view));
  // Without a parent, the view is left to the test: destroy it first, then drop the reference
  // taken at the start.
  gtk_widget_destroy(view);
  g_object_unref(view);
}

// Start-up, resizing and closing leave nothing on standard error.
TEST_F(KitGtk, NoGtkWarningsAtStartResizeAndClose) {
  std::string errfile = testing::TempDir() + "kit_stderr.txt";
  fflush(stderr);
  // Descriptor 2 itself is redirected, not just the C++ stream, so messages that GTK and GLib
  // print are caught too. The duplicate is what restores it at the end.
  int saved = dup(2);
  FILE* f = fopen(errfile.c_str(), "w");
  ASSERT_NE(f, nullptr);
  dup2(fileno(f), 2);

  auto bmp = KIT_TEST_BMP(23, 19, 0x336699);
  STOREIMAGE(bmp.data(), static_cast<int64_t>(bmp.size()));
  int64_t img = CATCH_IMAGE(bmp.data());
  int64_t font = LOADFONT("Courier New", 10);
  int64_t w = OPENWINDOW("Quintrel V 3.00 BETA g (64bit) ", 10, 10, 1155, 600);
  for (int i = 0; i < 11; i++) {
    BUTTONIMAGEGADGET(600 + i, 8 + 36 * i, 0, 35, 30, img);
    GADGETTOOLTIP(600 + i, "Step/line by line [F2]");
    DISABLEGADGET(600 + i, 1);
  }
  BUTTONGADGET(623, 590, 0, 35, 30, "BP");
  COMBOBOXGADGET(501, 630, 0, 250, 30);
  TEXTCLICKGADGET(503, 2, 30, 550, 30, "Next exec line : ");
  GADGETTOOLTIP(503, "next executed line\rClick on me to reach the line");
  TEXTCLICKGADGET(500, 2, 61, 515, 30, "Source");
  SETGADGETFONT(500, LOADFONT("Courier New", 11));
  GtkWidget* view = gtk_text_view_new();
  g_object_ref_sink(view);
  HOSTGADGET(502, 0, 93, 550, WINDOWCLIENTHEIGHT(w) - 115, view);
  ADDKEYBOARDSHORTCUT(w, KMOD_CTRL, 'f', 1011);
  STATUSBARGADGET(332, {200, 300, 400, 600, 800, 830, -1});
  for (int i = 0; i < 7; i++) SETSTATUSBARFIELD(332, i, "Initialization");
  PANELGADGET(506, 552, 30, 600, WINDOWCLIENTHEIGHT(w) - 65);
  SETGADGETFONT(506, font);
  const char* pages[] = {"Proc/var", "Procs", "Threads", "Watched"};
  for (int i = 0; i < 4; i++) {
    ADDPANELGADGETITEM(506, -1, pages[i]);
    TREEVIEWGADGET(507 + i, 0, 0, 600, WINDOWCLIENTHEIGHT(w) - 100);
    int64_t p = ADDTREEVIEWITEM(507 + i, "main", 0, 0, -1, 0);
    ADDTREEVIEWITEM(507 + i, "var <Integer>=1", 0, 0, -1, p);
  }
  ADDPANELGADGETITEM(506, -1, "Memory");
  LISTVIEWGADGET(511, 0, 0, 600, WINDOWCLIENTHEIGHT(w) - 100);
  SETGADGETFONT(511, font);
  ADDLISTVIEWCOLUMN(511, 0, "Address / delta", 150);
  ADDLISTVIEWCOLUMN(511, 1, "Ascii value", 150);
  int64_t log = OPENWINDOW("Log file", 10, 10, 450, 550, KW_HIDDEN | KW_FIXED | KW_CENTER);
  EDITORGADGET(330, 10, 10, 400, 500, "Your log file if any");
  READONLYEDITOR(330, 1);
  int64_t dump = OPENWINDOW("Dump Settings", 10, 10, 500, 480, KW_HIDDEN | KW_FIXED | KW_CENTER);
  STRINGGADGET(941, 130, 5, 160, 30, "12345678901");
  LISTBOXGADGET(944, 130, 40, 90, 105);
  ADDGADGETITEM(944, -1, "1 byte");
  GROUPGADGET(956, 10, 260, 400, 115, " Use cell value for ");
  GROUPGADGET(961, 15, 313, 250, 55, "Use value as pointer");
  OPTIONGADGET(962, 20, 335, 80, 30, "No ptr");
  OPTIONGADGET(963, 100, 335, 50, 30, "x 1");
  SPINGADGET(881, 219, 40, 102, 25, -2147483648LL, 2147483647LL, 100);
  CHECKBOXGADGET(890, 651, 130, 100, 30, "Auto update");
  IMAGEGADGET(850, 4, 10, 23, 19);
  int64_t menu = CREATEPOPMENU();
  MENUITEM(menu, 1001, "Set/Clear [Ctrl + P]ermanent Breakpoint", img);
  Settle();
  HIDEWINDOW(dump, 0);
  HIDEWINDOW(log, 0);
  Settle();
  // An open subtree with the selection inside goes away.
  EXPANDTREEVIEWITEMALL(507, 0);
  SETSELECTTREEVIEWITEM(507, GETCHILDITEMTREEVIEW(507, GETFIRSTITEMTREEVIEW(507)));
  Settle();
  DELETETREEVIEWITEM(507, GETFIRSTITEMTREEVIEW(507));
  DELETEALLTREEVIEWITEM(508);
  Settle();
  for (int i = 0; i < 4; i++) {
    int sizes[4][2] = {{1000, 500}, {300, 200}, {1400, 800}, {1155, 600}};
    gtk_window_resize(GTK_WINDOW(KIT_GTK_WINDOW(w)), sizes[i][0], sizes[i][1]);
    KIT_GTK_PUMP(50);
    while (KIT_PENDING_EVENTS()) WINDOWEVENT();
    // The sizes include ones too small for the layout. At 300 x 200 the panel's width comes to 300
    // - 552 = -252 and its height to 130, and even that must not draw a warning from GTK.
    RESIZEGADGET(506, 552, KIT_KEEP, WINDOWCLIENTWIDTH(w) - 552, WINDOWCLIENTHEIGHT(w) - 70);
    RESIZEGADGET(502, KIT_KEEP, KIT_KEEP, 550, WINDOWCLIENTHEIGHT(w) - 115);
    KIT_GTK_PUMP(50);
  }
  KIT_GTK_CLOSE_REQUEST(log);
  HIDEWINDOW(log, 1);
  HIDEWINDOW(dump, 1);
  Settle();
  DISPLAYPOPUPMENU(menu, 50, 50);
  Settle();
  // The menu is deleted after having been shown, with no item chosen, to cover that way of closing
  // as well.
  DELETE_MENU(menu);
  CLOSE_WINDOW(dump);
  CLOSE_WINDOW(w);
  Settle();
  // Done while the redirect is still in place, so a complaint about the view's last reference is
  // caught too.
  g_object_unref(view);

  // The order matters: flush what is buffered into the file, restore descriptor 2, close the file,
  // and only then read it. From here on, failures print to the real standard error again.
  fflush(stderr);
  dup2(saved, 2);
  close(saved);
  fclose(f);
  std::ifstream in(errfile);
  std::stringstream all;
  all << in.rdbuf();
  std::string text = all.str();
  EXPECT_EQ(text.find("WARNING"), std::string::npos) << text;
  EXPECT_EQ(text.find("CRITICAL"), std::string::npos) << text;
  unlink(errfile.c_str());
}

// The main window's panel after resizes, with the sizes its layout gives:
// gadgets taller than a page's visible part are cut at the page, and the
// status bar below stays uncovered.
TEST_F(KitGtk, PanelPagesClipTheirGadgetsAboveTheStatusBar) {
  int64_t w = OPENWINDOW("main", 10, 10, 1155, 600);
  STATUSBARGADGET(332, {200, 300, 400, 600, 800, 830, -1});
  for (int i = 0; i < 7; i++) SETSTATUSBARFIELD(332, i, "Initialization");
  PANELGADGET(506, 552, 30, 600, WINDOWCLIENTHEIGHT(w) - 65);
  const char* pages[] = {"Proc/var", "Procs", "Threads", "Watched"};
  for (int i = 0; i < 4; i++) {
    ADDPANELGADGETITEM(506, -1, pages[i]);
    TREEVIEWGADGET(507 + i, 0, 0, 600, WINDOWCLIENTHEIGHT(w) - 100);
  }
  ADDPANELGADGETITEM(506, -1, "Memory");
  LISTVIEWGADGET(511, 0, 0, 600, WINDOWCLIENTHEIGHT(w) - 100);
  ADDLISTVIEWCOLUMN(511, 0, "Address / delta", 150);
  // The views in a colour of their own, to find them on the picture.
  GdkColor red{0, 0xFFFF, 0, 0};
  for (int64_t id : {507, 508, 509, 510, 511}) gtk_widget_modify_base(Inner(id), GTK_STATE_NORMAL, &red);
  Settle();
  std::string png = testing::TempDir() + "kit_panel.png";
  int sizes[][2] = {{1300, 800}, {1155, 600}, {1000, 500}};
  for (auto& sz : sizes) {
    gtk_window_resize(GTK_WINDOW(KIT_GTK_WINDOW(w)), sz[0], sz[1]);
    KIT_GTK_PUMP(50);
    while (KIT_PENDING_EVENTS()) WINDOWEVENT();
    int cw = WINDOWCLIENTWIDTH(w), ch = WINDOWCLIENTHEIGHT(w);
    // The resized client area has to be exact, since all pixel positions below are worked out from
    // it.
    ASSERT_EQ(cw, sz[0]);
    ASSERT_EQ(ch, sz[1]);
    // The panel starts at y 30, so with this height it ends at ch - 40. The views get ch - 75,
    // only 5 less than the whole panel; with the tabs above them they stick out of the page and
    // have to be cut.
    RESIZEGADGET(506, 552, KIT_KEEP, cw - 552, ch - 70);
    for (int64_t id : {507, 508, 510, 509, 511}) RESIZEGADGET(id, KIT_KEEP, KIT_KEEP, cw - 552, ch - 75);
    // Page 0 holds a tree view and page 4 the list view, so both kinds of view are checked at
    // every window size.
    for (int page : {0, 4}) {
      SETGADGETSTATE(506, page);
      Settle();
      ASSERT_EQ(KIT_GTK_SCREENSHOT(w, png), 1);
      GdkPixbuf* pb = gdk_pixbuf_new_from_file(png.c_str(), nullptr);
      ASSERT_NE(pb, nullptr);
      int n = gdk_pixbuf_get_n_channels(pb), stride = gdk_pixbuf_get_rowstride(pb);
      const guchar* px = gdk_pixbuf_get_pixels(pb);
      auto isred = [&](int x, int y) {
        const guchar* p = px + y * stride + x * n;
        return p[0] == 0xFF && p[1] == 0 && p[2] == 0;
      };
      // The view shows on its page ...
      EXPECT_TRUE(isred(cw - 100, ch - 60)) << cw << "x" << ch << " page " << page;
      // ... and nothing of it below the panel, over the status bar least of all.
      int below = 0;
      // Starts at the first row below the panel and runs to the bottom of the window. Red pixels
      // are counted, so an overlap gives one failure with its size instead of thousands.
      for (int y = ch - 40; y < ch; y++)
        for (int x = 552; x < cw; x++) below += isred(x, y) ? 1 : 0;
      EXPECT_EQ(below, 0) << cw << "x" << ch << " page " << page;
      g_object_unref(pb);
    }
  }
  unlink(png.c_str());
}

TEST_F(KitGtk, AGadgetMadeUnderAnExistingIdReplacesTheOldWidget) {
  OPENWINDOW("main", 10, 10, 400, 300);
  BUTTONGADGET(505, 10, 10, 30, 30, ">");
  Settle();
  GtkWidget* old = GTK_WIDGET(KIT_GTK_WIDGET(505));
  gpointer watch = old;
  // GObject sets watch to null when the widget goes away, which lets the test detect its end
  // without touching old again.
  g_object_add_weak_pointer(G_OBJECT(old), &watch);
  STRINGGADGET(505, 50, 50, 100, 30, "entry");
  Settle();
  EXPECT_EQ(watch, nullptr);   // the old button is gone
  GtkWidget* now = GTK_WIDGET(KIT_GTK_WIDGET(505));
  ASSERT_TRUE(GTK_IS_ENTRY(now));
  EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(now)), "entry");
  EXPECT_EQ(now->allocation.x, 50);
  KIT_GTK_CLICK(505);
  EXPECT_EQ(Next(100).code, 0);   // an entry raises nothing for a click
}

TEST_F(KitGtk, FontsFallBackToMonospace) {
  OPENWINDOW("main", 10, 10, 400, 300);
  TEXTCLICKGADGET(500, 2, 61, 300, 30, "Source");
  SETGADGETFONT(500, LOADFONT("Courier New", 11));
  // The family does not exist and is set over a font set just before, so the label must end up
  // with the fallback and not keep the earlier font.
  SETGADGETFONT(500, LOADFONT("No Such Family Here", 11));
  GtkWidget* label = Inner(500);
  const PangoFontDescription* d = label->style->font_desc;
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(pango_font_description_get_family(d), "Monospace");
  // Pango stores sizes in units of 1/PANGO_SCALE point: 11 points are 11 * 1024 = 11264. The
  // fallback changes the family but keeps the size asked for.
  EXPECT_EQ(pango_font_description_get_size(d), 11 * PANGO_SCALE);
}

// The chooser's filter: executable content that is no text.
TEST_F(KitGtk, ExecutableFilterShowsExecutablesAndNoText) {
  struct Case {
    const char* mime;
    int shown;
  };
  for (Case c : {Case{"application/x-executable", 1}, Case{"text/plain", 0}, Case{"text/x-python", 0},
                 Case{"image/png", 0}, Case{"", 0}}) {
    EXPECT_EQ(KIT_EXE_MIME_SHOWN(c.mime), c.shown) << c.mime;
  }
  GtkFileFilterInfo info{};
  info.contains = GTK_FILE_FILTER_MIME_TYPE;
  info.mime_type = "application/x-executable";
  EXPECT_EQ(FILEFILTERFUNC(&info, nullptr), 1);
  // MIME types are not case-sensitive, so a script must be recognised as text in capitals too.
  info.mime_type = "TEXT/X-SHELLSCRIPT";
  EXPECT_EQ(FILEFILTERFUNC(&info, nullptr), 0);
  // contains tells which fields of the info are filled in. Here that is only the file name, and
  // without a MIME type to judge by the file is not shown.
  info.contains = GTK_FILE_FILTER_FILENAME;
  EXPECT_EQ(FILEFILTERFUNC(&info, nullptr), 0);
}

}  // namespace
