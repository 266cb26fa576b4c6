// The anchor of the start-up benchmark: a bare GTK window of the login
// window's size, painted once, then idle until SIGTERM.
#include "bareWindow.h"

int main(int argc, char** argv) { return barewindow::Run(argc, argv, 360, 272, true, {0.2, 0.5, 0.85}); }
