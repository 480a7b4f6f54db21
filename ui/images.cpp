/*
 * Draws the button pictures in code and keeps them as complete 24-bit BMP files in memory.
 * IMAGES_INIT walks IMAGEDEFS, paints each picture on a TCANVAS of the listed size, stores the
 * resulting bytes in STORE and finally points the BUT... variables at them. IMAGES_REGISTER makes
 * sure that this has happened and hands each picture to the kit with the length that IMAGE_LENGTH
 * reads from the BMP header. Code that uses a BUT... pointer has to run after IMAGES_INIT, since
 * the pointers are null before.
 */
#include "ui/images.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "kit/kit.h"

// The pointers refer to bytes owned by STORE, so users must not free them. BUTSTEP also serves
// IMAGES_INIT as the mark that the pictures exist.
const uint8_t* BUTSTEP = nullptr;
const uint8_t* BUTSTEPOVER = nullptr;
const uint8_t* BUTAUTO = nullptr;
const uint8_t* BUTSTOP = nullptr;
const uint8_t* BUTCURSOR = nullptr;
const uint8_t* BUTRUNEND = nullptr;
const uint8_t* BUTRUNEXIT = nullptr;
const uint8_t* BUTKILL = nullptr;
const uint8_t* BUTEXEMOD = nullptr;
const uint8_t* BUTRUNCRASH = nullptr;
const uint8_t* BUTFREE = nullptr;
const uint8_t* BUTBRKP = nullptr;
const uint8_t* BUTBRKC = nullptr;
const uint8_t* BUTBRKT = nullptr;
const uint8_t* BUTBRKN = nullptr;
const uint8_t* BUTBRKD = nullptr;
const uint8_t* BUTRERUN = nullptr;
const uint8_t* BUTLASTEXE = nullptr;
const uint8_t* BUTATTCH = nullptr;
const uint8_t* BUTFILE = nullptr;
const uint8_t* BUTTOOL = nullptr;
const uint8_t* BUTUPDATE = nullptr;
const uint8_t* BUTNOUPDATE = nullptr;

// The position in this table is the case number in IMAGES_INIT, so both must keep the same order:
// entry 17 is BUTLASTEXE with 27 x 19 pixels, and case 17 draws it. An entry without a case would
// come out as a plain BG rectangle.
const TIMAGEDEF IMAGEDEFS[IMAGECOUNT] = {
    {"BUTSTEP", &BUTSTEP, 23, 19},         {"BUTSTEPOVER", &BUTSTEPOVER, 23, 19},
    {"BUTAUTO", &BUTAUTO, 23, 19},         {"BUTSTOP", &BUTSTOP, 23, 19},
    {"BUTCURSOR", &BUTCURSOR, 23, 19},     {"BUTRUNEND", &BUTRUNEND, 23, 19},
    {"BUTRUNEXIT", &BUTRUNEXIT, 23, 19},   {"BUTKILL", &BUTKILL, 23, 19},
    {"BUTEXEMOD", &BUTEXEMOD, 23, 19},     {"BUTRUNCRASH", &BUTRUNCRASH, 23, 19},
    {"BUTFREE", &BUTFREE, 23, 19},         {"BUTBRKP", &BUTBRKP, 23, 19},
    {"BUTBRKC", &BUTBRKC, 23, 19},         {"BUTBRKT", &BUTBRKT, 23, 19},
    {"BUTBRKN", &BUTBRKN, 23, 19},         {"BUTBRKD", &BUTBRKD, 23, 19},
    {"BUTRERUN", &BUTRERUN, 23, 19},       {"BUTLASTEXE", &BUTLASTEXE, 27, 19},
    {"BUTATTCH", &BUTATTCH, 25, 19},       {"BUTFILE", &BUTFILE, 23, 19},
    {"BUTTOOL", &BUTTOOL, 23, 19},         {"BUTUPDATE", &BUTUPDATE, 23, 19},
    {"BUTNOUPDATE", &BUTNOUPDATE, 23, 19},
};

