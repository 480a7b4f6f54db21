// Record types and fixed-capacity global tables of the program under test:
// the debug-information tables (filled by the record reader) and the run-time
// tables (procedure instances, running variables, threads, breakpoints,
// watches, selection, registers, run state, remembered executables).
//
// Every row of every table exists for the whole life of the debugger; rows are
// constructed zeroed before main runs. A new program resets the counters only.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

// ---------------------------------------------------------------------------
// Capacities: the last row index of each table.
constexpr int64_t SRCMAX = 1000;     // SOURCE, SRCNAME, SOURCEPTR, SRCLIST: 0..1000
constexpr int64_t LINEMAX = 100000;  // RLINE 0..100000
constexpr int64_t PROCMAX = 20000;   // PROC, PROCLIST 0..20000
constexpr int64_t GBLMAX = 3000;     // VRB globals 1..3000
constexpr int64_t VRBMAX = 20000;    // VRB locals 3001..20000
constexpr int64_t TYPEMAX = 80000;   // UDT 0..80000 (80000 is the bitfield mark)
constexpr int64_t CUDTMAX = 100000;  // CUDT 0..100000
constexpr int64_t ARRMAX = 1500;     // ARR 0..1500
constexpr int64_t DLLMAX = 300;      // DLLDATA 0..300
constexpr int64_t PROCRMAX = 50000;  // PROCR 0..50000
constexpr int64_t VRRMAX = 200000;   // VRR 0..200000
constexpr int64_t THREADMAX = 50;    // THREAD 0..50
constexpr int64_t BRKMAX = 10;       // BRKOL 0..10
constexpr int64_t WTCHMAX = 19;      // WTCH 0..19
constexpr int64_t EXEMAX = 9;        // SAVEXE 0..9
constexpr int64_t STOPLIBMAX = 20;   // STOPLIBEL 0..20
constexpr int ARRDIMMAX = 6;         // bound pairs of a static array
constexpr int WTCHLEVELS = 11;       // levels of a watch's name path

// ---------------------------------------------------------------------------
// Codes shared by every subsystem.

// Data type codes: rows of UDT. 0..16 basic, 17 unused, 18.. user types.
constexpr int64_t TYPEUNKNOWN = 0;
constexpr int64_t TYPELONG = 1;
constexpr int64_t TYPEBYTE = 2;
constexpr int64_t TYPEUBYTE = 3;
constexpr int64_t TYPEZSTRING = 4;
constexpr int64_t TYPESHORT = 5;
constexpr int64_t TYPEUSHORT = 6;
constexpr int64_t TYPEVOID = 7;
constexpr int64_t TYPEULONG = 8;
constexpr int64_t TYPEINTEGER = 9;
constexpr int64_t TYPEUINTEGER = 10;
constexpr int64_t TYPESINGLE = 11;
constexpr int64_t TYPEDOUBLE = 12;
constexpr int64_t TYPESTRING = 13;
constexpr int64_t TYPEFSTRING = 14;
constexpr int64_t TYPEFBOBJECT = 15;
constexpr int64_t TYPEBOOLEAN = 16;
constexpr int64_t TYPEBASICLAST = 17;  // a code of 17 or less is a basic type
constexpr int64_t KBITFIELD = 80000;

// Pointer-level codes.
constexpr int32_t KPTRSUB = 200;
constexpr int32_t KPTRFUNC = 220;

// Storage kinds.
constexpr uint8_t SKLOCAL = 1;
constexpr uint8_t SKSHARED = 2;
constexpr uint8_t SKSTATIC = 3;
constexpr uint8_t SKBYREF = 4;
constexpr uint8_t SKBYVAL = 5;
constexpr uint8_t SKCOMMON = 6;

// Run modes (RUNTYPE).
constexpr int64_t RTRUN = 0;
constexpr int64_t RTSTEP = 1;
constexpr int64_t RTAUTO = 2;
constexpr int64_t RTNONE = 3;
constexpr int64_t RTFREE = 4;
constexpr int64_t RTEND = 5;
constexpr int64_t RTCRASH = 6;

// Stop reasons (STOPCODE), texts in STOPLIBEL.
constexpr int64_t CSSTEP = 0;
constexpr int64_t CSLINE = 1;
constexpr int64_t CSBRK = 2;
constexpr int64_t CSCOND = 3;
constexpr int64_t CSVAR = 4;
constexpr int64_t CSMEM = 5;
constexpr int64_t CSCOUNT = 6;
constexpr int64_t CSHALT = 7;
constexpr int64_t CSACCVIOL = 8;
constexpr int64_t CSNEWTHRD = 9;
constexpr int64_t CSEXCEPT = 10;
constexpr int64_t CSMULTI = 11;

