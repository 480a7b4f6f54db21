/*
 * Gives the debugger's global tables and counters their storage and starting values, and holds the
 * few routines that set them up. LOAD_RESET rewinds the counters for a new program,
 * BASICTYPES_INIT writes the type rows that user types build on, and LIST_INSERT threads names
 * into sorted lists kept in arrays.
 */
#include "tables.h"

#include <cstring>

std::string SOURCE[SRCMAX + 1];
std::string SRCNAME[SRCMAX + 1];
int64_t SOURCEPTR[SRCMAX + 1];
TLISTNODE SRCLIST[SRCMAX + 2];
// -1 means no source yet, because row 0 is a real row.
int64_t SOURCENB = -1;
int64_t SRCLISTFIRST = -1;

TRLINE RLINE[LINEMAX + 1];
int64_t LINENB = 0;

TPROC PROC[PROCMAX + 2];
TLISTNODE PROCLIST[PROCMAX + 1];
int64_t PROCNB = 0;
int64_t PROCLISTFIRST = -1;

TVRB VRB[VRBMAX + 1];
int64_t VRBGBL = 0;
// Locals share VRB with the globals and start above them, the first at row 3001.
int64_t VRBLOC = GBLMAX;

TUDT UDT[TYPEMAX + 1];
int64_t UDTMAX = 0;

TCUDT CUDT[CUDTMAX + 1];
int64_t CUDTNB = 0;

TARR ARR[ARRMAX + 1];
int64_t ARRNB = 0;

TDLL DLLDATA[DLLMAX + 1];
int64_t DLLNB = 0;

int64_t SOURCEIX = 0;
int64_t PROCNEW = -1;
int64_t PROCMAIN = 0;
uint8_t FLAGMAIN = 1;
uint64_t PROCFN = 0;
int64_t UDTCPT = 0;
int64_t CUDTNBSAV = 0;
int64_t SRCSTART = 0;

TPROCR PROCR[PROCRMAX + 2];
int64_t PROCRNB = 0;

TVRR VRR[VRRMAX + 1];
int64_t VRRNB = 0;

TTHREAD THREAD[THREADMAX + 1];
std::atomic<int64_t> THREADNB{-1};
std::atomic<int32_t> THREADCUR{0};
int32_t THREADSEL = 0;

TBRKOL BRKOL[BRKMAX + 1];
int64_t BRKNB = 0;
TBRKV BRKV;

TWTCH WTCH[WTCHMAX + 1];
int64_t WTCHCPT = 0;

TVARFIND VARFIND;
TREGS REGS{};

std::atomic<int64_t> RUNTYPE{RTNONE};
std::atomic<int64_t> STOPCODE{0};
// Indexed by the stop code, so the order must follow the CS constants: entry 8 is the text of
// CSACCVIOL.
const char* const STOPLIBEL[STOPLIBMAX + 1] = {
    "",           "BP On line",   "BP perm/tempo",    "BP cond",        "BP var",
    "BP mem",     "BP count",     "Halt by user",     "Access violation", "thread created",
    "Exception",  "multi threads", "", "", "", "", "", "", "", "", ""};
std::atomic<int64_t> DEBUGEVENT{DENONE};
std::atomic<int64_t> DEBUGDATA{0};
std::atomic<uint8_t> PRUN{0};
std::atomic<int64_t> CCSTATE{0};
std::atomic<int64_t> FIRSTTIME{0};
std::atomic<int64_t> FLAGHALT{0};
std::atomic<uint8_t> FLAGATTACH{0};
std::atomic<uint8_t> FLAGKILL{0};
std::atomic<int64_t> AFTERKILLED{-1};
int64_t FLAGRESTART = -1;
int64_t FLAGWTCH = 0;
uint8_t FLAGUPDATE = 1;
int64_t AUTOSTEP = 50;
double FASTTIMER = 0;
int64_t RLINECUR = 0;
int64_t PROCSV = 0;
uint64_t PROCSK = 0;
uint64_t PROCCURAD = 0;
std::atomic<int32_t> THREADNEWID{0};
std::atomic<int64_t> THREADNEWIDCOUNT{0};
std::atomic<int32_t> STATUSSAVED{0};
std::atomic<int32_t> THREADSAVED{0};
std::atomic<int32_t> PID{0};
int32_t DBGPID = 0;
std::string EXENAME;
double EXEDATE = 0;

std::string SAVEXE[EXEMAX + 1];
std::string CMDEXE[EXEMAX + 1];
std::string WTCHEXE[EXEMAX + 1][WTCHMAX + 1];
std::string BRKEXE[EXEMAX + 1][BRKMAX + 1];

void LIST_INSERT(TLISTNODE* list, const char* name, int64_t i, int64_t& head) {
  TLISTNODE& node = list[i];
  // Only the pointer is kept, so the name must stay alive and unchanged while the list is in use.
  node.text = name;
  if (i == 1 || head < 0) {
    node.prev = -1;
    node.next = -1;
    head = 1;
    return;
  }
  int64_t cur = head;
  // strcmp compares as unsigned bytes; a prefix sorts first.
  while (std::strcmp(name, list[cur].text) > 0) {
    if (list[cur].next == -1) {
      list[cur].next = i;
      node.prev = cur;
      node.next = -1;
      return;
    }
    cur = list[cur].next;
  }
  // The walk stops at the first name not smaller, so an equal name goes in before the one already
  // there.
  node.next = cur;
  node.prev = list[cur].prev;
  if (list[cur].prev == -1) {
    head = i;
  } else {
    list[list[cur].prev].next = i;
  }
  // Must come last: the lines above still need the old predecessor of cur.
  list[cur].prev = i;
}

void LOAD_RESET() {
  VRBGBL = 0;
  VRBLOC = GBLMAX;
  SOURCENB = -1;
  DLLNB = 0;
  PROCNB = 0;
  LINENB = 0;
  CUDTNB = 0;
  ARRNB = 0;
  UDTCPT = 0;
  UDTMAX = 0;
  PROCFN = 0;
  PROCNEW = -1;
  PROCLISTFIRST = -1;
  FLAGMAIN = 1;
  // Row PROCNB + 1 bounds the current locals, so with no procedure yet row 1 carries the start,
  // 3001.
  PROC[1].firstlocal = GBLMAX + 1;
}

// The position in the list is the type code: entry 9, Integer, is TYPEINTEGER. PARSE_UDT compares
// field widths with these sizes to detect bitfields, so a changed size alters that result.
void BASICTYPES_INIT() {
  static const struct {
    const char* name;
    int64_t size;
  } basic[17] = {{"Unknown", 0}, {"long", 4},     {"Byte", 1},     {"Ubyte", 1},   {"Zstring", 8},
                 {"Short", 2},   {"Ushort", 2},   {"Void", 8},     {"Ulong", 4},   {"Integer", 8},
                 {"Uinteger", 8}, {"Single", 4},  {"Double", 8},   {"String", 24}, {"Fstring", 8},
                 {"fb_Object", 8}, {"Boolean", 1}};
  for (int i = 0; i < 17; ++i) {
    UDT[i] = TUDT();
    UDT[i].name = basic[i].name;
    UDT[i].size = basic[i].size;
  }
}
