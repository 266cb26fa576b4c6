/*
 * Hands the header's append limit to TWebFunc and adds nothing else.
 */
#include "uv2WebFunction.h"

TV2WebFunction::TV2WebFunction() : TWebFunc(kClearAfterAppends) {}
