// Documents, views and the message handler of the source view.
#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "debuginfo/diag.h"
#include "sview/svmodel.h"

namespace {

// Handles are never reused, so a stale one can never reach a newer object.
constexpr int64_t DOCBASE = int64_t{0x5356} << 32;
// A base of its own keeps view handles apart from document handles, so one passed in place of the
// other is simply not found.
constexpr int64_t VIEWBASE = int64_t{0x5357} << 32;
int64_t DOCSERIAL = 0;
int64_t VIEWSERIAL = 0;
// Numbers the markers added, for the return value of SCI_MARKERADD. The number is not stored with
// the line; deletion goes by line and marker number.
int64_t MARKERSERIAL = 0;
// The maps own the objects. Through unique_ptr an object stays at its address when the map grows,
// so pointers from SV_DOCPTR and SV_VIEWPTR survive the making of others, but not the freeing of
// their own object.
std::unordered_map<int64_t, std::unique_ptr<TSVDOC>> DOCS;
std::unordered_map<int64_t, std::unique_ptr<TSVVIEW>> VIEWS;
// May stay null: documents and views then work without widgets.
TSVBACKEND* BACKEND = nullptr;

// The one reference belongs to whoever asked for the document. The start 0 in the line table gives
// even an empty document one line, which clampline() and linefrompos() depend on.
TSVDOC* newdoc() {
  auto d = std::make_unique<TSVDOC>();
  d->handle = DOCBASE + ++DOCSERIAL;
  d->refs = 1;
  d->linestart.push_back(0);
  TSVDOC* p = d.get();
  DOCS.emplace(p->handle, std::move(d));
  return p;
}

void freedoc(TSVDOC* d) {
  // The back end has to let go while the document still exists, since its record hangs on it.
  if (BACKEND) BACKEND->docfreed(*d);
  DOCS.erase(d->handle);
}

void addref(TSVDOC* d) { d->refs++; }

// Gives back one reference. The references of the views showing it cannot
// be given back this way: the view would be left on a freed document.
void release(TSVDOC* d) {
  // With refs 2 and shownby 1 a release leaves 1 and is allowed. With refs 1 and shownby 1 it
  // would leave 0 for a view still showing the document, and is refused. A view lowers shownby
  // before it gives back its own reference.
  if (d->refs - 1 < d->shownby) {
    OUTPUT_LNX("sview release refused, document shown " + HEXTXT(static_cast<uint64_t>(d->handle)));
    return;
  }
  if (--d->refs == 0) freedoc(d);
}

TSVDOC* finddoc(intptr_t h, const char* what) {
  TSVDOC* d = SV_DOCPTR(h);
  if (!d) OUTPUT_LNX(std::string("sview stale document ") + what + " " + HEXTXT(static_cast<uint64_t>(h)));
  return d;
}

// Without a back end, or before the widget has a size, a fixed count stands in, so that scrolling
// and caret messages work the same way.
int64_t linesonscreen(TSVVIEW& v) {
  int64_t n = BACKEND ? BACKEND->linesonscreen(v) : -1;
  return n >= 1 ? n : SV_HEADLESS_LINES;
}

void setfirst(TSVVIEW& v, TSVDOC& d, int64_t line) {
  // The last page stays full: 100 lines with 30 on screen allow a first line up to 70, and a
  // document shorter than the screen stays at 0. scrollgen rises even when the line is unchanged,
  // so the widget is asked to scroll again.
  int64_t top = std::max<int64_t>(0, d.linecount() - linesonscreen(v));
  d.firstline = std::clamp<int64_t>(line, 0, top);
  d.scrollgen++;
}

void caretvisible(TSVVIEW& v, TSVDOC& d) {
  int64_t line = d.linefrompos(d.caret);
  int64_t shown = linesonscreen(v);
  if (line < d.firstline) {
    setfirst(v, d, line);
  } else if (line >= d.firstline + shown) {
    setfirst(v, d, line - shown + 1);
  }
}

// Both ends are limited to the text, but their order is kept: the anchor may lie behind the caret,
// so readers of the selection take minimum and maximum.
void setsel(TSVDOC& d, int64_t anchor, int64_t caret) {
  d.anchor = d.clamppos(anchor);
  d.caret = d.clamppos(caret);
  d.selgen++;
}

// Indicator 0 over [s, e) added (fill) or taken away.
void indicrange(TSVDOC& d, int64_t pos, int64_t len, bool fill) {
  int64_t s = d.clamppos(pos);
  int64_t e = len > 0 ? d.clamppos(pos + len) : s;
  if (e <= s) return;
  std::vector<std::pair<int64_t, int64_t>> out;
  // The list is kept sorted and without overlaps. With [2,5) and [8,12) stored, filling [4,9)
  // gives [2,12), and clearing [4,9) leaves [2,4) and [9,12). Ranges that merely touch stay
  // separate.
  for (auto [a, b] : d.indic) {
    if (b <= s || a >= e) {
      out.push_back({a, b});
      continue;
    }
    if (fill) {
      s = std::min(s, a);
      e = std::max(e, b);
    } else {
      if (a < s) out.push_back({a, s});
      if (b > e) out.push_back({e, b});
    }
  }
  if (fill) out.push_back({s, e});
  // A filled range is appended last, wherever it lies, so the order has to be restored.
  std::sort(out.begin(), out.end());
  d.indic = std::move(out);
  d.indicgen++;
}

// Folds ASCII letters only. Other bytes, those of UTF-8 sequences included, have to match exactly.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Does no range check: the caller must ensure that at + n stays within the text.
bool sameat(const std::string& t, int64_t at, const char* s, int64_t n) {
  for (int64_t i = 0; i < n; i++) {
    if (lower(t[static_cast<size_t>(at + i)]) != lower(s[i])) return false;
  }
  return true;
}

// Case-insensitive search of the target range: forwards when start <= end,
// backwards (the last hit) when start > end; the hit lies inside the range.
int64_t search(TSVDOC& d, const char* s, int64_t n) {
  if (!s || n <= 0) return -1;
  // The target is stored as it was sent, so it is limited here, against the text as it is now.
  int64_t a = d.clamppos(d.tstart);
  int64_t b = d.clamppos(d.tend);
  int64_t hit = -1;
  if (a <= b) {
    for (int64_t m = a; m + n <= b; m++) {
      if (sameat(d.text, m, s, n)) {
        hit = m;
        break;
      }
    }
  } else {
    // The first candidate is the last place where n bytes still fit before the start: with target
    // 10 to 0 and n = 3 the search runs from 7 down to 0.
    for (int64_t m = a - n; m >= b; m--) {
      if (sameat(d.text, m, s, n)) {
        hit = m;
        break;
      }
    }
  }
  // A hit becomes the new target, so the caller has to set the range again before searching on. A
  // miss leaves the target as it was.
  if (hit >= 0) {
    d.tstart = hit;
    d.tend = hit + n;
  }
  return hit;
}

// A null buffer asks for the length alone. With zero set, the buffer must have room for n + 1
// bytes, because the closing zero is not in the returned count.
intptr_t copyout(const std::string& t, int64_t from, int64_t n, char* buf, bool zero) {
  if (buf) {
    if (n > 0) std::memcpy(buf, t.data() + from, static_cast<size_t>(n));
    if (zero) buf[n] = 0;
  }
  return n;
}

uint32_t colour(intptr_t c) { return static_cast<uint32_t>(c) & 0xFFFFFF; }

// Handles what belongs to the view and not to its document. A case that breaks raises stylegen,
// which makes the back end apply the styles again; one that returns 0 directly changes nothing the
// widget draws. An index out of range is ignored.
intptr_t viewmessage(TSVVIEW& v, unsigned int msg, uintptr_t wp, intptr_t lp) {
  int idx = static_cast<int>(wp);
  switch (msg) {
    case SCI_SETCODEPAGE: v.codepage = static_cast<int>(wp); return 0;
    case SCI_MARKERDEFINE:
      if (wp < 32) v.markerdefs[wp].symbol = static_cast<int>(lp);
      break;
    case SCI_MARKERSETFORE:
      if (wp < 32) v.markerdefs[wp].fore = colour(lp);
      break;
    case SCI_MARKERSETBACK:
      if (wp < 32) v.markerdefs[wp].back = colour(lp);
      break;
    case SCI_STYLECLEARALL:
      // Copies the default style over the others, so it has to come after the default is set and
      // before single styles are.
      for (auto& s : v.styles) s = v.styles[STYLE_DEFAULT];
      break;
    case SCI_STYLESETFORE:
      if (wp < 256) v.styles[wp].fore = colour(lp);
      break;
    case SCI_STYLESETBACK:
      if (wp < 256) v.styles[wp].back = colour(lp);
      break;
    case SCI_INDICSETSTYLE:
      if (wp == 0) v.indicstyle = static_cast<int>(lp);
      break;
    case SCI_INDICSETFORE:
      if (wp == 0) v.indicfore = colour(lp);
      break;
    case SCI_INDICSETUNDER:
      if (wp == 0) v.indicunder = lp != 0;
      break;
    case SCI_INDICSETALPHA:
      if (wp == 0) v.indicalpha = static_cast<int>(std::clamp<intptr_t>(lp, 0, 255));
      break;
    case SCI_SETINDICATORVALUE: v.indicvalue = static_cast<int>(wp); return 0;
    case SCI_SETCARETLINEVISIBLE: v.caretlinevisible = wp != 0; break;
    case SCI_SETCARETLINEBACK: v.caretlineback = colour(static_cast<intptr_t>(wp)); break;
    case SCI_SETMARGINTYPEN:
      if (wp < 5) v.margins[idx].type = static_cast<int>(lp);
      break;
    case SCI_SETMARGINWIDTHN:
      if (wp < 5) v.margins[idx].width = static_cast<int>(std::clamp<intptr_t>(lp, 0, 1000));
      break;
    case SCI_SETMARGINMASKN:
      if (wp < 5) v.margins[idx].mask = static_cast<uint32_t>(lp);
      break;
    case SCI_USEPOPUP: v.usepopup = wp != 0; return 0;
    case SCI_SETLEXER: v.lexer = static_cast<int>(wp); break;
    case SCI_SETKEYWORDS:
      if (wp < 9) v.keywords[wp] = lp ? reinterpret_cast<const char*>(lp) : "";
      break;
    // Tells SCI_SEND that the message is not one for the view, and it goes on to docmessage().
    default: return -1;
  }
  v.stylegen++;
  return 0;
}

intptr_t docmessage(TSVVIEW& v, TSVDOC& d, unsigned int msg, uintptr_t wp, intptr_t lp) {
  int64_t w = static_cast<int64_t>(wp);
  switch (msg) {
    case SCI_GOTOPOS:
      setsel(d, w, w);
      caretvisible(v, d);
      return 0;
    case SCI_GETCURLINE: {
      int64_t line = d.linefrompos(d.caret);
      int64_t start = d.linestart[static_cast<size_t>(line)];
      int64_t len = d.linenext(line) - start;
      char* buf = reinterpret_cast<char*>(lp);
      if (!buf) return static_cast<intptr_t>(len);
      // Here w is the size of the buffer, closing zero included: with w = 8 and a line of 20
      // bytes, 7 are copied. The result is the caret's offset in the line, not the number of bytes
      // copied.
      if (w <= 0) return 0;
      copyout(d.text, start, std::min(len, w - 1), buf, true);
      return static_cast<intptr_t>(d.caret - start);
    }
    case SCI_MARKERADD: {
      if (w < 0 || w >= d.linecount() || lp < 0 || lp > 31) return -1;
      // One bit per marker number, so adding the same marker twice to a line leaves one, and a
      // single delete removes it.
      d.markers[w] |= uint32_t{1} << lp;
      d.markgen++;
      return static_cast<intptr_t>(++MARKERSERIAL);
    }
    case SCI_MARKERDELETE: {
      auto it = d.markers.find(w);
      if (it == d.markers.end()) return 0;
      if (lp == -1) {
        d.markers.erase(it);
      } else if (lp >= 0 && lp <= 31) {
        it->second &= ~(uint32_t{1} << lp);
        // Lines without markers leave the map, so an entry stands for a line with at least one.
        if (it->second == 0) d.markers.erase(it);
      }
      d.markgen++;
      return 0;
    }
    case SCI_SETSELECTIONSTART: {
      int64_t p = d.clamppos(w);
      // The caret moves only if the new start lies behind it: with 5 to 9 selected, start 3 gives
      // 3 to 9, while start 12 gives an empty selection at 12. SCI_SETSELECTIONEND mirrors this
      // with the anchor.
      setsel(d, p, std::max(d.caret, p));
      return 0;
    }
    case SCI_GETSELECTIONSTART: return static_cast<intptr_t>(std::min(d.anchor, d.caret));
    case SCI_SETSELECTIONEND: {
      int64_t p = d.clamppos(w);
      setsel(d, std::min(d.anchor, p), p);
      return 0;
    }
    case SCI_GETSELECTIONEND: return static_cast<intptr_t>(std::max(d.anchor, d.caret));
    case SCI_GETFIRSTVISIBLELINE: return static_cast<intptr_t>(d.firstline);
    case SCI_GETLINECOUNT: return static_cast<intptr_t>(d.linecount());
    case SCI_SETSEL: {
      // A negative caret means the end of the text and a negative anchor means no selection: (0,
      // -1) selects everything, (-1, 5) just puts the caret at 5. The caret is worked out first
      // because the anchor may copy it.
      int64_t caret = lp < 0 ? d.length() : lp;
      int64_t anchor = w < 0 ? caret : w;
      setsel(d, anchor, caret);
      caretvisible(v, d);
      return 0;
    }
    case SCI_GETSELTEXT: {
      int64_t s = std::min(d.anchor, d.caret);
      int64_t e = std::max(d.anchor, d.caret);
      return copyout(d.text, s, e - s, reinterpret_cast<char*>(lp), true);
    }
    case SCI_LINESCROLL: setfirst(v, d, d.firstline + lp); return 0;
    case SCI_SETREADONLY: d.readonly = wp != 0; return 0;
    case SCI_SETTEXT: {
      const char* t = reinterpret_cast<const char*>(lp);
      // The length comes from strlen, so text sent by message ends at its first zero byte.
      // SV_DOCSETTEXT itself takes an explicit length.
      SV_DOCSETTEXT(d, t ? t : "", t ? std::strlen(t) : 0);
      return 0;
    }
    case SCI_GETTEXTLENGTH: return static_cast<intptr_t>(d.length());
    case SCI_SETTARGETSTART: d.tstart = w; return 0;
    case SCI_SETTARGETEND: d.tend = w; return 0;
    case SCI_SEARCHINTARGET: return static_cast<intptr_t>(search(d, reinterpret_cast<const char*>(lp), w));
    case SCI_LINESONSCREEN: return static_cast<intptr_t>(linesonscreen(v));
    case SCI_SETFIRSTVISIBLELINE: setfirst(v, d, w); return 0;
    case SCI_GETCURRENTPOS: return static_cast<intptr_t>(d.caret);
    case SCI_LINEFROMPOSITION: return static_cast<intptr_t>(d.linefrompos(w));
    case SCI_POSITIONFROMLINE: return static_cast<intptr_t>(d.linestart[static_cast<size_t>(d.clampline(w))]);
    case SCI_GETLINEENDPOSITION: return static_cast<intptr_t>(d.lineend(d.clampline(w)));
    case SCI_LINELENGTH: {
      int64_t line = d.clampline(w);
      return static_cast<intptr_t>(d.linenext(line) - d.linestart[static_cast<size_t>(line)]);
    }
    case SCI_GETLINE: {
      int64_t line = d.clampline(w);
      int64_t start = d.linestart[static_cast<size_t>(line)];
      // Copies the line with its line break and without a closing zero. The caller gets the size
      // needed from the same message with a null buffer.
      return copyout(d.text, start, d.linenext(line) - start, reinterpret_cast<char*>(lp), false);
    }
    case SCI_INDICATORFILLRANGE: indicrange(d, w, lp, true); return 0;
    case SCI_INDICATORCLEARRANGE: indicrange(d, w, lp, false); return 0;
    default: break;
  }
  OUTPUT_LNX("sview message unknown" + NUMTXT(msg));
  return 0;
}

// Handle 0 asks for a new empty document, whose first reference goes straight to the view; an
// existing one gets an extra reference. A stale handle, or the document already shown, changes
// nothing.
intptr_t setdocpointer(TSVVIEW& v, intptr_t h) {
  TSVDOC* old = SV_DOCPTR(v.doc);
  TSVDOC* nd = nullptr;
  if (h == 0) {
    nd = newdoc();
  } else {
    nd = finddoc(h, "shown");
    if (!nd || nd == old) return 0;
    addref(nd);
  }
  nd->shownby++;
  v.doc = nd->handle;
  if (old) {
    // Has to come before release(), which refuses to drop below the count of views showing the
    // document. With no other holder the old document is freed here.
    old->shownby--;
    release(old);
  }
  return 0;
}

}  // namespace

