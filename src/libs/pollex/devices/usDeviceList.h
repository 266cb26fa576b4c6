// The device objects of the library: the recording devices with the
// recording inputs of the first sound card (TDShowAudioDrvList), the mixer
// devices carrying the speakers, the microphone and the line input with the
// volume of one of their lines (TAudioDrvList), and the cameras
// (TDShowVideoDrvList). Plus the two volume functions on mixer 0.
//
// A mixer line is found among a card's volume elements by one table from the
// line's component type to element names (exact names in order of
// preference, or a name prefix). Volumes are 0 to 65,535, scaled to each
// element's own range.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "audiomixer.h"
#include "intf.h"
#include "uPollex_Intf.h"
#include "uv4VideoDrvList.h"

namespace pollex {

// Component types of a mixer line.
enum class TsLineType { WaveInDest, SpeakersDest, MicSource, LineSource, WaveOutSource, SynthSource };

// Index of the element carrying a line of that type, or -1.
int FindLine(const std::vector<plat::MixerElement>& Elements, TsLineType Type);
// Whether that element has a volume (a fader) for a line of that type.
bool HasFader(const plat::MixerElement& Element, TsLineType Type);
// 0..65,535 <-> the element's raw range.
long VolumeToRaw(Word Value, long Min, long Max);
Word RawToVolume(long Raw, long Min, long Max);

// Line volume of mixer 0. Kind: 0 speakers, 1 microphone, 2 wave output,
// 3 synthesizer; any other kind has no line. Get answers 0 without a mixer
// or line; Set answers -1 without a mixer, else 0. Failures on a found line
// are logged ("GetLineInfo Error", "GetControlDetails Error",
// "SetControlDetails Error").
Word sGetVolume(plat::MixerElements& Mixer, Integer Kind);
Integer sSetVolume(plat::MixerElements& Mixer, Integer Kind, Word Value);

class TDShowAudioDrvList : public TIntfImpl<IsAudioDrvList> {
 public:
  // The system's recording devices and sound cards.
  TDShowAudioDrvList();
  // Any list of recording devices (UTF-8) and any mixer.
  TDShowAudioDrvList(std::vector<std::string> WaveInNames, std::unique_ptr<plat::MixerElements> Mixer);

  void GetDeviceName(Integer Index, Tv4Strings& Name) override;
  Integer GetDeviceID(Integer Index) override;
  Integer GetDeviceCount() override;
  Integer GetInputCount() override;
  void GetInputName(Integer Index, Tv4Strings& Name) override;
  Boolean GetInputEnabled(Integer Index) override;
  void SetInputEnabled(Integer Index, Boolean Value) override;
  double GetInputLevel(Integer Index) override;
  void SetInputLevel(Integer Index, double Level) override;
  Word GetSpeakerVolume() override;
  void SetSpeakerVolume(Word Value) override;

  bool Ready() const { return FReady; }

 private:
  // Element index of an input, or -1.
  int Input(Integer Index) const;

  std::vector<AnsiString> FNames;  // code page 936
  std::unique_ptr<plat::MixerElements> FMixer;
  std::vector<int> FInputs;  // elements of the first card's capture side
  bool FReady = false;
};

class TAudioDrvList : public TIntfImpl<IsAudioDrvList2> {
 public:
  TAudioDrvList();
  explicit TAudioDrvList(std::unique_ptr<plat::MixerElements> Mixer);

  Integer GetMixerCount() override { return Integer(FCards.size()); }
  Integer GetMixer() override { return FMixerIndex; }
  void SetMixer(Integer Index) override;
  Byte GetLineKind() override { return FLineKind; }
  void SetLineKind(Byte Kind) override;
  void SetVolume(Word Value) override;
  Word GetVolume() override;
  Boolean IsInactive() override { return FElement < 0; }
  Integer GetMicMixer() override { return FMicMixer; }
  Integer GetLineMixer() override { return FLineMixer; }
  Integer GetSpeakerMixer() override { return FSpeakerMixer; }
  Integer GetLineName(char* Dest) override;

  TsLineType MicLineType() const { return FMicType; }
  TsLineType LineInLineType() const { return FLineType; }
  TsLineType LineType() const { return FType; }

 private:
  void Search();
  // Binds the line of the current type on the current mixer.
  void Bind();

  std::unique_ptr<plat::MixerElements> FMixer;
  std::vector<std::string> FCards;
  Integer FMixerIndex = 0;
  TsLineType FType = TsLineType::MicSource;
  int FElement = -1;  // element of the bound line, -1: not active
  Integer FSpeakerMixer = -1;
  Integer FMicMixer = -1;
  Integer FLineMixer = -1;
  TsLineType FMicType = TsLineType::WaveInDest;
  TsLineType FLineType = TsLineType::WaveInDest;
  Byte FLineKind = 0;
};

// The first class library's camera list under this library's name.
using TDShowVideoDrvList = Tv4VideoDrvList;

}  // namespace pollex
