// SDL, opened with the first sound device, not at start (with it go the
// sound servers' libraries and the codecs they bring). Shared by the
// sound devices of this folder; the first use goes through
// sdlaudio::Acquire, which opens it.
#pragma once

#include <SDL.h>

#include "lazylib.h"

namespace plat {

inline constinit LazyLibrary g_sdl("libSDL2-2.0.so.0");
inline PLAT_LAZY_FUNCTION(g_sdl, SDL_CloseAudioDevice);
inline PLAT_LAZY_FUNCTION(g_sdl, SDL_GetAudioDeviceName);
inline PLAT_LAZY_FUNCTION(g_sdl, SDL_GetError);
inline PLAT_LAZY_FUNCTION(g_sdl, SDL_GetNumAudioDevices);
inline PLAT_LAZY_FUNCTION(g_sdl, SDL_InitSubSystem);
inline PLAT_LAZY_FUNCTION(g_sdl, SDL_OpenAudioDevice);
inline PLAT_LAZY_FUNCTION(g_sdl, SDL_PauseAudioDevice);
inline PLAT_LAZY_FUNCTION(g_sdl, SDL_QuitSubSystem);
inline PLAT_LAZY_FUNCTION(g_sdl, SDL_ThreadID);
inline PLAT_LAZY_FUNCTION(g_sdl, SDL_TLSCleanup);

}  // namespace plat
