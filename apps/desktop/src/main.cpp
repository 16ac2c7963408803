/*
 * Hands the command line to `ferrowin::run` and exits with its result.
 */
#include "lib/app.hpp"

int main(int argc, char** argv) { return ferrowin::run(argc, argv); }
