// Programs that take their factories from libQuillet.so by name, as the
// chat-room client (18), the bull-game client (11) and the gift-effect
// player (3) do; each is linked with --no-undefined against the library
// alone, and runs each factory once. LINK_SET picks the set.
#include <cstdio>

#include "uQuillet_Intf.h"

// The C linkage keeps the name unmangled, so the reference made by each call is the plain name the
// library exports. It expands at file scope, ahead of main.
#define FACTORY(name, I) extern "C" void name(I**);
// The braces give each expansion its own p, so the list can repeat in one function. It only works
// inside main: it counts in main's local made, and its return ends the program with 1 at the first
// factory that leaves p null.
#define CALL(name, I)                  \
  {                                    \
    I* p = nullptr;                    \
    name(&p);                          \
    if (!p) {                          \
      std::printf("%s gave nothing\n", #name); \
      return 1;                        \
    }                                  \
    p->Release();                      \
    ++made;                            \
  }

#if LINK_SET == 1
// The one list is expanded twice, with FACTORY for the declarations and with CALL for the calls,
// so the two cannot drift apart.
#define FACTORIES(X)                                                                   \
  X(__Get_DSound_Class, Iv4DSound) X(__Get_Mixer_Class, Iv4Mixer)                       \
  X(__Get_Function_Class, Iv4Function) X(__Get_Md5_Class, Iv4Md532)                     \
  X(__Get_Crc32_Class, Iv4Crc32) X(__Get_MemoryStream_Class, Iv4MemoryStream)          \
  X(__Get_UnZip2_Class, Iv4UnZip2) X(__Get_Http_DownLoad_Class, Iv4HttpDownload)        \
  X(__Get_qn_udp_Server, Iv4BaseudpServer) X(__Get_WaveOut_Class, Iv4WaveOut)          \
  X(__Get_WaveIn_Class, Iv4WaveIn) X(__Get_VideoCap_Class, Iv4VideoCap)                \
  X(__Get_VideoDrvList_Class, Iv4VideoDrvList)                                          \
  X(__Get_ThreadSafePackList_Class, Iv4ThreadSafePackList)                              \
  X(__Get_MemList_Class, Iv4MemList) X(__Get_List_Class, Iv4List)                      \
  X(__Get_MemHash_Class, Iv4MemHash) X(__Get_PackUdp_Server_Class, Iv4PackUdpServer)
// Kept by hand: it must equal the number of X entries above, or main fails even though each
// factory worked.
#define COUNT 18
#elif LINK_SET == 2
#define FACTORIES(X)                                                                   \
  X(__Get_DSound_Class, Iv4DSound) X(__Get_Function_Class, Iv4Function)                 \
  X(__Get_Md5_Class, Iv4Md532) X(__Get_UnZip2_Class, Iv4UnZip2)                         \
  X(__Get_Http_DownLoad_Class, Iv4HttpDownload) X(__Get_qn_udp_Server, Iv4BaseudpServer) \
  X(__Get_PackCache_Class, Iv4PackCache) X(__Get_MemList_Class, Iv4MemList)            \
  X(__Get_List_Class, Iv4List) X(__Get_MemHash_Class, Iv4MemHash)                      \
  X(__Get_PackUdp_Server_Class, Iv4PackUdpServer)
#define COUNT 11
#else
// Any other LINK_SET lands here, also an undefined one, which the preprocessor reads as 0.
#define FACTORIES(X) \
  X(__Get_Function_Class, Iv4Function) X(__Get_qn_udp_Server, Iv4BaseudpServer) X(__Get_List_Class, Iv4List)
#define COUNT 3
#endif

FACTORIES(FACTORY)

int main() {
  int made = 0;
  FACTORIES(CALL)
  std::printf("%d of %d factories\n", made, COUNT);
  // A null result has already returned 1, so a mismatch here means that COUNT and the list
  // disagree.
  return made == COUNT ? 0 : 1;
}
