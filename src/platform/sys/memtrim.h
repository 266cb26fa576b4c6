// Handing unused memory back to the system (the working-set trim of the
// programs' "clear memory" helpers).
#pragma once

namespace plat {

void TrimMemory();

}  // namespace plat
