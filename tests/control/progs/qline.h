/* Marks an executable line: a global label the tests turn into a line record.
   QL_<procedure>_<line number>. */
#define QLINE(name) __asm__ volatile(".globl " #name "\n" #name ":")
