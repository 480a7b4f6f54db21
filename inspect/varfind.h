// The current selection (VARFIND) and the ways to fill it: from a tree
// item, by a path of names, from the identifier under the source caret; and
// the proc/var tree as text for the log or the clipboard.
#pragma once

#include <cstdint>
#include <string>

// The in-memory text of the log window, filled by VAR_LIST.
extern std::string VLOG;
// Log mode: 2 continuous (the log editor 330 gets each list too).
extern int64_t LOGTYP;
// Longest name path of VAR_TIP.
constexpr int VARPATHMAX = 10;

// The VRR row of the item selected in tree 507 (negated for a field); 0
// after a refusal, which has shown its message.
int64_t VAR_FIND();
// Fills VARFIND from the selection of a tree (its widget handle): the proc/
// var tree gives the row or -1; the watched tree 0 or -1; the show/expand
// tree the line index or 0.
int64_t VAR_FIND2(int64_t widget);
// Fills VARFIND from VRR row n.
void VAR_FILL(int64_t n);
// The VRR row of the top-level variable whose subtree holds `item`, 0 none.
int64_t VAR_PARENT(int64_t item);
// Row of instance r named by names[1..n] (a variable, then fields below
// it); `isarray` 1 asks the last one to be an array, 0 not to be. -1 none.
int64_t VAR_SEARCH(int64_t r, const std::string* names, int64_t n, int64_t isarray,
                   int64_t unused = 0);
// "Show var": the variable named under the caret of the source view is
// selected and revealed in tree 507.
void VAR_TIP();
// The name under the caret of a line as VAR_TIP takes it: `line` as the
// source view gives it, `p` the number of characters before the caret.
std::string VAR_TIPNAME(const std::string& line, int64_t p);
// The tree as indented text: 0 all to the log, 1 the selected subtree to
// the log, 2 all to the clipboard, 3 the selected subtree to the clipboard.
void VAR_LIST(int64_t mode);
// Running-variable rows first .. first + count - 1 are gone and the rows
// above moved down by count: the selection follows its row, or is dropped
// when its row went.
void VARFIND_ROWSGONE(int64_t first, int64_t count);
