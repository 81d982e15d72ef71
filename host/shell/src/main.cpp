/*
 * Starts the program and returns run's result as exit status.
 */
#include "brakmoor/run.h"

int main() { return brakmoor::run(); }