// Debug events (DEBUGEVENT).
constexpr int64_t DENONE = 0;
constexpr int64_t DESTOP = 1;
constexpr int64_t DELOAD = 2;
constexpr int64_t DENEWTHRD = 3;
constexpr int64_t DEEND = 4;
constexpr int64_t DETHRDEND = 5;
constexpr int64_t DEDLLLOAD = 6;
constexpr int64_t DEDLLUNLOAD = 7;
constexpr int64_t DEEXCEPT = 8;

// Commands of the request slot (MSGCMD).
constexpr int64_t KPT_EXIT = 0;
constexpr int64_t KPT_CONT = 1;
constexpr int64_t KPT_CONTALL = 2;
constexpr int64_t KPT_GETREGS = 3;
constexpr int64_t KPT_SETREGS = 4;
constexpr int64_t KPT_CCSET = 5;
constexpr int64_t KPT_CCALL = 6;
constexpr int64_t KPT_WRITEMEM = 7;
constexpr int64_t KPT_READMEM = 8;
constexpr int64_t KPT_RESTORE = 9;
constexpr int64_t KPT_KILL = 11;
constexpr int64_t KPT_SSTEP = 12;
constexpr int64_t KPT_XIP = 13;
constexpr int64_t KPT_SIGNAL = 14;

// Breakpoint kinds and commands.
constexpr int BPPERM = 1;
constexpr int BPCONDVAL = 2;
constexpr int BPCONDVAR = 3;
constexpr int BPCOUNT = 4;
constexpr int BPTEMPO = 5;
constexpr int BPTOGGLE = 6;
constexpr int BPCHGCOUNT = 7;
constexpr int BPRSTCOUNT = 8;
constexpr int BPCURSOR = 9;
constexpr int BPSKIP = 10;
constexpr int BPEOP = 11;
constexpr int BPXOP = 12;
constexpr int BPDISABLED = 50;

// Comparison codes.
constexpr int CMPEQ = 32;
constexpr int CMPNE = 16;
constexpr int CMPGT = 8;
constexpr int CMPLT = 4;
constexpr int CMPGE = 2;
constexpr int CMPLE = 1;

// Watch states.
constexpr int64_t WSFREE = -1;
constexpr int64_t WSGLOBAL = 0;
constexpr int64_t WSMEM = -2;
constexpr int64_t WSPENDING = -3;
constexpr int64_t WSRESTORED = -4;
constexpr int64_t WTCHALL = 9999999;

// Thread states.
constexpr int64_t TSRUN = 0;
constexpr int64_t TSSTOP = 1;
constexpr int64_t TSBLOCK = 2;
constexpr int64_t TSNEW = 3;
constexpr int64_t TSOUT = 4;

// ---------------------------------------------------------------------------
// Debug-information records.

// One procedure of the program under test.
class TPROC {
 public:
  std::string name;
  uint64_t db = 0;        // start address
  uint64_t firstadr = 0;  // first line after the prologue
  uint64_t epiladr = 0;   // epilog address
  uint64_t endadr = 0;    // end address
  uint16_t source = 0;
  int32_t line = 0;  // declaration line; -1 added by the compiler
  int64_t firstlocal = 0;
  int64_t rettype = 0;
  int32_t retptr = 0;
  int64_t treeitem = 0;
  uint8_t enabled = 0;
};

// One variable or parameter declaration.
class TVRB {
 public:
  std::string name;
  int64_t type = 0;
  int64_t adr = 0;  // absolute address, or offset from the frame base
  uint8_t storage = 0;
  int64_t arr = 0;  // 0 none, -1 dynamic array, else ARR row
  int32_t ptrlevel = 0;
};

// One type: basic, user-defined or enumeration.
class TUDT {
 public:
  std::string name;
  int64_t firstcomp = 0;
  int64_t lastcomp = 0;
  int64_t size = 0;
  int64_t enumidx = 0;
};

// One field of a user-defined type, or one enumerator.
class TCUDT {
 public:
  std::string name;
  int64_t type = 0;  // field: type code or KBITFIELD; enumerator: value
  int64_t offset = 0;
  int64_t bitpos = 0;
  int64_t bitwidth = 0;
  int64_t arr = 0;
  int32_t ptrlevel = 0;
};

