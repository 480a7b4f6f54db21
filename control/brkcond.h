// Break on value, conditional breakpoints and breakpoint management.
#pragma once

// A left press on the tree 869 of the conditional-breakpoint window: takes
// the clicked item as the condition's variable.
void BRC_CHECK();
