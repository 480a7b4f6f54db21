// Writes hand-made seed files for the fuzzer into the folder given.
#include <string>

#include "elfwriter.h"

using namespace qtestelf;

int main(int argc, char** argv) {
  // Without exactly one argument, the folder, nothing is written and the exit code is 2.
  if (argc != 2) return 2;
  std::string dir = argv[1];
  Stabs s;
  s.Unit();
  s.Dir("/src/");
  s.File("a.bas");
  s.Add(N_SOL, 0, 0, "a.bas");
  s.Sym("integer:t1=-1");
  s.Sym("va_list:t17=-11");
  s.Sym("E:T19=eA:1,B:2,;");
  s.Sym("P:Tt18=s16X:9,0,64;F:8,64,3;;");
  // Field places are in bits: DIMTB starts at 384 and takes 192, so it ends at 576, which is the
  // 72 bytes of the struct.
  s.Sym("FBARRAY:Tt20=s72DATA:21=*9,0,64;PTR:22=*9,64,64;DIMTB:23=ar1;0;0;22,384,192;;");
  s.ProcStart("_ZN3GEO3VECpLERS0_:F7", 3, 0x401000);
  s.Line(1, 0);
  s.Sym("V:p18", -48, N_PSYM);
  s.Sym("A:28=ar1;0;2;ar1;-1;1;9", -96);
  s.Sym("D:20", -120);
  s.Sym("F:29=*30=f7", -128);
  s.Line(4, 8);
  s.Line(5, 16);
  s.Epilog(20);
  s.ProcEnd(24);
  s.Add(N_MAIN, 1, 0x401020, "main");
  s.ProcStart("main:F1", 1, 0x401020);
  s.Line(1, 0);
  s.Line(7, 8);
  s.Line(8, 12);
  s.Epilog(16);
  s.ProcEnd(20);
  // This procedure gets an epilog and an end but no line record.
  s.ProcStart("{MODLEVEL}:f7", 1, 0x401040);
  s.Epilog(4);
  s.ProcEnd(8);
  s.Sym("G:S19", 0x404000, N_STSYM);
  s.Sym("_ZN4AREA5WIDTHE:G9", 0x404008, N_LCSYM);
  s.EndUnit();
  s.Unit();
  s.File("/src/b.bas");
  s.Add(N_SOL, 0, 0, "b.bi");
  s.ProcStart("_Z3SUMil:F9", 2, 0x401060);
  s.Line(1, 0);
  s.Line(3, 4);
  s.Epilog(8);
  s.ProcEnd(12);
  s.EndUnit();
  Image::Of(s).Write(dir + "/seed_program");
  Image::Of(s, true).Write(dir + "/seed_strfirst");
  Image cut = Image::Of(s);
  // Half the bytes are kept, so whatever the image places beyond the middle is missing, while what
  // refers to it may remain.
  cut.Truncate(cut.bytes.size() / 2);
  cut.Write(dir + "/seed_truncated");
  return 0;
}