// Bounds of one static array.
struct TARRBOUND {
  int64_t lbound = 0;
  int64_t ubound = 0;
};
struct TARR {
  int64_t nbdim = 0;
  TARRBOUND dim[ARRDIMMAX];
};

// One executable line.
struct TRLINE {
  uint64_t adr = 0;
  int64_t line = 0;
  uint8_t savedbyte = 0;
  uint16_t proc = 0;
  uint16_t source = 0;
};

// Node of a sorted doubly linked list kept in an array.
struct TLISTNODE {
  int64_t prev = 0;
  int64_t next = 0;
  const char* text = nullptr;  // owned by the table that holds the name
};

// One shared library (never filled on this platform).
class TDLL {
 public:
  int64_t handle = 0;
  uint64_t base = 0;
  int64_t treeitem = 0;
  int64_t firstgbl = 0;
  int64_t nbgbl = 0;
  int64_t firstline = 0;
  int64_t lastline = 0;
  std::string name;
};

// ---------------------------------------------------------------------------
// Debug-information tables and their counters.

extern std::string SOURCE[SRCMAX + 1];
extern std::string SRCNAME[SRCMAX + 1];
extern int64_t SOURCEPTR[SRCMAX + 1];
extern TLISTNODE SRCLIST[SRCMAX + 2];  // nodes 1..SOURCENB+1
extern int64_t SOURCENB;
extern int64_t SRCLISTFIRST;

extern TRLINE RLINE[LINEMAX + 1];
extern int64_t LINENB;

extern TPROC PROC[PROCMAX + 2];  // row PROCNB+1 carries the end of the last local range
extern TLISTNODE PROCLIST[PROCMAX + 1];
extern int64_t PROCNB;
extern int64_t PROCLISTFIRST;

extern TVRB VRB[VRBMAX + 1];
extern int64_t VRBGBL;
extern int64_t VRBLOC;

extern TUDT UDT[TYPEMAX + 1];
extern int64_t UDTMAX;

extern TCUDT CUDT[CUDTMAX + 1];
extern int64_t CUDTNB;

extern TARR ARR[ARRMAX + 1];
extern int64_t ARRNB;

extern TDLL DLLDATA[DLLMAX + 1];
extern int64_t DLLNB;

// Load state kept beside the tables.
extern int64_t SOURCEIX;
extern int64_t PROCNEW;
extern int64_t PROCMAIN;
extern uint8_t FLAGMAIN;
extern uint64_t PROCFN;
extern int64_t UDTCPT;
extern int64_t CUDTNBSAV;
extern int64_t SRCSTART;

// Inserts node i into the sorted list `list`; the head is updated in place.
// Node 1, or any node into an empty list (head -1), starts the list anew.
void LIST_INSERT(TLISTNODE* list, const char* name, int64_t i, int64_t& head);

// Writes the basic-type rows 0..16 of UDT.
void BASICTYPES_INIT();

// The debug-information counters a new program under test starts from
// (rows are not cleared; the basic types stay).
void LOAD_RESET();

// ---------------------------------------------------------------------------
// Run-time records.

// One running instance of a procedure.
struct TPROCR {
  uint64_t frame = 0;
  uint64_t retadr = 0;
  int64_t proc = 0;
  int64_t treeitem = 0;
  int64_t callline = 0;
  int64_t tid = 0;
  int64_t firstvrr = 0;
};

// One running variable, or one field of a running variable.
struct TVRR {
  uint64_t adr = 0;
  int64_t treeitem = 0;
  int64_t decl = 0;  // > 0 VRB row, < 0 minus the CUDT row
  uint64_t base = 0;
  int64_t fieldofs = 0;
  int64_t ix[5] = {0, 0, 0, 0, 0};
  int64_t tracked = 0;
};

// One thread of the program under test.
struct TTHREAD {
  int64_t handle = 0;
  int32_t id = 0;
  int64_t procexit = 0;
  int64_t nextline = 0;
  int64_t prevline = 0;
  int64_t callline = 0;
  uint64_t entrysp = 0;
  int64_t createline = 0;
  int64_t treeitem = 0;
  int64_t lastinst = 0;
  int64_t lastnode = 0;
  int64_t state = 0;
  uint64_t lastframe = 0;
};

