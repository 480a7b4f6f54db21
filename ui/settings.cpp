/*
 * Keeps the user's settings and the list of recent executables, and carries them to and from a
 * text file of "[KEY]=value" lines. INI_READ fills the shared tables and flags and adjusts the
 * toolbar, so the main window must exist by then. INI_WRITE gathers the present values with
 * FileText and replaces the file through a temporary one, keeping the previous file as a backup.
 * SETTINGS_OPEN, SETTINGS_GADGET and SETTINGS_UPDATE serve the settings window, whose changes
 * reach the disk at the next INI_WRITE.
 */
#include "ui/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>

#include "control/proclist.h"
#include "debuginfo/tables.h"
#include "inspect/dump.h"
#include "inspect/format.h"
#include "inspect/varfind.h"
#include "inspect/vars.h"
#include "kit/kit.h"
#include "ui/dialogs.h"
#include "ui/mainwin.h"
#include "ui/startup.h"

// Bit n shows (1) or hides (0) button 600 + n. With -1 every bit is set, so all eleven are shown.
int64_t SETBUTTONS = -1;
uint8_t FLAGLOG = 0;
int64_t FONTSIZE = 8;
int64_t FONTCOLOR = 0;
// INI_READ leaves the file's font and window values in these and does not apply them. FileText
// writes the live font values and window geometry, not these copies.
std::string RESTOREFONTNAME;
int64_t RESTOREFONTSIZE = 0;
int64_t RESTOREFONTCOLOR = 0;
int64_t RESTOREX = 0;
int64_t RESTOREY = 0;
int64_t RESTOREW = 0;
int64_t RESTOREH = 0;

uint8_t FLAGASCII = 0;
// These take the place of the readers' stand-ins.
int64_t LOGTYP = 0;
uint8_t FLAGVERBOSE = 0;

// Replaces the executable's folder when not empty; see INI_FOLDER.
std::string INIDIR;

