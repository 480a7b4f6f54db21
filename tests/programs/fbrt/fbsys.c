/* Program start and end, the command line, threads and mutexes. */
#include <limits.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>

#include "fbrt.h"

/* Set by fb_Init and read by fb_Command. The array is not copied, so it must outlive those calls. */
static int fb_argc;
static char **fb_argv;

void fb_Init(int argc, char **argv, int lang) {
  (void)lang;
  fb_argc = argc;
  fb_argv = argv;
}

void fb_End(int exit_code) { exit(exit_code); }

/* Argument arg_index of the command line (0: the program), or all the
   arguments joined by blanks for -1; "" when there is no such argument. */
FBSTRING *fb_Command(int arg_index) {
  if (arg_index < 0) {
    size_t len = 0;
    /* Adds one blank before each argument but the first: "div" and "two words" need 3 + 1 + 9 = 13
       bytes. */
    for (int i = 1; i < fb_argc; i++) len += strlen(fb_argv[i]) + (i > 1);
    char *buf = malloc(len + 1);
    if (!buf) return fbrt_make_temp("", 0);
    size_t at = 0;
    for (int i = 1; i < fb_argc; i++) {
      if (i > 1) buf[at++] = ' ';
      size_t n = strlen(fb_argv[i]);
      memcpy(buf + at, fb_argv[i], n);
      at += n;
    }
    /* The temporary gets its own copy, so the buffer can be freed. */
    FBSTRING *s = fbrt_make_temp(buf, (int64_t)at);
    free(buf);
    return s;
  }
  if (arg_index >= fb_argc || !fb_argv || !fb_argv[arg_index]) return fbrt_make_temp("", 0);
  return fbrt_make_temp(fb_argv[arg_index], (int64_t)strlen(fb_argv[arg_index]));
}

/* Heap record that carries the procedure to the new thread and serves as the handle for
   fb_ThreadWait, which frees it. */
typedef struct FBTHREAD {
  pthread_t id;
  void (*proc)(void *);
  void *param;
} FBTHREAD;

static void *thread_start(void *arg) {
  FBTHREAD *t = arg;
  t->proc(t->param);
  return NULL;
}

void *fb_ThreadCreate(void (*proc)(void *), void *param, int64_t stack_size) {
  if (!proc) return NULL;
  FBTHREAD *t = malloc(sizeof *t);
  if (!t) return NULL;
  t->proc = proc;
  t->param = param;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  if (stack_size > 0) {
    /* pthread_attr_setstacksize rejects sizes under the minimum, so small requests are raised to
       it. */
    size_t sz = (size_t)stack_size < PTHREAD_STACK_MIN ? PTHREAD_STACK_MIN : (size_t)stack_size;
    pthread_attr_setstacksize(&attr, sz);
  }
  int r = pthread_create(&t->id, &attr, thread_start, t);
  pthread_attr_destroy(&attr);
  if (r != 0) {
    /* No thread started, so nothing else refers to the record. */
    free(t);
    return NULL;
  }
  return t;
}

void fb_ThreadWait(void *thread) {
  FBTHREAD *t = thread;
  if (!t) return;
  /* The join comes first because the thread reads the record. A handle can be waited for only
     once. */
  pthread_join(t->id, NULL);
  free(t);
}

void *fb_MutexCreate(void) {
  pthread_mutex_t *m = malloc(sizeof *m);
  if (m) pthread_mutex_init(m, NULL);
  return m;
}

void fb_MutexLock(void *mutex) {
  if (mutex) pthread_mutex_lock(mutex);
}

void fb_MutexUnlock(void *mutex) {
  if (mutex) pthread_mutex_unlock(mutex);
}

/* The mutex must be unlocked and no longer in use by any thread. */
void fb_MutexDestroy(void *mutex) {
  if (!mutex) return;
  pthread_mutex_destroy(mutex);
  free(mutex);
}
