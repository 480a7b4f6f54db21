// Threads of the program under test at run time: resume, lookup, the
// threads tree, the end of a thread.
#pragma once

#include <cstdint>

// Resumes every stopped thread (KPT_CONTALL).
void THREAD_RESUME();
// THREAD row of a thread id.
int64_t THREAD_INDEX(int64_t tid);
// THREAD row of a thread id, 0 when none.
int64_t THREAD_SELECT(int64_t tid);
// Rewrites a thread's root item in the threads tree (-1: every thread).
void THREAD_TEXT(int64_t row);
// Removes an ended thread with its instances.
void THREAD_DEL(int64_t tid);