int64_t TSVDOC::clampline(int64_t line) const { return std::clamp<int64_t>(line, 0, linecount() - 1); }

int64_t TSVDOC::clamppos(int64_t pos) const { return std::clamp<int64_t>(pos, 0, length()); }

int64_t TSVDOC::linefrompos(int64_t pos) const {
  auto it = std::upper_bound(linestart.begin(), linestart.end(), clamppos(pos));
  return static_cast<int64_t>(it - linestart.begin()) - 1;
}

int64_t TSVDOC::linenext(int64_t line) const {
  return line + 1 < linecount() ? linestart[static_cast<size_t>(line + 1)] : length();
}

int64_t TSVDOC::lineend(int64_t line) const {
  int64_t start = linestart[static_cast<size_t>(line)];
  int64_t next = linenext(line);
  if (line + 1 >= linecount()) return next;
  int64_t e = next - 1;
  if (text[static_cast<size_t>(e)] == '\n' && e > start && text[static_cast<size_t>(e - 1)] == '\r') e--;
  return e;
}

void SV_DOCSETTEXT(TSVDOC& d, const char* t, size_t len) {
  d.text.assign(t, len);
  d.linestart.clear();
  d.linestart.reserve(len / 32 + 1);
  d.linestart.push_back(0);
  const char* p = d.text.data();
  const char* end = p + len;
  auto next = [end](const char* from, char c) {
    const void* f = std::memchr(from, c, static_cast<size_t>(end - from));
    return f ? static_cast<const char*>(f) : end;
  };
  // Line ends: "\n", "\r\n" or "\r"; each kind found with memchr.
  const char* nl = next(p, '\n');
  const char* cr = next(p, '\r');
  // Each cursor is searched again only after its break has been used, so the text is scanned once
  // per kind. "a\r\nb\rc" gives the starts 0, 3 and 5.
  while (nl < end || cr < end) {
    const char* q;
    if (cr < nl) {
      q = cr + 1;
      // Takes "\r\n" as one break. The test against end matters for text ending in "\r", where nl
      // equals end as well and q must not step past it.
      if (q == nl && nl < end) q++;
    } else {
      q = nl + 1;
    }
    // A break at the very end opens an empty last line: "a\n" has the starts 0 and 2.
    d.linestart.push_back(q - p);
    if (nl < q) nl = next(q, '\n');
    if (cr < q) cr = next(q, '\r');
  }
  // Markers, indicators, selection, target and scroll place refer to the old text, so they are
  // reset. Raising all the generations tells the back end to show each of them anew.
  d.markers.clear();
  d.indic.clear();
  d.caret = d.anchor = 0;
  d.tstart = d.tend = 0;
  d.firstline = 0;
  d.textgen++;
  d.indicgen++;
  d.selgen++;
  d.scrollgen++;
  d.markgen++;
}

