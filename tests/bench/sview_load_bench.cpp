// Source loading into the source view with the GTK back end: 200 documents
// of 5,000 lines each made and filled the way the loader does it, then the
// first one shown. Also times switching documents and scrolling.
// Run by hand: xvfb-run -a ./sview_load_bench
#include <gtk/gtk.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "kit/gtk/kit_gtk.h"
#include "sview/gtk/sview_gtk.h"
#include "sview/sview.h"

namespace {

constexpr int SOURCES = 200;
constexpr int LINES = 5000;

using Clock = std::chrono::steady_clock;
double ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

intptr_t S(int64_t v, unsigned int m, uintptr_t w = 0, intptr_t l = 0) { return SCI_SEND(v, m, w, l); }

std::string source(int n) {
  std::string t;
  t.reserve(LINES * 40);
  for (int i = 0; i < LINES; i++) {
    switch (i % 10) {
      case 0: t += "Sub proc" + std::to_string(n) + "_" + std::to_string(i) + "(ByVal a As Integer)\r\n"; break;
      case 9: t += "End Sub\r\n"; break;
      case 5: t += "    ' a comment with sub in it " + std::to_string(i) + "\r\n"; break;
      default: t += "    Dim v" + std::to_string(i) + " As Integer = a * " + std::to_string(i) + "\r\n"; break;
    }
  }
  return t;
}

// Runs what GTK has pending: the view's update, its drawing and the layout
// of the lines not shown, which GTK does in the background.
void drain() {
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
  gdk_window_process_all_updates();
}

// Runs GTK until the text view has been drawn once more.
bool DRAWN = false;
gboolean onexpose(GtkWidget*, GdkEventExpose*, gpointer) {
  DRAWN = true;
  return FALSE;
}
void untildrawn() {
  DRAWN = false;
  while (!DRAWN) gtk_main_iteration_do(TRUE);
}

}  // namespace

int main() {
  KIT_GTK_INSTALL();
  SV_GTK_INSTALL();
  std::vector<std::string> texts;
  for (int i = 0; i < SOURCES; i++) texts.push_back(source(i));
  size_t bytes = 0;
  for (auto& t : texts) bytes += t.size();

  TSVNEW n = SV_NEW();
  int64_t v = n.view;
  GtkWidget* win = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(win), 550, 485);
  gtk_container_add(GTK_CONTAINER(win), GTK_WIDGET(n.widget));
  S(v, SCI_SETREADONLY, 1);
  S(v, SCI_SETMARGINWIDTHN, 0, 40);
  S(v, SCI_SETMARGINTYPEN, 0, SC_MARGIN_NUMBER);
  S(v, SCI_SETMARGINWIDTHN, 1, 12);
  S(v, SCI_SETLEXER, SCLEX_FREEBASIC);
  S(v, SCI_SETKEYWORDS, 0, reinterpret_cast<intptr_t>("sub function operator constructor destructor property"));
  S(v, SCI_STYLESETFORE, 3, 0x0000FF);
  S(v, SCI_SETCARETLINEVISIBLE, 1);
  gtk_widget_show_all(win);
  g_signal_connect(gtk_bin_get_child(GTK_BIN(n.widget)), "expose-event", G_CALLBACK(onexpose), nullptr);
  drain();

  auto t0 = Clock::now();
  std::vector<int64_t> docs;
  for (int i = 0; i < SOURCES; i++) {
    if (i > 0) {
      S(v, SCI_ADDREFDOCUMENT, 0, S(v, SCI_GETDOCPOINTER));
      S(v, SCI_SETDOCPOINTER, 0, 0);
    }
    docs.push_back(S(v, SCI_GETDOCPOINTER));
    S(v, SCI_SETREADONLY, 0);
    S(v, SCI_SETTEXT, 0, reinterpret_cast<intptr_t>(texts[static_cast<size_t>(i)].c_str()));
    S(v, SCI_SETREADONLY, 1);
  }
  S(v, SCI_ADDREFDOCUMENT, 0, docs.back());
  S(v, SCI_SETDOCPOINTER, 0, docs.front());
  auto t1 = Clock::now();
  untildrawn();
  auto t2 = Clock::now();
  drain();
  auto t2b = Clock::now();
  std::printf("sources %d x %d lines, %zu bytes\n", SOURCES, LINES, bytes);
  std::printf("load (documents made and filled): %8.1f ms\n", ms(t0, t1));
  std::printf("first shown and drawn:            %8.1f ms\n", ms(t1, t2));
  std::printf("load + show:                      %8.1f ms (limit 300)\n", ms(t0, t2));
  std::printf("layout of the other lines:        %8.1f ms (in the background)\n", ms(t2, t2b));

  // Switching: first time a document is shown (its buffer is built), then
  // again (kept). Drawn, then with the background layout done.
  double draw1 = 0, all1 = 0, draw2 = 0, all2 = 0;
  for (int round = 0; round < 2; round++) {
    for (int i = 1; i <= 20; i++) {
      auto a = Clock::now();
      S(v, SCI_SETDOCPOINTER, 0, docs[static_cast<size_t>(i)]);
      untildrawn();
      auto b = Clock::now();
      drain();
      auto c = Clock::now();
      (round == 0 ? draw1 : draw2) += ms(a, b);
      (round == 0 ? all1 : all2) += ms(a, c);
    }
  }
  std::printf("switch, first showing:            %8.2f ms drawn, %8.2f ms with layout, per document\n", draw1 / 20, all1 / 20);
  std::printf("switch, shown before:             %8.2f ms drawn, %8.2f ms with layout, per document\n", draw2 / 20, all2 / 20);

  // Scrolling to lines all over the document, as going to a line does.
  auto t6 = Clock::now();
  for (int i = 0; i < 50; i++) {
    S(v, SCI_SETFIRSTVISIBLELINE, static_cast<uintptr_t>((i * 997) % LINES));
    S(v, SCI_LINESCROLL, 0, -5);
    drain();
  }
  auto t7 = Clock::now();
  std::printf("scroll to a line:                 %8.2f ms each\n", ms(t6, t7) / 50);
  return 0;
}
