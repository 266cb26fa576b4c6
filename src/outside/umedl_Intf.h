// Interfaces of the codec library: the own-camera sender, the receiver of
// one remote user and the recorder of coded units.
//
// Slot order is binding: the client calls these methods by position, so
// every slot keeps its place and unnamed slots are reserved (they do
// nothing). The three reference-counting operations are slots 0..2.
//
// Conventions:
// - Booleans cross as bytes, ports as 16-bit values in host order,
//   addresses as 32-bit values in network byte order.
// - Callbacks are (code, owner); the library calls code with the owner
//   first. They run on the library's own threads.
// - Data callbacks get one coded unit: an H.264 access unit in Annex B form
//   (video) or one AAC-LC frame with its ADTS header (audio).
// - Frame callbacks get a video frame block: the TVideoFrame header
//   (pixel byte count at offset 11) and, from offset 23, a 320x240 picture
//   of bottom-up BGR rows (230,400 bytes). The count never exceeds the
//   picture and always equals the bytes that follow the header.
// - Setting a callback to null returns only after a call of it that is
//   running has ended; after Stop returns, and after the last release, no
//   callback is made.
#pragma once

#include "intf.h"
#include "types.h"
#include "uQuillet_Intf.h"

using medlBoolean = Byte;  // 0 = false, anything else = true

// One coded unit (buffer, length), valid only during the call.
using TmedlOnData = void (*)(void* Owner, const void* Buf, Integer Len);
// One picture: header and pixels, Size = 23 + pixel bytes.
using TmedlOnFrame = void (*)(void* Owner, const TVideoFrame* Frame, Integer Size);

constexpr Integer medlFrameWidth = 320;
constexpr Integer medlFrameHeight = 240;
constexpr Integer medlFramePixelBytes = medlFrameWidth * medlFrameHeight * 3;  // 230,400

// Receiver of one remote user's audio and video from an A/V relay.
class Imedl_Recv : public IInterface {
 public:
  virtual void SetOnVideoFrame(TmedlOnFrame Code, void* Owner) = 0;  // 3
  virtual void Reserved4() = 0;                                       // 4
  virtual void SetRemoteUserID(Cardinal UserID) = 0;                  // 5
  virtual void Reserved6() = 0;                                       // 6
  virtual void Reserved7() = 0;                                       // 7
  virtual Word GetAudioLevel() = 0;                                   // 8: 0..8000
  virtual void SetVolume(Integer Percent) = 0;                        // 9: 0..100
  virtual void Reserved10() = 0;                                      // 10
  virtual void Reserved11() = 0;                                      // 11
  virtual void Reserved12() = 0;                                      // 12
  virtual void SetAudioEnabled(medlBoolean Value) = 0;                // 13
  virtual void Reserved14() = 0;                                      // 14
  virtual void Reserved15() = 0;                                      // 15
  virtual void Reserved16() = 0;                                      // 16
  virtual void SetVideoEnabled(medlBoolean Value) = 0;                // 17
  virtual void Reserved18() = 0;                                      // 18
  virtual void SetUserID(Cardinal UserID) = 0;                        // 19
  virtual void Reserved20() = 0;                                      // 20
  virtual void SetServerIP(Cardinal IP) = 0;                          // 21
  virtual void Reserved22() = 0;                                      // 22
  virtual void SetServerPort(Word Port) = 0;                          // 23
  virtual void Reserved24() = 0;                                      // 24
  virtual void Reserved25() = 0;                                      // 25
  virtual medlBoolean GetActive() = 0;                                // 26
  virtual void SetOnVideoData(TmedlOnData Code, void* Owner) = 0;     // 27
  virtual void SetOnAudioData(TmedlOnData Code, void* Owner) = 0;     // 28
  virtual void Reserved29() = 0;                                      // 29
  virtual void Reserved30() = 0;                                      // 30
  virtual void Reserved31() = 0;                                      // 31
  // Window and its owner are unused (null); AudioMode as for the sender.
  virtual void Init(void* Window, void* WindowOwner, Integer AudioMode, Integer Reserved1,
                    Integer Reserved2, Integer Reserved3) = 0;        // 32
  virtual void Start() = 0;                                           // 33
  virtual void Stop() = 0;                                            // 34
};

