// The anchor of the table's start-up benchmark: a bare GTK window of the
// table's size (755 x 620), borderless and centred, painted once, then idle
// until SIGTERM.
#include "bareWindow.h"

int main(int argc, char** argv) { return barewindow::Run(argc, argv, 755, 620, false, {0.11, 0.13, 0.2}); }
