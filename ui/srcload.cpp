#include "ui/srcload.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "debuginfo/diag.h"
#include "debuginfo/tables.h"
#include "kit/kit.h"
#include "sview/sview.h"
#include "ui/mainwin.h"
#include "ui/srcview.h"

int64_t CURRENTDOC = 0;
int64_t OLDSCINTILLA = 0;
char SOURCEBUF[SOURCEMAX + 1];

namespace {

// Bytes at the start of SOURCEBUF that may be non-zero; the rest is zero.
int64_t BUFUSED = 0;

// The documents the source table holds a reference to, one per source of
// the last load, with the path each was read from.
struct TLOADED {
  int64_t doc;
  std::string path;
};
std::vector<TLOADED> LOADED;

intptr_t SEND(unsigned int msg, uintptr_t wp = 0, intptr_t lp = 0) { return SCI_SEND(HSCINT, msg, wp, lp); }

void BUFCLEAR() {
  std::memset(SOURCEBUF, 0, static_cast<size_t>(BUFUSED));
  BUFUSED = 0;
}

void BUFSET(const char* text) {
  BUFCLEAR();
  BUFUSED = static_cast<int64_t>(std::strlen(text));
  std::memcpy(SOURCEBUF, text, static_cast<size_t>(BUFUSED));
}

// Reads an existing file into the buffer: at most its size as stat'ed and
// never more than SOURCEMAX bytes. Whatever could be read stays.
void BUFREAD(const std::string& path, int64_t statsize) {
  BUFCLEAR();
  // Not blocking: a source path naming a pipe must not hang the debugger.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  int64_t size = statsize;
  struct stat st;
  if (fd >= 0 && fstat(fd, &st) == 0) size = st.st_size;
  if (size > SOURCEMAX) {
    MESSBOX("Loading Source error", "File : " + path + " too large (" + std::to_string(size) + ">" +
                                        std::to_string(SOURCEMAX) + ") not loaded");
  } else if (fd >= 0) {
    while (BUFUSED < size) {
      ssize_t n = read(fd, SOURCEBUF + BUFUSED, static_cast<size_t>(size - BUFUSED));
      if (n <= 0) break;
      BUFUSED += n;
    }
  }
  if (fd >= 0) close(fd);
}

// Gives back the table's references to the documents of sources `from` and
// after: every one but the shown one; the shown one's reference passes to
// OLDSCINTILLA, to be given back once the next load shows a document of its
// own.
void RELEASE_OWNED(size_t from) {
  int64_t shown = SEND(SCI_GETDOCPOINTER);
  for (size_t i = from; i < LOADED.size(); i++) {
    int64_t doc = LOADED[i].doc;
    if (doc == 0) continue;
    if (doc == shown) {
      if (OLDSCINTILLA != 0 && OLDSCINTILLA != shown) SEND(SCI_RELEASEDOCUMENT, 0, static_cast<intptr_t>(OLDSCINTILLA));
      OLDSCINTILLA = shown;
    } else {
      SEND(SCI_RELEASEDOCUMENT, 0, static_cast<intptr_t>(doc));
    }
    if (i <= static_cast<size_t>(SRCMAX) && SOURCEPTR[i] == doc) SOURCEPTR[i] = 0;
  }
  if (from < LOADED.size()) LOADED.resize(from);
}

// The documents of the last load serve again when it read the same sources.
bool KEPT_MATCH(int64_t first) {
  if (SOURCENB < 0 || static_cast<int64_t>(LOADED.size()) != SOURCENB + 1) return false;
  for (int64_t i = first; i <= SOURCENB; i++) {
    if (LOADED[static_cast<size_t>(i)].path != SOURCE[i]) return false;
  }
  return true;
}

}  // namespace

double FILE_DATE(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return 0;
  return static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) / 1e9;
}

void SOURCES_LOAD(int64_t first, double exedate) {
  if (FLAGRESTART != -1) {
    FLAGRESTART = -1;
    if (KEPT_MATCH(first)) {
      for (int64_t i = 0; i <= SOURCENB; i++) SOURCEPTR[i] = LOADED[static_cast<size_t>(i)].doc;
      LINECUR_UNCOLOR();
      return;
    }
  }
  if (first < 0) first = 0;
  // Documents still held for the sources to load are given back first.
  RELEASE_OWNED(static_cast<size_t>(first));
  STATUSBAR_TEXT(0, "Loading sources");
  bool missing = false;
  bool made = false;
  for (int64_t i = first; i <= SOURCENB && i <= SRCMAX; i++) {
    const std::string& path = SOURCE[i];
    struct stat st;
    bool exists = stat(path.c_str(), &st) == 0;
    if (exists) {
      BUFREAD(path, st.st_size);
    } else {
      if (!missing) {
        MESSBOX("Loading Source error", "File : " + path + " not found" + "\n" + "\n" +
                                            "This message appears only one time even if many files are missing");
        missing = true;
      }
      OUTPUT_LNX("Loading Source error File : " + path + " not found");
      BUFSET("No File");
    }
    const char* text = SOURCEBUF;
    std::string notice;
    if (static_cast<uint8_t>(SOURCEBUF[0]) == 0xFF && static_cast<uint8_t>(SOURCEBUF[1]) == 0xFE) {
      MESSBOX("Maybe something to do", "the source code contains a BOM code so --> unicode");
      // Not shown: its document says why.
      notice = "File : " + path + " is UTF-16 (byte-order mark FF FE), not shown\n";
      text = notice.c_str();
    }
    // The first load gives the view's own first document to its first
    // source; every other source gets a new one. The table holds one
    // reference to each, the view its own to the one it shows.
    if (made || CURRENTDOC != 0 || OLDSCINTILLA != 0) SEND(SCI_SETDOCPOINTER, 0, 0);
    int64_t doc = SEND(SCI_GETDOCPOINTER);
    SEND(SCI_ADDREFDOCUMENT, 0, static_cast<intptr_t>(doc));
    SOURCEPTR[i] = doc;
    if (LOADED.size() < static_cast<size_t>(i)) LOADED.resize(static_cast<size_t>(i), TLOADED{0, ""});
    LOADED.push_back({doc, path});
    if (!made) CURRENTDOC = doc;
    made = true;
    SEND(SCI_SETREADONLY, 0);
    SEND(SCI_SETTEXT, 0, reinterpret_cast<intptr_t>(text));
    SEND(SCI_SETREADONLY, 1);
    if (exists && FILE_DATE(path) > exedate) {
      MESSBOX("Loading source file", "WARNING Date of " + path + "\r" + " is > date of exe");
    }
  }
  if (made) {
    SEND(SCI_SETDOCPOINTER, 0, static_cast<intptr_t>(CURRENTDOC));
    if (OLDSCINTILLA != 0) {
      SEND(SCI_RELEASEDOCUMENT, 0, static_cast<intptr_t>(OLDSCINTILLA));
      OLDSCINTILLA = 0;
    }
  }
}

void RELEASE_DOC(int64_t flag) {
  if (flag == 1) RELEASE_OWNED(0);
}