void SV_SETBACKEND(TSVBACKEND* backend) { BACKEND = backend; }

TSVDOC* SV_DOCPTR(int64_t doc) {
  auto it = DOCS.find(doc);
  return it == DOCS.end() ? nullptr : it->second.get();
}

TSVVIEW* SV_VIEWPTR(int64_t view) {
  auto it = VIEWS.find(view);
  return it == VIEWS.end() ? nullptr : it->second.get();
}

TSVNEW SV_NEW() {
  auto v = std::make_unique<TSVVIEW>();
  v->handle = VIEWBASE + ++VIEWSERIAL;
  // The number margin starts with width 0 and is thus hidden until a message widens it. The symbol
  // margin shows the markers whose bits its mask holds.
  v->margins[0] = {SC_MARGIN_NUMBER, 0, 0};
  v->margins[1] = {SC_MARGIN_SYMBOL, 16, 0x01FFFFFF};
  TSVDOC* d = newdoc();
  // The reference from newdoc() is the view's own, so shownby starts at 1 and an outside release
  // can't take it.
  d->shownby = 1;
  v->doc = d->handle;
  TSVVIEW* p = v.get();
  VIEWS.emplace(p->handle, std::move(v));
  // The view must be in the map by now, since the back end's callbacks find it by handle. Without
  // a back end the widget stays null, and SCI_SEND and SV_FREE then skip the back end.
  if (BACKEND) p->widget = BACKEND->create(*p);
  return {p->handle, p->widget};
}