// One breakpoint; row 0 is the one-shot target of the run commands.
struct TBRKOL {
  uint16_t source = 0;
  int64_t line = 0;
  int64_t rline = 0;
  uint64_t adr = 0;
  uint8_t type = 0;
  int64_t vrr1 = 0;
  int64_t val1 = 0;
  int64_t vrr2 = 0;
  int64_t val2 = 0;
  uint8_t datatype = 0;
  uint8_t value[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  uint8_t cmp = 0;
};

// The single break on a variable's value.
struct TBRKV {
  int64_t datatype = 0;
  uint64_t adr1 = 0;
  uint64_t adr2 = 0;
  int64_t vrr1 = 0;
  int64_t vrr2 = 0;
  uint64_t ownerframe = 0;
  uint8_t value[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  uint8_t cmp = 0;
};

// One watched variable.
class TWTCH {
 public:
  int64_t treeitem = 0;
  uint64_t adr = 0;
  int64_t type = 0;
  int64_t ptrlevel = 0;
  int64_t vrr = 0;
  int64_t state = WSFREE;
  std::string label;
  int64_t dynptr = 0;
  int64_t mode = 0;
  std::string traceval;
  int64_t proc = 0;
  int64_t rowofs = 0;
  int64_t levels = 0;
  std::string names[WTCHLEVELS];
  std::string typenames[WTCHLEVELS];
  int64_t isarray = 0;
};

// The current selection.
class TVARFIND {
 public:
  int64_t type = 0;
  int64_t ptrlevel = 0;
  std::string name;
  int64_t vrb = 0;
  uint64_t adr = 0;
  int64_t vrr = 0;
  int64_t gadget = 0;
  int64_t treeitem = 0;
};

// The x86-64 user register block, in the order the tracing interface uses.
struct TREGS {
  uint64_t r15, r14, r13, r12, rbp, rbx, r11, r10, r9, r8, rax, rcx, rdx, rsi, rdi, orig_rax,
      rip, cs, eflags, rsp, ss, fs_base, gs_base, ds, es, fs, gs;
};

// ---------------------------------------------------------------------------
// Run-time tables.

extern TPROCR PROCR[PROCRMAX + 2];  // row PROCRNB+1 holds the end mark
extern int64_t PROCRNB;

extern TVRR VRR[VRRMAX + 1];
extern int64_t VRRNB;

extern TTHREAD THREAD[THREADMAX + 1];
extern std::atomic<int64_t> THREADNB;
extern std::atomic<int32_t> THREADCUR;
extern int32_t THREADSEL;

extern TBRKOL BRKOL[BRKMAX + 1];
extern int64_t BRKNB;
extern TBRKV BRKV;

extern TWTCH WTCH[WTCHMAX + 1];
extern int64_t WTCHCPT;

extern TVARFIND VARFIND;
extern TREGS REGS;

// ---------------------------------------------------------------------------
// State of a debugging run. Scalars that both threads touch are atomics.

extern std::atomic<int64_t> RUNTYPE;
extern std::atomic<int64_t> STOPCODE;
extern const char* const STOPLIBEL[STOPLIBMAX + 1];
extern std::atomic<int64_t> DEBUGEVENT;
extern std::atomic<int64_t> DEBUGDATA;
extern std::atomic<uint8_t> PRUN;
extern std::atomic<int64_t> CCSTATE;
extern std::atomic<int64_t> FIRSTTIME;
extern std::atomic<int64_t> FLAGHALT;
extern std::atomic<uint8_t> FLAGATTACH;
extern std::atomic<uint8_t> FLAGKILL;
extern std::atomic<int64_t> AFTERKILLED;
extern int64_t FLAGRESTART;
extern int64_t FLAGWTCH;
extern uint8_t FLAGUPDATE;
extern int64_t AUTOSTEP;
extern double FASTTIMER;
extern int64_t RLINECUR;
extern int64_t PROCSV;
extern uint64_t PROCSK;
extern uint64_t PROCCURAD;
extern std::atomic<int32_t> THREADNEWID;
extern std::atomic<int64_t> THREADNEWIDCOUNT;
extern std::atomic<int32_t> STATUSSAVED;
extern std::atomic<int32_t> THREADSAVED;
extern std::atomic<int32_t> PID;
extern int32_t DBGPID;
extern std::string EXENAME;
extern double EXEDATE;

// The remembered executables.
extern std::string SAVEXE[EXEMAX + 1];
extern std::string CMDEXE[EXEMAX + 1];
extern std::string WTCHEXE[EXEMAX + 1][WTCHMAX + 1];
extern std::string BRKEXE[EXEMAX + 1][BRKMAX + 1];