namespace {

// Colours, 0xRRGGBB.
constexpr uint32_t BG = 0xDCDAD5;      // button face
constexpr uint32_t INK = 0x202020;     // outlines, text lines
constexpr uint32_t TXT = 0x8C8C8C;     // source lines
constexpr uint32_t BLUE = 0x1E5AC8;
constexpr uint32_t GREEN = 0x1E9628;
constexpr uint32_t RED = 0xD21E1E;
constexpr uint32_t ORANGE = 0xF08C14;
constexpr uint32_t YELLOW = 0xFAD21E;
constexpr uint32_t WHITE = 0xFFFFFF;
constexpr uint32_t GREY = 0x7D7D7D;
constexpr uint32_t STEEL = 0x6E7887;
constexpr uint32_t GOLD = 0xC8A028;
constexpr uint32_t MAGENTA = 0xB428B4;

// A small picture to draw on; y runs downwards.
class TCANVAS {
 public:
  TCANVAS(int w, int h) : w_(w), h_(h), px_(static_cast<size_t>(w * h), BG) {}

  // Points outside the picture are dropped, and the drawings rely on it: DrawTool, for example,
  // runs a line up to y = -1.
  void Set(int x, int y, uint32_t c) {
    if (x >= 0 && x < w_ && y >= 0 && y < h_) px_[static_cast<size_t>(y * w_ + x)] = c;
  }
  // Unlike Set it does not check the range; x and y must lie inside the picture, as they do in the
  // loops of Bmp.
  uint32_t Get(int x, int y) const { return px_[static_cast<size_t>(y * w_ + x)]; }

  // Filled rectangle, corners inclusive.
  void Fill(int x0, int y0, int x1, int y1, uint32_t c) {
    for (int y = y0; y <= y1; y++)
      for (int x = x0; x <= x1; x++) Set(x, y, c);
  }
  // Outline of a rectangle, corners inclusive.
  void Frame(int x0, int y0, int x1, int y1, uint32_t c) {
    Fill(x0, y0, x1, y0, c);
    Fill(x0, y1, x1, y1, c);
    Fill(x0, y0, x0, y1, c);
    Fill(x1, y0, x1, y1, c);
  }
  // Straight line of a square pen of t pixels.
  void Line(int x0, int y0, int x1, int y1, uint32_t c, int t = 1) {
    // Bresenham's line: dy is kept negative and err tells which axis has fallen behind. From (0,
    // 0) to (2, 1), dx = 2, dy = -1 and err = 1, which gives the points (0, 0), (1, 1) and (2, 1).
    int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
      // The pen covers one pixel for t = 1, x0 to x0 + 1 for t = 2, and x0 - 1 to x0 + 1 for t =
      // 3; an even width leans right and down.
      Fill(x0 - (t - 1) / 2, y0 - (t - 1) / 2, x0 + t / 2, y0 + t / 2, c);
      if (x0 == x1 && y0 == y1) break;
      // Taken once for both tests below, so that a single pass can step in x and y together for a
      // diagonal move.
      int e2 = 2 * err;
      if (e2 >= dy) {
        err += dy;
        x0 += sx;
      }
      if (e2 <= dx) {
        err += dx;
        y0 += sy;
      }
    }
  }
  // Pixels whose centre lies within radius r of (cx, cy).
  void Disc(double cx, double cy, double r, uint32_t c) { Ring(cx, cy, -1, r, c, 0, 360); }
  // Pixels between the radii r0 and r1 whose angle (degrees, 0 to the right,
  // counting clockwise on screen) lies in [a0, a1].
  void Ring(double cx, double cy, double r0, double r1, uint32_t c, double a0, double a1) {
    for (int y = 0; y < h_; y++)
      for (int x = 0; x < w_; x++) {
        double dx = x - cx, dy = y - cy;
        double d = std::sqrt(dx * dx + dy * dy);
        // Disc passes r0 = -1, which no distance falls below, so its centre is filled.
        if (d > r1 || d < r0) continue;
        double a = std::atan2(dy, dx) * 180.0 / M_PI;
        if (a < 0) a += 360;
        // The second test lets an arc run past 360: for 270 to 450, as in DrawStepOver, a pixel at
        // 30 degrees fails the first test but passes as 390.
        if ((a >= a0 && a <= a1) || (a + 360 >= a0 && a + 360 <= a1)) Set(x, y, c);
      }
  }
  // Filled triangle.
  void Tri(double x0, double y0, double x1, double y1, double x2, double y2, uint32_t c) {
    // Cross product whose sign tells on which side of the line a-b the point p lies; it is 0 on
    // the line.
    auto side = [](double ax, double ay, double bx, double by, double px, double py) {
      return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
    };
    for (int y = 0; y < h_; y++)
      for (int x = 0; x < w_; x++) {
        double a = side(x0, y0, x1, y1, x, y), b = side(x1, y1, x2, y2, x, y),
               d = side(x2, y2, x0, y0, x, y);
        // A pixel is outside when the signs are mixed, so the corners may be given in either
        // turning direction and the edges count as inside. For the corners (0.5, 9), (9.5, 9), (5,
        // 15.5), pixel (5, 10) gives 9, 24.75, 24.75 and is set; pixel (0, 10) gives 9, 57.25,
        // -7.75 and is not.
        bool neg = a < 0 || b < 0 || d < 0, pos = a > 0 || b > 0 || d > 0;
        if (!(neg && pos)) Set(x, y, c);
      }
  }
  // A glyph of rows of '#' and '.', its top-left corner at (x, y).
  void Glyph(int x, int y, const std::vector<std::string>& rows, uint32_t c) {
    for (size_t r = 0; r < rows.size(); r++)
      for (size_t k = 0; k < rows[r].size(); k++)
        if (rows[r][k] == '#') Set(x + static_cast<int>(k), y + static_cast<int>(r), c);
  }

