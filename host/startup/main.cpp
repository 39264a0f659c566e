// vorlan_main: everything happens in the host library, so tests run the
// same start-up.
#include "host/startup/startup.h"

int main(int argc, char** argv) { return Main_Run(argc, argv); }