namespace {

constexpr const char* ININAME = "quintrel.ini";
constexpr const char* INISAVE = "quintrelsav.ini";

constexpr int64_t TOOLBARFIRST = 600;  // the run buttons 600..610
constexpr int64_t TOOLBARN = 11;
// Switch 928 + n belongs to button 600 + n and to bit n of SETBUTTONS.
constexpr int64_t SWITCHFIRST = 928;   // their switches 928..938

// A value holding a line break would start a line of its own in the file.
bool HasBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

// A path that can name a file and stays one line in the file.
bool PathFits(const std::string& s) {
  // A NUL inside the string would make the C file calls see a shorter path than the one stored.
  return !s.empty() && !HasBreak(s) && s.find('\0') == std::string::npos;
}

std::string WithoutBreaks(std::string s) {
  // Packs the kept characters forward in place. The write position never passes the read position,
  // so no unread character is overwritten: "a\r\nb" becomes "ab".
  std::string::size_type w = 0;
  for (char c : s)
    if (c != '\r' && c != '\n') s[w++] = c;
  s.resize(w);
  return s;
}

// Trailing blanks off; a "\r" of a CR-LF line end counts as one.
void TrimEnd(std::string& s) {
  std::string::size_type n = s.size();
  while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\r')) --n;
  s.resize(n);
}

// Tests presence only: a folder passes too, and a file without read permission counts as existing.
bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

bool WriteAll(int fd, const std::string& text) {
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    // write may take only part of the text, so the loop goes on from where it stopped; an
    // interrupted call is simply repeated.
    ssize_t n = write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

std::string FileText() {
  std::string t;
  auto line = [&t](const char* key, const std::string& value) {
    t += key;
    t += value;
    t += '\n';
  };
  // The order of lines matters: INI_READ gives CMD, WTC and BRK lines to the latest EXE line.
  // Skipped slots leave no gap, so the entries after them move up at the next read.
  for (int64_t i = 0; i <= EXEMAX; ++i) {
    if (!PathFits(SAVEXE[i])) continue;
    line("[EXE]=", SAVEXE[i]);
    const std::string cmd = WithoutBreaks(CMDEXE[i]);
    if (!cmd.empty()) line("[CMD]=", cmd);
    for (int64_t j = 0; j <= WTCHMAX; ++j) {
      // The watch list ends at its first empty slot; anything behind it is not saved.
      if (WTCHEXE[i][j].empty()) break;
      if (!HasBreak(WTCHEXE[i][j])) line("[WTC]=", WTCHEXE[i][j]);
    }
    // Slots count from 1, and empty ones are skipped rather than ending the list. Texts in slots 1
    // and 3 come back in slots 1 and 2.
    for (int64_t k = 1; k <= BRKMAX; ++k) {
      if (!BRKEXE[i][k].empty() && !HasBreak(BRKEXE[i][k])) line("[BRK]=", BRKEXE[i][k]);
    }
  }
  line("[FTN]=", WithoutBreaks(FONTNAME));
  line("[FTS]=", std::to_string(FONTSIZE));
  line("[FTC]=", std::to_string(FONTCOLOR));
  line("[LOG]=", std::to_string(FLAGLOG));
  line("[TRC]=", std::to_string(FLAGTRACE));
  // Asked of the window itself, so the file must be written while HMAIN is still open.
  line("[WDX]=", std::to_string(WINDOWX(HMAIN)));
  line("[WDY]=", std::to_string(WINDOWY(HMAIN)));
  line("[WDW]=", std::to_string(WINDOWWIDTH(HMAIN)));
  line("[WDH]=", std::to_string(WINDOWHEIGHT(HMAIN)));
  line("[BUT]=", std::to_string(SETBUTTONS));
  return t;
}

void Fallback(int64_t id) {
  MESSBOX("Gadget/menu/button feature not implemented", "sorry option=" + std::to_string(id), 0);
}

}  // namespace

std::string INI_FOLDER() {
  std::string dir = INIDIR;
  if (dir.empty()) {
    char buf[4096];
    // readlink adds no terminating NUL, so its return value is the only length to go by. On
    // failure the current folder "." is used.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    dir.assign(buf, static_cast<size_t>(n));
    std::string::size_type s = dir.rfind('/');
    if (s == std::string::npos) return ".";
    dir.resize(s);
    // An executable directly in the root, such as "/prog", leaves an empty string after the cut.
    if (dir.empty()) return "/";
    return dir;
  }
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

// Reads a leading number and ignores what follows it: " 12ab" gives 12, "&HFF" gives 255, "&B101"
// gives 5, and text without a number gives 0.
int32_t VALINT(const std::string& text) {
  const size_t n = text.size();
  size_t i = 0;
  while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
  // Unsigned, so a number that is too long wraps modulo 2^32 instead of overflowing a signed type:
  // "4294967297" gives 1 and "&HFFFFFFFF" gives -1.
  uint32_t v = 0;
  if (i < n && text[i] == '&') {
    int base = 0;
    if (i + 1 < n) {
      switch (text[i + 1]) {
        case 'H': case 'h': base = 16; break;
        case 'O': case 'o': base = 8; break;
        case 'B': case 'b': base = 2; break;
        default: break;
      }
    }
    if (base == 0) return 0;
    for (i += 2; i < n; ++i) {
      const char c = text[i];
      // 99 lies above each base, so a character that is no digit stops the loop at the same test
      // as a digit too large for the base.
      int d = 99;
      if (c >= '0' && c <= '9') d = c - '0';
      else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
      else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
      if (d >= base) break;
      v = v * static_cast<uint32_t>(base) + static_cast<uint32_t>(d);
    }
    return static_cast<int32_t>(v);
  }
  bool neg = false;
  if (i < n && (text[i] == '-' || text[i] == '+')) {
    neg = text[i] == '-';
    ++i;
  }
  for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i)
    v = v * 10u + static_cast<uint32_t>(text[i] - '0');
  if (neg) v = 0u - v;
  return static_cast<int32_t>(v);
}

void INI_READ() {
  const std::string path = INI_FOLDER() + "/" + ININAME;
  struct stat st;
  // Only a plain file is read (a pipe of that name would block).
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  std::ifstream in(path, std::ios::binary);
  if (!in) return;

  // Reached only once the file is open; with no file the tables keep their contents.
  for (int64_t i = 0; i <= EXEMAX; ++i) {
    SAVEXE[i].clear();
    CMDEXE[i].clear();
    for (std::string& w : WTCHEXE[i]) w.clear();
    for (std::string& b : BRKEXE[i]) b.clear();
  }
  // The entry the CMD, WTC and BRK lines go to: -1 before the first kept
  // entry, after a dropped one and after the tenth.
  int64_t cur = -1;
  // next is the free executable slot; wtc and brk are the free slots within the current entry. brk
  // starts at 1 to match FileText.
  int64_t next = 0;
  int64_t wtc = 0;
  int64_t brk = 1;
  std::string line;
  while (std::getline(in, line)) {
    TrimEnd(line);
    // Each key is exactly six characters long. A line of just the key is accepted and carries an
    // empty value.
    if (line.size() < 6) continue;
    const std::string key = line.substr(0, 6);
    std::string value = line.substr(6);
    if (key == "[EXE]=") {
      cur = -1;
      // Executables that no longer exist are dropped and the rest close up: with A, B and C listed
      // and B deleted, A gets slot 0 and C slot 1.
      if (next <= EXEMAX && PathFits(value) && Exists(value)) {
        cur = next++;
        SAVEXE[cur] = value;
        CMDEXE[cur].clear();
        wtc = 0;
        brk = 1;
      }
    } else if (key == "[CMD]=") {
      if (cur >= 0) CMDEXE[cur] = WithoutBreaks(value);
    } else if (key == "[WTC]=") {
      if (cur >= 0 && wtc <= WTCHMAX && !HasBreak(value)) WTCHEXE[cur][wtc++] = value;
    } else if (key == "[BRK]=") {
      if (cur >= 0 && brk <= BRKMAX && !HasBreak(value)) BRKEXE[cur][brk++] = value;
    } else if (key == "[FTN]=") {
      RESTOREFONTNAME = value;
    } else if (key == "[FTS]=") {
      RESTOREFONTSIZE = VALINT(value);
    } else if (key == "[FTC]=") {
      RESTOREFONTCOLOR = VALINT(value);
    } else if (key == "[LOG]=") {
      FLAGLOG = static_cast<uint8_t>(VALINT(value));
    } else if (key == "[TRC]=") {
      FLAGTRACE = static_cast<uint8_t>(VALINT(value));
    } else if (key == "[WDX]=") {
      RESTOREX = VALINT(value);
      // An out-of-range position falls back to 0, which keeps a window last placed on a larger
      // screen from opening out of reach; 1080 itself is still accepted.
      if (RESTOREX < 0 || RESTOREX > 1080) RESTOREX = 0;
    } else if (key == "[WDY]=") {
      RESTOREY = VALINT(value);
      if (RESTOREY < 0 || RESTOREY > 800) RESTOREY = 0;
    } else if (key == "[WDW]=") {
      RESTOREW = VALINT(value);
    } else if (key == "[WDH]=") {
      RESTOREH = VALINT(value);
    } else if (key == "[BUT]=") {
      SETBUTTONS = VALINT(value);
    }
  }

  // Slot 0 becomes the current executable, and the restart button, greyed when built, is enabled
  // only if there is one.
  EXENAME = SAVEXE[0];
  if (!EXENAME.empty()) {
    DISABLEGADGET(613, 0);
    SETTOOLTIPTEXT(613, 614, "Restart " + EXENAME);
  }
  if (SETBUTTONS != -1) {
    // Hides buttons but shows none, relying on all being visible after GUI_INIT. With button 601
    // switched off, -1 becomes -3; bit 1 of -3 is clear, so 601 is hidden again.
    for (int64_t n = 0; n < TOOLBARN; ++n)
      if (((SETBUTTONS >> n) & 1) == 0) HIDEGADGET(TOOLBARFIRST + n, 1);
  }
}

void INI_WRITE() {
  const std::string dir = INI_FOLDER();
  const std::string ini = dir + "/" + ININAME;
  const std::string save = dir + "/" + INISAVE;
  // In the same folder as the target, because rename cannot cross file systems. The process id
  // keeps two running copies from sharing a name.
  const std::string temp = ini + "." + std::to_string(getpid()) + ".tmp";
  // The new file is complete on disk before either old one is touched, so a
  // failed write leaves both as they were.
  unlink(temp.c_str());
  // O_EXCL refuses an existing name, which is why a leftover is removed first.
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return;
  bool ok = WriteAll(fd, FileText()) && fsync(fd) == 0;
  // close is called before ok is looked at, so the descriptor is released even after a failed
  // write, and an error reported by close counts as well.
  ok = close(fd) == 0 && ok;
  if (!ok) {
    unlink(temp.c_str());
    return;
  }
  // One backup generation: the current file becomes it. A second name for
  // it keeps "quintrel.ini" in place until the new one replaces it.
  if (Exists(ini)) {
    // link fails if the target name exists, so the older backup goes first. Where hard links are
    // not possible, the rename makes the backup instead.
    unlink(save.c_str());
    if (link(ini.c_str(), save.c_str()) != 0) rename(ini.c_str(), save.c_str());
  }
  if (rename(temp.c_str(), ini.c_str()) != 0) unlink(temp.c_str());
}

void SETTINGS_OPEN() {
  SETGADGETTEXT(921, CMDEXE[0]);
  HIDEWINDOW(HSETTINGS, 0);
}

void SETTINGS_UPDATE() {
  // The edited command line is taken over only when 922 is ticked, and the tick is cleared so that
  // it applies once.
  if (GETGADGETSTATE(922)) {
    CMDEXE[0] = WithoutBreaks(GETGADGETTEXT(921));
    SETGADGETSTATE(922, 0);
  }
  AUTOSTEP = VALINT(GETGADGETTEXT(919));
  // The limits 50 and 10000 are themselves allowed. An empty or non-numeric field reads as 0 and
  // so ends up as 50.
  if (AUTOSTEP < 50) {
    AUTOSTEP = 50;
    SETGADGETTEXT(919, "50");
    MESSBOX("Delay for autostepping", "Too small, reset to 50", 0);
  } else if (AUTOSTEP > 10000) {
    AUTOSTEP = 10000;
    SETGADGETTEXT(919, "10000");
    MESSBOX("Delay for autostepping", "Too big, reset to 10000", 0);
  }
}

void SETTINGS_GADGET(int64_t id) {
  if (id >= SWITCHFIRST && id < SWITCHFIRST + TOOLBARN) {
    const int64_t n = id - SWITCHFIRST;
    const int64_t bit = int64_t{1} << n;
    // The switch flips the stored bit without asking the gadget's own state. Id 929 gives n = 1
    // and bit value 2, and so shows or hides button 601.
    if (SETBUTTONS & bit) {
      SETBUTTONS &= ~bit;
      HIDEGADGET(TOOLBARFIRST + n, 1);
    } else {
      SETBUTTONS |= bit;
      HIDEGADGET(TOOLBARFIRST + n, 0);
    }
    return;
  }
  switch (id) {
    case 911:
      LOGTYP = 0;
      break;
    case 912:
      LOGTYP = 1;
      break;
    case 913:
      LOGTYP = 2;
      HIDEWINDOW(HLOGBX, 0);
      break;
    case 916:
      // Flipped between 0 and 1 before the call, so DUMP_SH already sees the new value; the same
      // order holds for FLAGVERBOSE below.
      FLAGASCII = static_cast<uint8_t>(1 - FLAGASCII);
      DUMP_SH();
      break;
    case 917:
      FLAGVERBOSE = static_cast<uint8_t>(1 - FLAGVERBOSE);
      VAR_SH();
      PROC_SH();
      break;
    case 919:
    case 921:
    case 922:
      // Read when the window is closed.
      break;
    default:
      // 914 and 915 (the tracing switches) have no action of their own.
      Fallback(id);
      break;
  }
}
