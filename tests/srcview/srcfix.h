// Shared fixture of the source-view tests: the main window on the kit, the
// source tables filled by hand or from a sample's records, source files in
// a folder of the test's own, and the document registry checked for leaks.
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "control/closing.h"
#include "control/debugrun.h"
#include "debuginfo/reader.h"
#include "debuginfo/symparse.h"
#include "debuginfo/tables.h"
#include "kit/kit.h"
#include "sview/sview.h"
#include "sview/svmodel.h"
#include "ui/dialogs.h"
#include "ui/images.h"
#include "ui/mainwin.h"
#include "ui/srcload.h"
#include "ui/srcview.h"

namespace srcfix {

inline intptr_t S(unsigned int m, uintptr_t w = 0, intptr_t l = 0) { return SCI_SEND(HSCINT, m, w, l); }
inline int64_t SHOWN() { return S(SCI_GETDOCPOINTER); }
inline TSVDOC* DOC(int64_t d) { return SV_DOCPTR(d); }

// Whole text of a document, or "<freed>".
inline std::string DOCTEXT(int64_t d) {
  TSVDOC* p = SV_DOCPTR(d);
  return p ? p->text : "<freed>";
}

// The message boxes asked since the last clear: (title, text).
inline std::vector<std::pair<std::string, std::string>> BOXES() {
  std::vector<std::pair<std::string, std::string>> m;
  for (const TKITASK& a : KIT_ASKED()) {
    if (a.kind == 1) m.emplace_back(a.title, a.text);
  }
  return m;
}

inline void WRITEFILE(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Sets a file's modification time (seconds since the epoch).
inline void SETDATE(const std::string& path, double when) {
  struct timespec t[2];
  t[0].tv_sec = t[1].tv_sec = static_cast<time_t>(when);
  t[0].tv_nsec = t[1].tv_nsec = 0;
  utimensat(AT_FDCWD, path.c_str(), t, 0);
}

// The reader's part of a new program: counters back to empty.
inline void TABLESRESET() {
  BASICTYPES_INIT();
  LOAD_RESET();
  SRCLISTFIRST = -1;
  PATH.clear();
  SOURCEIX = 0;
  PROCSKIP = 0;
  DEFAULTTYPE = 0;
  BRKNB = 0;
}

// Sources as the reader adds them (a new source has no document yet).
inline void ADDSOURCES(const std::vector<std::string>& paths) {
  for (const std::string& p : paths) {
    int64_t n = ++SOURCENB;
    SOURCE[n] = p;
    SRCNAME[n] = p.substr(p.find_last_of('/') + 1);
    SOURCEPTR[n] = 0;
    LIST_INSERT(SRCLIST, SRCNAME[n].c_str(), n + 1, SRCLISTFIRST);
  }
}

// Combo 501 filled in list order, as the first line stop does.
inline void FILLCOMBO() {
  for (int64_t k = SRCLISTFIRST; k > 0; k = SRCLIST[k].next) ADDGADGETITEM(501, -1, SRCNAME[k - 1]);
}

// One executable line row.
inline void ADDLINE(int64_t source, int64_t line) {
  LINENB++;
  RLINE[LINENB] = TRLINE{};
  RLINE[LINENB].source = static_cast<uint16_t>(source);
  RLINE[LINENB].line = line;
}

// The reset before each program, then the reader's side of a new one.
inline void RESET() {
  REINIT();
  TABLESRESET();
}

// Sources loaded into the view as the first line stop loads them.
inline void LOAD(const std::vector<std::string>& paths, double exedate = 4e9) {
  ADDSOURCES(paths);
  FILLCOMBO();
  SOURCES_LOAD(0, exedate);
}

inline std::string SAMPLES(const char* name) { return std::string(SAMPLES_BIN_DIR) + "/" + name; }

struct FATAL {
  int status;
};
inline void THROWFATAL(int status) { throw FATAL{status}; }

// A started debugger window without a program; every document made during
// the test is given back at its end and none may be left.
class Fix : public ::testing::Test {
 protected:
  void SetUp() override {
    HARD_CLOSING_EXIT = THROWFATAL;
    KIT_RESET();
    IMAGES_REGISTER();
    if (HSCINT != 0) SV_FREE(HSCINT);
    HSCINT = 0;
    docsbefore = SV_DOCSALIVE();
    GUI_INIT();
    CURRENTDOC = OLDSCINTILLA = 0;
    FLAGRESTART = -1;
    NUMBOLD = -1;
    FTEXT = -1;
    RESET();
    KIT_ASKED_CLEAR();
    dir = testing::TempDir() + "srcview_" + std::to_string(getpid()) + "_" +
          testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
    mkdir(dir.c_str(), 0700);
  }

  void TearDown() override {
    // What the orderly end gives back, then the view itself.
    RELEASE_DOC(1);
    if (OLDSCINTILLA != 0) S(SCI_RELEASEDOCUMENT, 0, static_cast<intptr_t>(OLDSCINTILLA));
    CURRENTDOC = OLDSCINTILLA = 0;
    SV_FREE(HSCINT);
    HSCINT = 0;
    EXPECT_EQ(SV_DOCSALIVE(), docsbefore) << "documents left alive";
    std::string cmd = "rm -rf '" + dir + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
  }

  std::string file(const std::string& name, const std::string& bytes) {
    WRITEFILE(dir + name, bytes);
    return dir + name;
  }

  int docsbefore = 0;
  std::string dir;
};

}  // namespace srcfix
