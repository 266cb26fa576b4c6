// Shared use of SDL's audio subsystem by the devices of this layer. SDL
// counts its own initialisations but not under a lock; every device takes
// one use here while it is open, so starts and ends from different threads
// (a device closed on a helper thread) stay serial.
#pragma once

#include <string>
#include <vector>

namespace plat::sdlaudio {

// Takes one use of the audio subsystem; false (logged) when there is no
// audio at all.
bool Acquire();
// Gives one use back.
void Release();
// Frees what SDL keeps for the calling thread (its error text, ...): a
// thread of the program's own that called into SDL calls it before it
// ends, or that storage is lost with the thread.
void ThreadDone();

// Names (UTF-8) of the devices SDL lists, in its order.
enum class Direction { Playback, Capture };
std::vector<std::string> DeviceNames(Direction d);

}  // namespace plat::sdlaudio