void SV_SETHOST(int64_t view, int64_t hwnd, int64_t id) {
  TSVVIEW* v = SV_VIEWPTR(view);
  if (!v) {
    OUTPUT_LNX("sview stale view " + HEXTXT(static_cast<uint64_t>(view)));
    return;
  }
  v->hwnd = hwnd;
  v->id = id;
}

void SV_SETNOTIFY(int64_t view, SvNotify hook, void* user) {
  TSVVIEW* v = SV_VIEWPTR(view);
  if (!v) {
    OUTPUT_LNX("sview stale view " + HEXTXT(static_cast<uint64_t>(view)));
    return;
  }
  v->notify = hook;
  v->notifyuser = user;
}

void SV_FREE(int64_t view) {
  TSVVIEW* v = SV_VIEWPTR(view);
  if (!v) {
    OUTPUT_LNX("sview stale view " + HEXTXT(static_cast<uint64_t>(view)));
    return;
  }
  // The widget goes first, while view and document still exist. Then the view's reference is given
  // back, which frees the document unless somebody else holds it, and the view itself is erased
  // last.
  if (BACKEND && v->widget) BACKEND->destroy(*v);
  if (TSVDOC* d = SV_DOCPTR(v->doc)) {
    d->shownby--;
    release(d);
  }
  VIEWS.erase(view);
}

