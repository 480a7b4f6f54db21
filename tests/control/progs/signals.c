/* Signals the program handles itself: each must reach it as it would
   without a debugger. */
#include <signal.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include "qline.h"

/* Each handler changes only its own counter; volatile makes the wait loop in main reread got_alrm. */
static volatile sig_atomic_t got_usr2, got_chld, got_alrm;

static void on_usr2(int s) { (void)s; got_usr2++; }
static void on_chld(int s) { (void)s; got_chld++; }
static void on_alrm(int s) { (void)s; got_alrm++; }

int main(void) {
  QLINE(QL_main_1);
  signal(SIGUSR2, on_usr2);
  signal(SIGCHLD, on_chld);
  signal(SIGALRM, on_alrm);
  /* Ignored, so the later raise(SIGPIPE) does nothing; the default action would end the program
     before its printf. */
  signal(SIGPIPE, SIG_IGN);
  QLINE(QL_main_2);
  raise(SIGUSR2);
  QLINE(QL_main_3);
  pid_t c = fork();
  /* The child's exit sends the SIGCHLD that on_chld counts. */
  if (c == 0) _exit(0);
  waitpid(c, NULL, 0);
  QLINE(QL_main_4);
  alarm(1);
  while (!got_alrm) pause();
  QLINE(QL_main_5);
  raise(SIGPIPE);
  printf("usr2=%d chld=%d alrm=%d\n", (int)got_usr2, (int)got_chld, (int)got_alrm);
  return 4;
}
