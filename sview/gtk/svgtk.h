// Inside the GTK 2 back end of the source view.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <string>

#include "sview/svmodel.h"

// What the back end keeps for one document: its text buffer, made when the
// document is first shown, and what of the model it reflects.
struct TGTKDOC {
  GtkTextBuffer* buf = nullptr;
  bool clean = true;         // display bytes are the source bytes
  uint64_t textgen = 0;
  uint64_t indicgen = 0;
  bool lexed = false;        // keywords styled in buf: lexwords
  std::string lexwords;
};

// What the back end keeps for one view.
struct TGTKVIEW {
  int64_t view = 0;
  GtkWidget* scroll = nullptr;   // the widget handed to the kit
  GtkTextView* tv = nullptr;
  GtkTextTagTable* tags = nullptr;
  GtkTextTag* tagcaret = nullptr;
  GtkTextTag* tagkey = nullptr;
  GtkTextTag* tagindic = nullptr;
  guint idle = 0;                // bringing the widget up to date
  guint settle = 0;              // ending the wait for a scroll of ours
  int busy = 0;                  // inside our own changes of the widget
  int64_t pending = -1;          // top line asked for and not reached yet
  int tries = 0;                 // scrolls asked again for it
  int64_t lasttop = -1;          // top line at the last try
  int lineheight = 14;
  int64_t caretline = -1;        // line carrying the caret-line tag
  // What of the model the widget shows.
  int64_t doc = 0;
  uint64_t selgen = 0;
  uint64_t scrollgen = 0;
  uint64_t stylegen = 0;
  uint64_t markgen = 0;
};

// Position conversions between the model's bytes and the buffer's iters.
GtkTextIter SVG_ITERAT(TSVDOC& d, TGTKDOC& g, int64_t pos);
int64_t SVG_POSOF(TSVDOC& d, TGTKDOC& g, const GtkTextIter* it);

// The gutter: margins with line numbers and markers, drawn on the left
// border window.
gboolean SVG_DRAWGUTTER(TGTKVIEW& gv, GdkEventExpose* ev);
int SVG_GUTTERWIDTH(const TSVVIEW& v);

// The right-button release, raised to the kit as a gadget's event.
void SVG_POSTRIGHTRELEASE(const TSVVIEW& v);

GdkColor SVG_COLOUR(uint32_t bgr);
