#pragma once
// The start-up sequence and the event loop of the GUI thread.
int QUINTREL_MAIN(int argc, char** argv);