int SV_DOCSALIVE() { return static_cast<int>(DOCS.size()); }

int SV_DOCREFS(int64_t doc) {
  TSVDOC* d = SV_DOCPTR(doc);
  return d ? d->refs : 0;
}

std::vector<std::pair<int64_t, int>> SV_DOCLIST() {
  std::vector<std::pair<int64_t, int>> out;
  for (auto& [h, d] : DOCS) out.push_back({h, d->refs});
  // The map has no fixed order. Sorting by handle lists the documents in the order they were made.
  std::sort(out.begin(), out.end());
  return out;
}

intptr_t SCI_SEND(int64_t view, unsigned int message, uintptr_t wparam, intptr_t lparam) {
  TSVVIEW* v = SV_VIEWPTR(view);
  if (!v) {
    OUTPUT_LNX("sview stale view " + HEXTXT(static_cast<uint64_t>(view)) + NUMTXT(message));
    return 0;
  }
  intptr_t r = 0;
  switch (message) {
    case SCI_GETDOCPOINTER: return static_cast<intptr_t>(v->doc);
    case SCI_SETDOCPOINTER: r = setdocpointer(*v, lparam); break;
    case SCI_ADDREFDOCUMENT:
      if (TSVDOC* d = finddoc(lparam, "addref")) addref(d);
      return 0;
    case SCI_RELEASEDOCUMENT:
      if (TSVDOC* d = finddoc(lparam, "release")) release(d);
      return 0;
    default: {
      r = viewmessage(*v, message, wparam, lparam);
      // -1 serves as "not handled" between the two handlers only. One that comes from
      // docmessage(), such as a search without a hit, is a real result and goes back to the
      // caller.
      if (r == -1) {
        TSVDOC* d = SV_DOCPTR(v->doc);
        if (!d) return 0;  // a view always holds its document
        r = docmessage(*v, *d, message, wparam, lparam);
      }
    }
  }
  // Queries get here too; the back end compares generations and does nothing if the widget is up
  // to date.
  if (BACKEND && v->widget) BACKEND->changed(*v);
  return r;
}
