/*
 * Passes the command line to `run`, whose result becomes the exit status.
 */
#include "quillmoth/desktop/run.hpp"

int main(int argc, char** argv) {
    return quillmoth::desktop::run(argc, argv);
}