// Own camera and microphone: captures, codes and sends to an A/V relay.
class Imedl_Sender : public IInterface {
 public:
  virtual void SetOnVideoData(TmedlOnData Code, void* Owner) = 0;     // 3
  virtual void SetOnAudioData(TmedlOnData Code, void* Owner) = 0;     // 4
  virtual void Reserved5() = 0;                                       // 5
  virtual Word GetAudioLevel() = 0;                                   // 6: 0..8000
  virtual void SetVolume(Integer Percent) = 0;                        // 7: microphone gain 0..100
  virtual void SetOnPreviewFrame(TmedlOnFrame Code, void* Owner) = 0; // 8
  virtual void Reserved9() = 0;                                       // 9
  virtual void SetAudioEnabled(medlBoolean Value) = 0;                // 10
  virtual medlBoolean GetVideoActive() = 0;                           // 11
  virtual void SetVideoEnabled(medlBoolean Value) = 0;                // 12
  virtual void Reserved13() = 0;                                      // 13
  virtual void SetUserID(Cardinal UserID) = 0;                        // 14
  virtual void Reserved15() = 0;                                      // 15
  virtual void SetServerIP(Cardinal IP) = 0;                          // 16
  virtual void Reserved17() = 0;                                      // 17
  virtual void SetServerPort(Word Port) = 0;                          // 18
  virtual void Reserved19() = 0;                                      // 19
  virtual void SetAudioInDevice(Integer Index) = 0;                   // 20
  virtual void Reserved21() = 0;                                      // 21
  virtual void SetVideoDevice(Integer Index) = 0;                     // 22
  virtual void Reserved23() = 0;                                      // 23
  virtual void Reserved24() = 0;                                      // 24
  virtual void Reserved25() = 0;                                      // 25
  virtual void Reserved26() = 0;                                      // 26
  // SizeIndex 2 (320x240, the only size sent); FrameRate 3..20 frames a
  // second; Quality 25..40, the encoder's rate factor (higher: smaller and
  // coarser); AudioMode 0: 48 kbit/s, 1: 96 kbit/s AAC, mono 44.1 kHz;
  // AudioDSP non-zero: a high-pass filter takes out hum and rumble before
  // coding. Values outside these ranges are clamped.
  virtual void Init(Integer SizeIndex, Integer FrameRate, Integer Quality, Integer AudioMode,
                    Integer AudioDSP, Integer Reserved1, Integer Reserved2, Integer Reserved3,
                    Integer Reserved4) = 0;                           // 27
  virtual void Start() = 0;                                           // 28
  virtual void Stop() = 0;                                            // 29
};

// Appends coded units to one file (.264: Annex B, .aac: ADTS frames).
class Iv4Recorder : public IInterface {
 public:
  virtual void Reserved3() = 0;                                       // 3
  virtual void SetFileName(const Tv4Strings& FileName) = 0;           // 4
  virtual Integer GetFrameCount() = 0;                                // 5: units written
  virtual Integer GetDuration() = 0;                                  // 6: ms
  virtual medlBoolean HasData() = 0;                                  // 7
  virtual void Start() = 0;                                           // 8: truncates
  virtual void Stop() = 0;                                            // 9
  virtual void Reserved10() = 0;                                      // 10
  virtual void Reserved11() = 0;                                      // 11
  virtual void Write(const void* Buf, Integer Len) = 0;               // 12
};

extern "C" {
void __Get_medl_Sender(Imedl_Sender** Intf);
void __Get_medl_Recv(Imedl_Recv** Intf);
void __Get_medl_Recorder(Iv4Recorder** Intf);
}
