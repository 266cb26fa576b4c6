// The anchor of the table's start-up benchmark: a bare GTK window of the
// table's size, painted once, then idle until SIGTERM.
#include "bareWindow.h"

int main(int argc, char** argv) { return barewindow::Run(argc, argv, 960, 600, false, {0.1, 0.35, 0.2}); }
