#include "cmd-line.h"

int main(int argc, char **argv) { return kx7::console_main(argc, argv); }
