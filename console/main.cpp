#include "cmd-line.h"

int main(int argc, char **argv) { return kx7::console::console_main(argc, argv); }
