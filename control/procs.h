// Running procedure instances (table PROCR): made at a procedure's first line
// after its prologue, rebuilt from the stack after a free run, closed at the
// return.
#pragma once

#include <cstdint>

// Procedure tracing: a line on standard output at each instance made or
// ended (0 off).
extern uint8_t FLAGTRACE;
// Last VRR row of the globals of main (0 none): rows 1..GBLVRR lie below
// every instance's own rows.
extern int64_t GBLVRR;

void PROC_NEW();
void PROC_RUNNEW();
void PROC_END();
void PROC_DEL(int64_t row, int64_t mode);
// Direction 1: the thread's oldest instance row; otherwise its newest; 0 none.
int64_t PROC_FIND(int64_t tid, uint8_t direction);
// 1 when some instance runs the procedure.
int64_t PROC_VERIF(int64_t proc);
void PROC_WATCH(int64_t row);
