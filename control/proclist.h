// The procedures tab (tree 508) and the procedure commands.
#pragma once

// Rebuilds the procedures tree.
void PROC_SH();
