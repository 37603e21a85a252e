// The desktop program.
#include "Marvix/marvix.h"

int main(int argc, char** argv) { return GMarvix_Main(argc, argv); }
