// The program's one Tv4Func, apart from the class so that the class library
// can make its own instance without getting a second global.
#include "uQuillet_Intf.h"

Tv4Func v4Func;
