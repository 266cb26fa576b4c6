/*
 * Puts SDL's audio start and end calls behind one mutex for the whole process. Each successful
 * Acquire needs one Release; DeviceNames takes such a pair itself, so it works with no device
 * open.
 */
#include "sdlaudio.h"


#include <mutex>

#include "log.h"
#include "sdllazy.h"

namespace plat::sdlaudio {

namespace {
std::mutex& Lock() {
  static std::mutex m;
  return m;
}
}  // namespace

bool Acquire() {
  std::lock_guard<std::mutex> g(Lock());
  if (!g_sdl.Open()) return false;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    LogLine(std::string("sound: no audio: ") + SDL_GetError());
    return false;
  }
  return true;
}

void Release() {
  std::lock_guard<std::mutex> g(Lock());
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void ThreadDone() {
  // (Open only answers whether Acquire could open the library before.)
  if (g_sdl.Open()) SDL_TLSCleanup();
}

std::vector<std::string> DeviceNames(Direction d) {
  std::vector<std::string> names;
  if (!Acquire()) return names;
  const int capture = d == Direction::Capture ? 1 : 0;
  const int n = SDL_GetNumAudioDevices(capture);
  for (int i = 0; i < n; ++i) {
    const char* name = SDL_GetAudioDeviceName(i, capture);
    // A null name becomes an empty entry, so that positions in the list stay equal to SDL's device
    // indices.
    names.emplace_back(name ? name : "");
  }
  Release();
  return names;
}

}  // namespace plat::sdlaudio