  // The complete BMP file: headers, then rows bottom-up in blue-green-red,
  // each padded to a multiple of 4 bytes.
  std::vector<uint8_t> Bmp() const {
    // 23 pixels need 69 bytes and are padded to 72, 25 need 75 and get 76, 27 need 81 and get 84.
    // A 23 x 19 picture thus has 72 * 19 = 1368 data bytes and a file of 1422.
    uint32_t rowbytes = static_cast<uint32_t>((w_ * 3 + 3) / 4 * 4);
    uint32_t datasize = rowbytes * static_cast<uint32_t>(h_);
    uint32_t filesize = 54 + datasize;
    // The zeros also serve as the padding bytes and as the header fields that are not written
    // below.
    std::vector<uint8_t> b(filesize, 0);
    auto put16 = [&](size_t at, uint32_t v) {
      b[at] = static_cast<uint8_t>(v);
      b[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    auto put32 = [&](size_t at, uint32_t v) {
      for (int i = 0; i < 4; i++) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, filesize);
    // Offset of the pixel data: 14 bytes of file header plus the 40 of the info header, whose size
    // is written next.
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(w_));
    put32(22, static_cast<uint32_t>(h_));
    put16(26, 1);
    put16(28, 24);
    put32(30, 0);
    put32(34, datasize);
    for (int y = 0; y < h_; y++) {
      // The positive height in the header means rows from the bottom up, so y = 0 goes last: in a
      // 23 x 19 picture at 54 + 18 * 72 = 1350.
      size_t row = 54 + static_cast<size_t>(h_ - 1 - y) * rowbytes;
      for (int x = 0; x < w_; x++) {
        uint32_t c = Get(x, y);
        b[row + static_cast<size_t>(x) * 3] = static_cast<uint8_t>(c);
        b[row + static_cast<size_t>(x) * 3 + 1] = static_cast<uint8_t>(c >> 8);
        b[row + static_cast<size_t>(x) * 3 + 2] = static_cast<uint8_t>(c >> 16);
      }
    }
    return b;
  }

 private:
  int w_, h_;
  std::vector<uint32_t> px_;
};

// Three source lines at the right, the ones the run commands move over.
void SourceLines(TCANVAS& c, int x0, int x1) {
  c.Fill(x0, 3, x1, 4, TXT);
  c.Fill(x0, 9, x1 - 3, 10, TXT);
  c.Fill(x0, 15, x1, 16, TXT);
}

// A right-pointing arrow: shaft from x0 to the head at x1, centred on y.
void ArrowRight(TCANVAS& c, int x0, int x1, int y, uint32_t col) {
  c.Fill(x0, y - 1, x1 - 4, y + 1, col);
  c.Tri(x1 - 5, y - 5, x1 - 5, y + 5, x1 + 0.5, y, col);
}

// A breakpoint: a red disc with an outline and an optional white letter.
void BreakDisc(TCANVAS& c, uint32_t col, const std::vector<std::string>& glyph) {
  // The larger dark disc must come first; the coloured one then leaves a rim of about one pixel.
  c.Disc(11, 9, 8.3, INK);
  c.Disc(11, 9, 7.3, col);
  // A glyph of 5 x 7 placed here covers x = 9 to 13 and y = 6 to 12, so it is centred on the disc
  // at (11, 9).
  if (!glyph.empty()) c.Glyph(9, 6, glyph, WHITE);
}

void DrawStep(TCANVAS& c) {
  SourceLines(c, 12, 21);
  // Down arrow onto the next line.
  c.Fill(4, 1, 6, 9, BLUE);
  c.Tri(0.5, 9, 9.5, 9, 5, 15.5, BLUE);
  c.Fill(1, 17, 9, 17, BLUE);
}

void DrawStepOver(TCANVAS& c) {
  c.Fill(2, 2, 9, 3, TXT);
  c.Fill(2, 9, 9, 10, INK);  // the line stepped over
  c.Fill(2, 15, 9, 16, TXT);
  // Arc around it, landing on the line after.
  c.Ring(11, 9.5, 4.6, 6.8, BLUE, 270, 450);
  // The arc runs from the top over the right side to the bottom, where this head, pointing left,
  // takes over.
  c.Tri(12.5, 11.5, 12.5, 18.5, 6.5, 15, BLUE);
}

void DrawAuto(TCANVAS& c) {
  SourceLines(c, 14, 21);
  // Stacked arrows: one step after another.
  c.Tri(1.5, 1, 11.5, 1, 6.5, 7.5, GREEN);
  c.Tri(1.5, 6.5, 11.5, 6.5, 6.5, 13, GREEN);
  c.Tri(1.5, 12, 11.5, 12, 6.5, 18.5, GREEN);
}

void DrawStop(TCANVAS& c) {
  // A stop sign.
  c.Disc(11, 9, 8.5, INK);
  c.Disc(11, 9, 7.5, RED);
  c.Fill(6, 8, 16, 10, WHITE);
}

void DrawCursor(TCANVAS& c) {
  ArrowRight(c, 1, 14, 9, GREEN);
  // Text cursor (I-beam).
  c.Fill(18, 2, 18, 16, INK);
  c.Fill(16, 2, 20, 2, INK);
  c.Fill(16, 16, 20, 16, INK);
}

void DrawRunEnd(TCANVAS& c) {
  // The procedure's block, closed at its end.
  c.Fill(13, 2, 19, 3, BLUE);
  c.Fill(18, 2, 19, 16, BLUE);
  c.Fill(13, 15, 19, 16, BLUE);
  c.Fill(14, 7, 16, 7, TXT);
  c.Fill(14, 10, 16, 10, TXT);
  // Arrow to the end of the block.
  c.Fill(2, 3, 4, 13, GREEN);
  c.Fill(2, 12, 8, 14, GREEN);
  c.Tri(7.5, 8.5, 7.5, 18.5, 13, 13.5, GREEN);
}

void DrawRunExit(TCANVAS& c) {
  // Finish flag.
  c.Fill(4, 1, 5, 18, INK);
  for (int y = 0; y < 3; y++)
    for (int x = 0; x < 5; x++) {
      uint32_t col = ((x + y) % 2) ? WHITE : INK;
      c.Fill(6 + 3 * x, 2 + 3 * y, 8 + 3 * x, 4 + 3 * y, col);
    }
  // Drawn after the squares, so that white ones at the border get an outline too.
  c.Frame(6, 2, 20, 10, INK);
}

void DrawKill(TCANVAS& c) {
  c.Line(5, 3, 17, 15, RED, 3);
  c.Line(17, 3, 5, 15, RED, 3);
}

void DrawExeMod(TCANVAS& c) {
  SourceLines(c, 13, 21);
  // The next-line arrow, moved to another line.
  c.Tri(3.5, 8, 3.5, 20, 11, 14, INK);
  c.Tri(4.5, 10, 4.5, 18, 9.5, 14, YELLOW);
  c.Fill(1, 2, 2, 10, MAGENTA);
  c.Tri(-1, 10, 4.5, 10, 1.5, 13.5, MAGENTA);
  c.Tri(-1, 3, 4.5, 3, 1.5, -0.5, MAGENTA);
}

void DrawRunCrash(TCANVAS& c) {
  // An explosion.
  for (int a = 0; a < 360; a += 45) {
    double r = a * M_PI / 180.0;
    // Rays reach 9 pixels sideways but only 8 up and down, as the picture is less high than wide:
    // the one at 90 degrees ends at (11, 17). The discs that follow cover the middle.
    c.Line(11, 9, 11 + static_cast<int>(std::lround(9 * std::cos(r))),
           9 + static_cast<int>(std::lround(8 * std::sin(r))), RED, 2);
  }
  c.Disc(11, 9, 5.2, ORANGE);
  c.Disc(11, 9, 3.2, YELLOW);
}

void DrawFree(TCANVAS& c) {
  // An open padlock.
  c.Ring(8, 7, 3, 5, STEEL, 180, 360);
  c.Fill(3, 7, 4, 10, STEEL);
  c.Fill(6, 10, 19, 18, GOLD);
  c.Frame(6, 10, 19, 18, INK);
  c.Fill(12, 13, 13, 15, INK);
}

void DrawRerun(TCANVAS& c) {
  // A circular arrow.
  c.Ring(11, 9.5, 5, 7.5, GREEN, 0, 290);
  // Fills the gap that the ring leaves between 290 and 360 degrees.
  c.Tri(11.5, -0.5, 11.5, 9.5, 18, 4.5, GREEN);
}

void DrawLastExe(TCANVAS& c) {
  // A list of executables, opening as a menu.
  for (int r = 0; r < 3; r++) {
    int y = 2 + 6 * r;
    c.Fill(2, y, 6, y + 3, BLUE);
    c.Frame(2, y, 6, y + 3, INK);
    c.Fill(8, y + 1, 18, y + 2, TXT);
  }
  // Reaches to x = 26, the last column; this picture is 27 wide in IMAGEDEFS for that reason.
  c.Tri(20.5, 7, 26.5, 7, 23.5, 11.5, INK);
}

void DrawAttach(TCANVAS& c) {
  // A plug going into a socket.
  c.Fill(0, 8, 3, 10, INK);
  c.Fill(3, 4, 10, 14, STEEL);
  c.Frame(3, 4, 10, 14, INK);
  c.Fill(11, 6, 15, 7, GOLD);
  c.Fill(11, 11, 15, 12, GOLD);
  c.Fill(17, 2, 23, 16, BLUE);
  c.Frame(17, 2, 23, 16, INK);
  c.Fill(19, 6, 20, 7, INK);
  c.Fill(19, 11, 20, 12, INK);
}

void DrawFile(TCANVAS& c) {
  // A folder.
  c.Fill(2, 3, 9, 5, ORANGE);
  c.Fill(2, 5, 20, 16, YELLOW);
  c.Frame(2, 5, 20, 16, INK);
  c.Fill(2, 3, 9, 3, INK);
  c.Fill(2, 3, 2, 5, INK);
  c.Fill(9, 3, 9, 5, INK);
  c.Fill(3, 8, 19, 8, ORANGE);
}

void DrawTool(TCANVAS& c) {
  // A wrench.
  c.Line(4, 15, 13, 6, STEEL, 3);
  c.Disc(15.5, 4.5, 4.8, STEEL);
  // This disc and the next line cut the jaw out of the head by painting in the background colour,
  // so they must follow the STEEL shapes.
  c.Disc(17.5, 2.5, 2.2, BG);
  c.Line(17, 3, 21, -1, BG, 3);
  c.Disc(3.5, 15.5, 1.6, INK);
}

// A memory grid, refreshed (tick) or frozen (struck through).
void DrawGrid(TCANVAS& c) {
  c.Fill(2, 3, 16, 15, WHITE);
  c.Frame(2, 3, 16, 15, BLUE);
  c.Fill(2, 7, 16, 7, BLUE);
  c.Fill(2, 11, 16, 11, BLUE);
  c.Fill(7, 3, 7, 15, BLUE);
  c.Fill(12, 3, 12, 15, BLUE);
}

void DrawUpdate(TCANVAS& c) {
  DrawGrid(c);
  c.Line(10, 11, 14, 16, GREEN, 3);
  c.Line(14, 16, 21, 4, GREEN, 3);
}

void DrawNoUpdate(TCANVAS& c) {
  DrawGrid(c);
  c.Ring(14, 10, 5.5, 7.5, RED, 0, 360);
  c.Line(9, 5, 19, 15, RED, 2);
}

// The glyphs are built during static initialisation, so IMAGES_INIT must not be called from a
// static initialiser of another source file.
const std::vector<std::string> GQUESTION = {".###.", "#...#", "...#.", "..#..", "..#..", ".....",
                                            "..#.."};
const std::vector<std::string> GT = {"#####", "..#..", "..#..", "..#..", "..#..", "..#..",
                                     "..#.."};
const std::vector<std::string> GN = {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#",
                                     "#...#"};

// Owns the BMP bytes. An element must not be changed once its pointer has been handed out, because
// that could free or move the bytes under the users.
std::vector<uint8_t> STORE[IMAGECOUNT];

}  // namespace

