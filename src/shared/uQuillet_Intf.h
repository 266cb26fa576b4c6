// Declarations shared by the programs and the class-library DLL: the
// interfaces of the DLL with the records they pass, and the helper classes
// every program compiles in.
#pragma once

#include "intf.h"
#include "types.h"

// ===== Interfaces and records of the class-library DLL =====================


// ===== End of interfaces and records =======================================


// ===== Helper classes ======================================================


// ===== End of helper classes ===============================================
