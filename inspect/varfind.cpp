/*
 * Links the variable tree, the row table VRR and the source text. A selected tree item is turned
 * into its row, and VAR_FILL copies that row's description into the shared VARFIND. In the other
 * direction, VAR_TIP takes the name at the caret, has VAR_SEARCH find its row and selects that
 * row's tree item. VARFIND keeps a row number, so VARFIND_ROWSGONE must be told when rows are
 * removed.
 */
#include "inspect/varfind.h"

#include <cctype>
#include <cstring>
#include <vector>

#include "debuginfo/tables.h"
#include "inspect/watch.h"
#include "kit/kit.h"
#include "sview/sview.h"
#include "ui/mainwin.h"
#include "ui/srcview.h"

std::string VLOG;

namespace {

constexpr int64_t TREEVAR = 507;

// Rows count from 1, which leaves 0 free to mean that no row has this item.
int64_t RowOfItem(int64_t item) {
  if (item <= 0) return 0;
  for (int64_t n = 1; n <= VRRNB; ++n)
    if (VRR[n].treeitem == item) return n;
  return 0;
}

void Refuse(const std::string& title, const std::string& text) { MESSBOX(title, text, 0); }

bool IdentChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '.';
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

int64_t VAR_FIND() {
  const int64_t n = RowOfItem(GETITEMTREEVIEW(TREEVAR));
  if (n == 0) {
    Refuse("Variable selection error", "          Select only a variable");
    return 0;
  }
  if (VRR[n].adr == 0) {
    Refuse("Variable selection error", "Dynamic array not yet sized !!");
    return 0;
  }
  // The sign tells the caller the kind of row: a component in row 12 gives -12, a variable 12.
  return VRR[n].decl < 0 ? -n : n;
}

// Returns the row for the variable tree, 0 for a watch and -1 when nothing usable is selected. For
// a watch the result is in VARFIND, not in the returned number.
int64_t VAR_FIND2(int64_t w) {
  if (w == HTVIEWVAR) {
    const int64_t n = RowOfItem(GETITEMTREEVIEW(TREEVAR));
    if (n == 0) {
      Refuse("Variable selection error2", "         Select only a variable");
      return -1;
    }
    if (VRR[n].adr == 0) {
      Refuse("Variable selection error", "Dynamic array not yet sized !!");
      return -1;
    }
    VAR_FILL(n);
    return n;
  }
  if (w == HTVIEWWCH) {
    const int64_t s = WATCH_FIND();
    if (s < 0 || s > WTCHMAX) return -1;
    const TWTCH& t = WTCH[s];
    if (t.state == WSPENDING || t.state == WSRESTORED || t.adr == 0) return -1;
    VARFIND.type = t.type;
    VARFIND.ptrlevel = t.ptrlevel;
    VARFIND.name = t.label.empty() ? "" : t.label.substr(0, t.label.size() - 1);
    VARFIND.adr = t.adr;
    VARFIND.vrr = t.vrr;
    VARFIND.gadget = HTVIEWWCH;
    VARFIND.treeitem = t.treeitem;
    return 0;
  }
  // The show/expand tree: its lines are not kept yet, so no line holds the
  // selected item.
  return 0;
}

void VAR_FILL(int64_t n) {
  if (n < 1 || n > VRRNB) return;
  const TVRR& row = VRR[n];
  // A negative decl is an index into CUDT with its sign changed, a positive one an index into VRB.
  if (row.decl < 0) {
    const TCUDT& c = CUDT[std::min<int64_t>(-row.decl, CUDTMAX)];
    VARFIND.type = c.type;
    VARFIND.ptrlevel = c.ptrlevel;
    VARFIND.name = c.name;
    // A component row does not name its variable, so the tree is climbed to the row that does.
    const int64_t top = VAR_PARENT(row.treeitem);
    VARFIND.vrb = top > 0 ? VRR[top].decl : 0;
  } else {
    const TVRB& v = VRB[std::min<int64_t>(row.decl, VRBMAX)];
    VARFIND.type = v.type;
    VARFIND.ptrlevel = v.ptrlevel;
    VARFIND.name = v.name;
    VARFIND.vrb = row.decl;
  }
  VARFIND.adr = row.adr;
  VARFIND.vrr = n;
  VARFIND.gadget = HTVIEWVAR;
  VARFIND.treeitem = row.treeitem;
}

// Climbs to the item just below a top-level item and returns its row. For a component C under
// variable V under top-level P, it stops at V; called on V itself, it gives V's own row.
int64_t VAR_PARENT(int64_t item) {
  if (item <= 0) return 0;
  int64_t cur = item;
  for (;;) {
    const int64_t p = GETPARENTITEMTREEVIEW(TREEVAR, cur);
    if (p == 0) return 0;  // a top-level item: no variable above it
    if (GETPARENTITEMTREEVIEW(TREEVAR, p) == 0) break;
    cur = p;
  }
  return RowOfItem(cur);
}

// Walks the rows of PROCR row r once, matching names[1] to names[n] in order. After the first
// match only component rows may follow; a variable row ends the search. Row r + 1 of PROCR must be
// filled in, as it marks the end. The comparison is case-sensitive, so VAR_TIP passes upper case.
int64_t VAR_SEARCH(int64_t r, const std::string* names, int64_t n, int64_t isarray, int64_t) {
  if (r < 0 || r > PROCRNB || n < 1) return -1;
  const int64_t first = std::max<int64_t>(PROCR[r].firstvrr, 1);
  const int64_t end = std::min<int64_t>(PROCR[r + 1].firstvrr, VRRNB + 1);
  int64_t k = 1;
  bool inside = false;
  for (int64_t row = first; row < end; ++row) {
    if (k > n) return -1;
    const int64_t d = VRR[row].decl;
    bool match = false;
    int64_t arr = 0;
    if (!inside) {
      if (d > 0 && d <= VRBMAX && VRB[d].name == names[k]) {
        match = true;
        arr = VRB[d].arr;
      }
    } else {
      if (d >= 0) return -1;
      if (-d <= CUDTMAX && CUDT[-d].name == names[k]) {
        match = true;
        arr = CUDT[-d].arr;
      }
    }
    if (!match) continue;
    // The array flag is tested on the last name only. If it differs, k passes n and the next row
    // ends the search.
    if (k == n && ((isarray == 1) == (arr != 0))) return row;
    ++k;
    inside = true;
  }
  return -1;
}

std::string VAR_TIPNAME(const std::string& line, int64_t p) {
  // Positions count from 1; the character just before the caret is at p.
  const int64_t len = static_cast<int64_t>(line.size());
  p = std::clamp<int64_t>(p, 0, len);
  // Gives a zero character outside the line, which stops both scans at its ends.
  auto at = [&](int64_t pos) { return pos >= 1 && pos <= len ? line[pos - 1] : '\0'; };
  int64_t s = p;
  while (s - 1 >= 1 && IdentChar(at(s - 1))) --s;
  int64_t e = p;
  while (IdentChar(at(e))) ++e;
  // An opening parenthesis right after the name is kept as the array mark: in "a=foo.bar(2)" with
  // p 7, the result is "foo.bar(".
  if (at(e) != '(') --e;
  if (e < s || s < 1) return "";
  return line.substr(static_cast<size_t>(s - 1), static_cast<size_t>(e - s + 1));
}

void VAR_TIP() {
  char buf[201];
  std::memset(buf, ' ', sizeof buf);
  const int64_t p = SCI_SEND(HSCINT, SCI_GETCURLINE, 200, reinterpret_cast<intptr_t>(buf));
  const size_t got = strnlen(buf, 200);
  const std::string name = VAR_TIPNAME(std::string(buf, got), p);
  const std::string bad = " : Empty string or incomplete name (udt components)";
  if (name.empty() || name[0] == '.') {
    Refuse("Selection variable error", "\"" + name + "\"" + bad);
    return;
  }
  const std::string up = Upper(name);
  std::vector<std::string> parts;  // parts[0] unused: names count from 1
  parts.emplace_back();
  int64_t isarray = 0;
  std::string cur;
  // The added point closes the last name. "TAB.X(" gives the names TAB and X with isarray 1.
  for (char c : up + ".") {
    if (c != '.') {
      cur += c;
      continue;
    }
    isarray = 0;
    if (!cur.empty() && cur.back() == '(') {
      cur.pop_back();
      isarray = 1;
    }
    parts.push_back(cur);
    cur.clear();
  }
  int64_t n = static_cast<int64_t>(parts.size()) - 1;
  if (n > VARPATHMAX) {
    Refuse("Selection variable error",
           "\"" + name + "\" : too many levels, at most " + std::to_string(VARPATHMAX));
    return;
  }
  // The procedure of the line after the caret's line, in the shown source.
  const int64_t lineno = LINE_CURSOR();
  int64_t found = -1;
  for (int64_t i = 1; i <= LINENB; ++i) {
    if (RLINE[i].line != lineno + 1 || RLINE[i].source != SRCDISPLAYED) continue;
    // Going down from the last row picks the highest one when a procedure has several, as in
    // recursion.
    for (int64_t r = PROCRNB; r >= 1; --r) {
      if (PROCR[r].proc != RLINE[i].proc) continue;
      found = VAR_SEARCH(r, parts.data(), n, isarray);
      break;
    }
    break;
  }
  if (found == -1) found = VAR_SEARCH(1, parts.data(), n, isarray);
  if (found == -1 && n > 1) {
    // Retries with the first two names as one, for a variable whose own name holds a point: A, B,
    // C becomes A.B, C.
    parts[1] += "." + parts[2];
    parts.erase(parts.begin() + 2);
    --n;
    found = VAR_SEARCH(1, parts.data(), n, isarray);
  }
  if (found == -1) {
    Refuse("Selection variable error", "\"" + up + "\" is not a running variable");
    return;
  }
  PANELGADGETSETCURSEL(506, 0);
  SETSELECTTREEVIEWITEM(TREEVAR, VRR[found].treeitem);
}

// Modes 1 and 3 list the selected item and what is below it, other modes the whole tree; 2 and 3
// go to the clipboard, the rest to the log. The walk goes to the child first, then the next
// sibling, then climbs.
void VAR_LIST(int64_t mode) {
  const bool part = mode == 1 || mode == 3;
  int64_t item = part ? GETITEMTREEVIEW(TREEVAR) : GETFIRSTITEMTREEVIEW(TREEVAR);
  if (item <= 0) return;
  const int64_t stopparent = part ? GETPARENTITEMTREEVIEW(TREEVAR, item) : -1;
  const int64_t stopnext = part ? GETNEXTITEMTREEVIEW(TREEVAR, item) : -1;
  std::string text;
  int64_t d = 0;
  while (item > 0) {
    text += std::string(static_cast<size_t>(d * 4), ' ') + GETTEXTTREEVIEW(TREEVAR, item).substr(0, 50) +
            "\r\n";
    const int64_t child = GETCHILDITEMTREEVIEW(TREEVAR, item);
    if (child != 0) {
      item = child;
      ++d;
      continue;
    }
    int64_t next = GETNEXTITEMTREEVIEW(TREEVAR, item);
    while (next == 0) {
      item = GETPARENTITEMTREEVIEW(TREEVAR, item);
      --d;
      // Climbing to the parent of the starting item means its subtree is finished.
      if (item == 0 || (part && item == stopparent)) {
        item = 0;
        break;
      }
      next = GETNEXTITEMTREEVIEW(TREEVAR, item);
    }
    if (item == 0 || (part && next == stopnext)) break;
    item = next;
  }
  if (mode == 2 || mode == 3) {
    SETCLIPBOARDTEXT(text);
    return;
  }
  VLOG += text;
  if (LOGTYP == 2) PASTEEDITOR(330, text);
}

// With first 10 and count 5, a kept row 12 is cleared, 20 becomes 15 and 9 stays.
void VARFIND_ROWSGONE(int64_t first, int64_t count) {
  if (count <= 0 || VARFIND.vrr < first) return;
  if (VARFIND.vrr < first + count) {
    VARFIND.vrr = -1;
    VARFIND.adr = 0;
    VARFIND.treeitem = 0;
  } else {
    VARFIND.vrr -= count;
  }
}