void IMAGES_INIT() {
  // Makes repeated calls harmless: drawing again would replace the buffers that the pointers
  // already given out refer to.
  if (BUTSTEP) return;
  for (int i = 0; i < IMAGECOUNT; i++) {
    TCANVAS c(IMAGEDEFS[i].width, IMAGEDEFS[i].height);
    switch (i) {
      case 0: DrawStep(c); break;
      case 1: DrawStepOver(c); break;
      case 2: DrawAuto(c); break;
      case 3: DrawStop(c); break;
      case 4: DrawCursor(c); break;
      case 5: DrawRunEnd(c); break;
      case 6: DrawRunExit(c); break;
      case 7: DrawKill(c); break;
      case 8: DrawExeMod(c); break;
      case 9: DrawRunCrash(c); break;
      case 10: DrawFree(c); break;
      case 11: BreakDisc(c, RED, {}); break;
      case 12: BreakDisc(c, RED, GQUESTION); break;
      case 13: BreakDisc(c, ORANGE, GT); break;
      case 14: BreakDisc(c, BLUE, GN); break;
      case 15:
        BreakDisc(c, GREY, {});
        c.Line(5, 15, 17, 3, INK, 2);
        break;
      case 16: DrawRerun(c); break;
      case 17: DrawLastExe(c); break;
      case 18: DrawAttach(c); break;
      case 19: DrawFile(c); break;
      case 20: DrawTool(c); break;
      case 21: DrawUpdate(c); break;
      case 22: DrawNoUpdate(c); break;
    }
    STORE[i] = c.Bmp();
  }
  // Done only after the last picture is stored, so a non-null BUTSTEP means that the whole set is
  // complete.
  for (int i = 0; i < IMAGECOUNT; i++) *IMAGEDEFS[i].data = STORE[i].data();
}

void IMAGES_REGISTER() {
  IMAGES_INIT();
  for (int i = 0; i < IMAGECOUNT; i++) {
    const uint8_t* p = *IMAGEDEFS[i].data;
    STOREIMAGE(p, IMAGE_LENGTH(p));
  }
}

int64_t IMAGE_LENGTH(const uint8_t* bmp) {
  if (!bmp) return 0;
  // Reads the file size that Bmp wrote at byte 2, lowest byte first: 1422 is stored as 8E 05 00
  // 00, and 142 + 5 * 256 gives it back. The casts to 64 bits before the shifts keep a high top
  // byte from turning the result negative. Nothing checks that the bytes are a BMP, so the caller
  // must pass one.
  return static_cast<int64_t>(bmp[2]) | static_cast<int64_t>(bmp[3]) << 8 |
         static_cast<int64_t>(bmp[4]) << 16 | static_cast<int64_t>(bmp[5]) << 24;
}
