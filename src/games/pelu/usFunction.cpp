/*
 * Looks up the application path once; concurrent first calls share one construction.
 */
#include "usFunction.h"

#include "path.h"

TsFunction::TsFunction() : app_path_(plat::AppPath()) {}

TsFunction& sFunction() {
  static TsFunction instance;
  return instance;
}
