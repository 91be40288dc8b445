// Entry point of the game: everything happens in groxmain.
#include "core/grox.h"

int main(int argc, char** argv) { return groxmain(argc, argv); }
