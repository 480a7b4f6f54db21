/*
 * Reads an ELF64 file from disk, without running it, and turns its symbols into the debugger's
 * tables. ELF_SYMBOLS walks the section headers and serves both LABEL and FILL_FROM_LABELS, while
 * FILE_BYTE goes through the program headers. Addresses are used as the file stores them, with no
 * load offset added.
 */
#include "elfsyms.h"

#include <elf.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

#include "debuginfo/tables.h"

std::map<std::string, TSYM> ELF_SYMBOLS(const std::string& path) {
  std::map<std::string, TSYM> out;
  std::ifstream f(path, std::ios::binary);
  std::vector<char> d((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (d.size() < sizeof(Elf64_Ehdr)) return out;
  const auto* eh = reinterpret_cast<const Elf64_Ehdr*>(d.data());
  if (eh->e_shoff == 0 || eh->e_shoff + uint64_t{eh->e_shnum} * sizeof(Elf64_Shdr) > d.size()) return out;
  const auto* sh = reinterpret_cast<const Elf64_Shdr*>(d.data() + eh->e_shoff);
  for (int i = 0; i < eh->e_shnum; ++i) {
    if (sh[i].sh_type != SHT_SYMTAB || sh[i].sh_link >= eh->e_shnum) continue;
    const Elf64_Shdr& strs = sh[sh[i].sh_link];
    const auto* sym = reinterpret_cast<const Elf64_Sym*>(d.data() + sh[i].sh_offset);
    const size_t n = sh[i].sh_size / sizeof(Elf64_Sym);
    for (size_t k = 0; k < n; ++k) {
      if (sym[k].st_name == 0 || strs.sh_offset + sym[k].st_name >= d.size()) continue;
      std::string name(d.data() + strs.sh_offset + sym[k].st_name);
      // emplace keeps the first symbol of a name; later duplicates, such as equal local names, are
      // dropped.
      out.emplace(name, TSYM{sym[k].st_value, sym[k].st_size});
    }
  }
  return out;
}

uint64_t LABEL(const std::string& path, const std::string& name) {
  auto syms = ELF_SYMBOLS(path);
  auto it = syms.find(name);
  return it == syms.end() ? 0 : it->second.value;
}

int64_t FILL_FROM_LABELS(const std::string& path) {
  auto syms = ELF_SYMBOLS(path);
  struct L {
    uint64_t adr;
    int64_t line;
    std::string proc;
  };
  std::vector<L> lines;
  for (const auto& [name, s] : syms) {
    if (name.rfind("QL_", 0) != 0) continue;
    // The last underscore splits the label, so procedure names may contain some: QL_main_13 has it
    // at index 7, giving "main" and 13. An index of 3 or less leaves no procedure name.
    const size_t us = name.rfind('_');
    if (us <= 3) continue;
    lines.push_back({s.value, std::stoll(name.substr(us + 1)), name.substr(3, us - 3)});
  }
  // The map is ordered by name, which puts QL_main_10 before QL_main_2. Sorting by address also
  // makes the first line met for a procedure its lowest, as firstadr needs.
  std::sort(lines.begin(), lines.end(), [](const L& a, const L& b) { return a.adr < b.adr; });
  std::map<std::string, int64_t> procrow;
  PROCNB = 0;
  PROCFN = 0;
  LINENB = 0;
  for (const L& l : lines) {
    auto pr = procrow.find(l.proc);
    if (pr == procrow.end()) {
      const int64_t r = ++PROCNB;
      TPROC& p = PROC[r];
      p = TPROC();
      p.name = l.proc;
      auto fs = syms.find(l.proc);
      // Without a symbol of its own the procedure starts at its first line, which TDRIVER::Stop
      // then passes as an entry line.
      p.db = fs != syms.end() ? fs->second.value : l.adr;
      p.endadr = fs != syms.end() ? fs->second.value + fs->second.size : l.adr + 1;
      p.firstadr = l.adr;
      p.epiladr = l.adr;
      p.line = 1;
      p.enabled = 1;
      PROCFN = std::max<uint64_t>(PROCFN, p.endadr + 1);
      pr = procrow.emplace(l.proc, r).first;
    }
    PROC[pr->second].epiladr = std::max(PROC[pr->second].epiladr, l.adr);
    TRLINE& rl = RLINE[++LINENB];
    rl = TRLINE();
    rl.adr = l.adr;
    rl.line = l.line;
    rl.proc = static_cast<uint16_t>(pr->second);
    rl.source = 0;
  }
  return LINENB;
}

int FILE_BYTE(const std::string& path, uint64_t vaddr) {
  std::ifstream f(path, std::ios::binary);
  std::vector<char> d((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (d.size() < sizeof(Elf64_Ehdr)) return -1;
  const auto* eh = reinterpret_cast<const Elf64_Ehdr*>(d.data());
  const auto* ph = reinterpret_cast<const Elf64_Phdr*>(d.data() + eh->e_phoff);
  for (int i = 0; i < eh->e_phnum; ++i) {
    if (ph[i].p_type != PT_LOAD) continue;
    // The limit is p_filesz, not the size in memory: zero-filled data beyond it has no byte in the
    // file and gives -1.
    if (vaddr < ph[i].p_vaddr || vaddr >= ph[i].p_vaddr + ph[i].p_filesz) continue;
    const uint64_t off = ph[i].p_offset + (vaddr - ph[i].p_vaddr);
    // The cast keeps bytes from 0x80 up positive: 0xCC returns 204 and cannot be mistaken for -1.
    return off < d.size() ? static_cast<uint8_t>(d[off]) : -1;
  }
  return -1;
}
