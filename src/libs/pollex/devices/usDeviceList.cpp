/*
 * Maps abstract mixer lines to named card elements and reads or sets their volume and capture
 * switches. Callers open a card, look up an element with FindLine, then go through ReadLineVolume
 * or WriteLineVolume, which choose the capture or playback side and scale to the element's range.
 * Element indexes mean something only for the card that is open, so the order of OpenCard calls
 * matters throughout. TDShowAudioDrvList stays on card 0, whereas TAudioDrvList scans the cards
 * once and then binds one line on a chosen card.
 */
#include "usDeviceList.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "audiocapture.h"
#include "log.h"
#include "text.h"

namespace pollex {

namespace {

// Which element carries a line of each component type: exact names in order
// of preference, or (prefix) the first element whose name starts so.
struct LineNames {
  TsLineType Type;
  bool Prefix;
  std::vector<std::string_view> Names;
};

// The order of names is a ranking, not the order of elements: on a card listing "PCM" before
// "Master", SpeakersDest still yields "Master".
const LineNames kLines[] = {
    {TsLineType::WaveInDest, false, {"Capture"}},
    {TsLineType::SpeakersDest, false, {"Master", "Speaker", "PCM"}},
    {TsLineType::MicSource, true, {"Mic"}},
    {TsLineType::LineSource, true, {"Line"}},
    {TsLineType::WaveOutSource, false, {"PCM"}},
    {TsLineType::SynthSource, false, {"Synth"}},
};

// The recording level of a source is its capture volume where it has one;
// outputs and sources without one use the playback volume.
bool CaptureSide(const plat::MixerElement& E, TsLineType Type) {
  switch (Type) {
    case TsLineType::WaveInDest: return true;
    case TsLineType::MicSource:
    // A source without a capture volume falls back to its playback volume, so HasFader and the
    // read and write helpers must all ask here to agree on the side.
    case TsLineType::LineSource: return E.captureVolume;
    default: return false;
  }
}

bool IsCaptureElement(const plat::MixerElement& E) { return E.captureSwitch || E.captureVolume; }

void CopyName(const AnsiString& Text, Tv4Strings& Dest) {
  // One byte is held back for the terminator written below.
  const std::string_view cut = plat::CutAnsi(Text, v4StringsSize - 1);
  std::memcpy(Dest, cut.data(), cut.size());
  Dest[cut.size()] = '\0';
}

// Kind is an index into kKinds; outside 0 to 3 the function returns false and leaves Type as it
// was.
bool KindType(Integer Kind, TsLineType& Type) {
  static const TsLineType kKinds[] = {TsLineType::SpeakersDest, TsLineType::MicSource, TsLineType::WaveOutSource,
                                      TsLineType::SynthSource};
  if (Kind < 0 || Kind > 3) return false;
  Type = kKinds[Kind];
  return true;
}

// Opens mixer 0 and finds the line of a volume function's kind: the element,
// or -1 (no line), or -2 (no mixer).
int OpenKindLine(plat::MixerElements& Mixer, Integer Kind) {
  // -2 covers both an empty card list and a card 0 that does not open; sSetVolume relies on
  // telling this apart from -1.
  if (Mixer.Cards().empty() || !Mixer.OpenCard(0)) return -2;
  TsLineType Type = TsLineType::SpeakersDest;  // set by KindType
  if (!KindType(Kind, Type)) return -1;
  return FindLine(Mixer.Elements(), Type);
}

// A line's volume through its element: 0, 1 when the element has no fader
// for that line, or the mixer's negative error.
int ReadLineVolume(plat::MixerElements& Mixer, int Element, TsLineType Type, Word& Value) {
  const plat::MixerElement& E = Mixer.Elements()[std::size_t(Element)];
  if (!HasFader(E, Type)) return 1;
  const bool capture = CaptureSide(E, Type);
  long raw = 0;
  const int err = Mixer.GetVolume(Element, capture, raw);
  if (err < 0) return err;
  Value = capture ? RawToVolume(raw, E.captureMin, E.captureMax) : RawToVolume(raw, E.playbackMin, E.playbackMax);
  return 0;
}

// Uses the same result codes as ReadLineVolume: 1 without a fader, otherwise whatever the mixer's
// SetVolume returns.
int WriteLineVolume(plat::MixerElements& Mixer, int Element, TsLineType Type, Word Value) {
  const plat::MixerElement& E = Mixer.Elements()[std::size_t(Element)];
  if (!HasFader(E, Type)) return 1;
  const bool capture = CaptureSide(E, Type);
  const long raw = capture ? VolumeToRaw(Value, E.captureMin, E.captureMax)
                           : VolumeToRaw(Value, E.playbackMin, E.playbackMax);
  return Mixer.SetVolume(Element, capture, raw);
}

}  // namespace

int FindLine(const std::vector<plat::MixerElement>& Elements, TsLineType Type) {
  for (const LineNames& L : kLines) {
    if (L.Type != Type) continue;
    for (std::string_view Name : L.Names)
      for (std::size_t i = 0; i < Elements.size(); ++i) {
        const std::string_view E = Elements[i].name;
        if (L.Prefix ? E.substr(0, Name.size()) == Name : E == Name) return int(i);
      }
  }
  return -1;
}

bool HasFader(const plat::MixerElement& Element, TsLineType Type) {
  return CaptureSide(Element, Type) ? Element.captureVolume : Element.playbackVolume;
}

long VolumeToRaw(Word Value, long Min, long Max) {
  // An empty or reversed range has a single usable value, and returning here keeps the scaling
  // below to real ranges.
  if (Max <= Min) return Min;
  // Rounds to the nearest step: on a range of 0 to 31, 32768 gives 15.5002 and so 16, and 65535
  // gives exactly 31.
  return Min + long(std::lround(double(Value) * double(Max - Min) / 65535.0));
}

Word RawToVolume(long Raw, long Min, long Max) {
  if (Max <= Min) return 0;
  // Clamping first keeps the result within a Word. The way back is not exact: raw 16 on 0 to 31
  // reads as 33825, though 32768 may have set it.
  const long r = std::clamp(Raw, Min, Max);
  return Word(std::lround(double(r - Min) * 65535.0 / double(Max - Min)));
}

Word sGetVolume(plat::MixerElements& Mixer, Integer Kind) {
  const int e = OpenKindLine(Mixer, Kind);
  if (e < 0) return 0;
  TsLineType Type = TsLineType::SpeakersDest;  // set by KindType
  // Cannot fail here, because OpenKindLine has already accepted the same Kind.
  KindType(Kind, Type);
  Word Value = 0;
  const int r = ReadLineVolume(Mixer, e, Type, Value);
  if (r == 1) plat::LogLine("GetLineInfo Error");
  if (r < 0) plat::LogLine("GetControlDetails Error");
  return r == 0 ? Value : 0;
}

Integer sSetVolume(plat::MixerElements& Mixer, Integer Kind, Word Value) {
  const int e = OpenKindLine(Mixer, Kind);
  // Only a missing mixer is reported as -1; an unknown kind or a card without that line ends in 0,
  // as does a failed write further down, which is merely logged.
  if (e == -2) return -1;
  if (e < 0) return 0;
  TsLineType Type = TsLineType::SpeakersDest;  // set by KindType
  KindType(Kind, Type);
  const int r = WriteLineVolume(Mixer, e, Type, Value);
  if (r == 1) plat::LogLine("GetLineInfo Error");
  if (r < 0) plat::LogLine("SetControlDetails Error");
  return 0;
}

// ----- TDShowAudioDrvList ---------------------------------------------------------

TDShowAudioDrvList::TDShowAudioDrvList()
    : TDShowAudioDrvList(plat::AudioCapture::DeviceNames(), plat::MakeAlsaMixerElements()) {}

TDShowAudioDrvList::TDShowAudioDrvList(std::vector<std::string> WaveInNames,
                                       std::unique_ptr<plat::MixerElements> Mixer)
    : FMixer(std::move(Mixer)) {
  for (const std::string& n : WaveInNames) FNames.push_back(plat::Utf8ToAnsi(n));
  // The inputs are those of the first card; without a recording device or
  // a card there is nothing to control.
  if (FNames.empty() || !FMixer || FMixer->Cards().empty() || !FMixer->OpenCard(0)) return;
  const auto& elements = FMixer->Elements();
  for (std::size_t i = 0; i < elements.size(); ++i)
    if (IsCaptureElement(elements[i])) FInputs.push_back(int(i));
  FReady = true;
}

int TDShowAudioDrvList::Input(Integer Index) const {
  // With FInputs holding 1 and 4, Index 1 gives element 4 and Index 2 gives -1.
  if (!FReady || Index < 0 || std::size_t(Index) >= FInputs.size()) return -1;
  return FInputs[std::size_t(Index)];
}

void TDShowAudioDrvList::GetDeviceName(Integer Index, Tv4Strings& Name) {
  // An object that is not ready leaves Name untouched, while a bad index on a ready one empties
  // it.
  if (!FReady) return;
  if (Index < 0 || std::size_t(Index) >= FNames.size()) {
    Name[0] = '\0';
    return;
  }
  CopyName(FNames[std::size_t(Index)], Name);
}

Integer TDShowAudioDrvList::GetDeviceID(Integer Index) {
  // The device number is the index of the recording device.
  if (!FReady || Index < 0 || std::size_t(Index) >= FNames.size()) return -1;
  return Index;
}

Integer TDShowAudioDrvList::GetDeviceCount() { return FReady ? Integer(FNames.size()) : 0; }

Integer TDShowAudioDrvList::GetInputCount() { return FReady ? Integer(FInputs.size()) : 0; }

void TDShowAudioDrvList::GetInputName(Integer Index, Tv4Strings& Name) {
  if (!FReady) return;
  const int e = Input(Index);
  if (e < 0) {
    Name[0] = '\0';
    return;
  }
  CopyName(plat::Utf8ToAnsi(FMixer->Elements()[std::size_t(e)].name), Name);
}

Boolean TDShowAudioDrvList::GetInputEnabled(Integer Index) {
  const int e = Input(Index);
  bool on = false;
  // The order of the tests matters: a negative e must be caught before it is used as an index.
  if (e < 0 || !FMixer->Elements()[std::size_t(e)].captureSwitch) return false;
  return FMixer->GetCaptureSwitch(e, on) == 0 && on;
}

void TDShowAudioDrvList::SetInputEnabled(Integer Index, Boolean Value) {
  const int e = Input(Index);
  if (e < 0 || !FMixer->Elements()[std::size_t(e)].captureSwitch) return;
  if (FMixer->SetCaptureSwitch(e, Value) < 0) plat::LogLine("TDShowAudioDrvList SetInputEnabled Error");
}

double TDShowAudioDrvList::GetInputLevel(Integer Index) {
  const int e = Input(Index);
  if (e < 0) return 0;
  const plat::MixerElement& E = FMixer->Elements()[std::size_t(e)];
  long raw = 0;
  // The range test also prevents a division by zero below. An element without a capture volume, or
  // a failed read, counts as level 0.
  if (!E.captureVolume || E.captureMax <= E.captureMin || FMixer->GetVolume(e, true, raw) < 0) return 0;
  // The level is a fraction of the range: raw 16 on 0 to 31 gives about 0.516.
  return double(std::clamp(raw, E.captureMin, E.captureMax) - E.captureMin) / double(E.captureMax - E.captureMin);
}

void TDShowAudioDrvList::SetInputLevel(Integer Index, double Level) {
  const int e = Input(Index);
  if (e < 0) return;
  const plat::MixerElement& E = FMixer->Elements()[std::size_t(e)];
  // NaN is refused up front, since clamp would let it through and lround has no defined result for
  // it.
  if (!E.captureVolume || std::isnan(Level)) return;
  const double l = std::clamp(Level, 0.0, 1.0);
  // A level of 0.5 on a range of 0 to 31 gives 15.5, which rounds away from zero to 16.
  const long raw = E.captureMin + long(std::lround(l * double(E.captureMax - E.captureMin)));
  if (FMixer->SetVolume(e, true, raw) < 0) plat::LogLine("TDShowAudioDrvList SetInputLevel Error");
}

// Kind 0 is the speakers; sGetVolume opens card 0 again, the same card the inputs were taken from.
Word TDShowAudioDrvList::GetSpeakerVolume() { return FReady ? sGetVolume(*FMixer, 0) : 0; }

void TDShowAudioDrvList::SetSpeakerVolume(Word Value) {
  if (FReady) sSetVolume(*FMixer, 0, Value);
}

// ----- TAudioDrvList ----------------------------------------------------------------

TAudioDrvList::TAudioDrvList() : TAudioDrvList(plat::MakeAlsaMixerElements()) {}

TAudioDrvList::TAudioDrvList(std::unique_ptr<plat::MixerElements> Mixer) : FMixer(std::move(Mixer)) {
  FCards = FMixer->Cards();
  // Search leaves whichever card it tried last open, so Bind has to follow to open the current
  // mixer and look up its line.
  Search();
  Bind();
}

void TAudioDrvList::Search() {
  const Integer n = Integer(FCards.size());
  // Speakers: the first device with a speakers destination.
  for (Integer m = 0; m < n && FSpeakerMixer < 0; ++m)
    if (FMixer->OpenCard(m) && FindLine(FMixer->Elements(), TsLineType::SpeakersDest) >= 0) FSpeakerMixer = m;
  // Microphone, then line input: every source of that type on a device's
  // recording side notes the device; the first one with a fader settles it.
  struct Source {
    TsLineType Type;
    // These are references to the object's own fields, so the loop below writes its findings
    // straight into the members.
    Integer& Mixer;
    TsLineType& LineType;
  };
  const Source sources[] = {{TsLineType::MicSource, FMicMixer, FMicType},
                            {TsLineType::LineSource, FLineMixer, FLineType}};
  for (const Source& s : sources) {
    bool found = false;
    for (Integer m = 0; m < n && !found; ++m) {
      if (!FMixer->OpenCard(m)) continue;
      const auto& elements = FMixer->Elements();
      // Cards without any capture element have no recording side and are skipped.
      if (std::none_of(elements.begin(), elements.end(), IsCaptureElement)) continue;
      const int e = FindLine(elements, s.Type);
      if (e < 0) continue;
      // Noted before the fader is checked, so without any fader the last matching card remains. If
      // cards 0 and 1 both have a "Mic" without a volume, the result is 1; a fader on card 0 would
      // have stopped the search at 0.
      s.Mixer = m;
      if (HasFader(elements[std::size_t(e)], s.Type)) {
        // Set only when a fader was found; otherwise the type stays WaveInDest, and choosing this
        // line kind binds the card's "Capture" element instead.
        s.LineType = s.Type;
        found = true;
      }
    }
  }
}

void TAudioDrvList::Bind() {
  // Cleared first, so a bad index or a card that does not open leaves the object inactive instead
  // of holding an element index from another card.
  FElement = -1;
  if (FMixerIndex < 0 || FMixerIndex >= Integer(FCards.size()) || !FMixer->OpenCard(FMixerIndex)) return;
  FElement = FindLine(FMixer->Elements(), FType);
}

void TAudioDrvList::SetMixer(Integer Index) {
  // The index is stored unchecked, so GetMixer reports it even when Bind finds nothing and
  // IsInactive is true.
  FMixerIndex = Index;
  Bind();
}

void TAudioDrvList::SetLineKind(Byte Kind) {
  FLineKind = Kind;
  switch (Kind) {
    case 0: FType = FMicType; break;
    case 1: FType = FLineType; break;
    case 2: FType = TsLineType::SpeakersDest; break;
    // An unknown kind is still reported by GetLineKind, but the line bound before stays in use.
    default: return;
  }
  Bind();
}

void TAudioDrvList::SetVolume(Word Value) {
  // Only a negative mixer error is logged; a line without a fader gives 1 and is passed over
  // silently.
  if (FElement >= 0 && WriteLineVolume(*FMixer, FElement, FType, Value) < 0)
    plat::LogLine("TAudioDrvList SetVolume Error");
}

Word TAudioDrvList::GetVolume() {
  Word Value = 0;
  // An inactive object, a line without a fader and a failed read all answer 0, the same as a line
  // turned fully down.
  return FElement >= 0 && ReadLineVolume(*FMixer, FElement, FType, Value) == 0 ? Value : 0;
}

Integer TAudioDrvList::GetLineName(char* Dest) {
  if (!Dest) return 1;
  const AnsiString name = FElement < 0 ? AnsiString() : plat::Utf8ToAnsi(FMixer->Elements()[std::size_t(FElement)].name);
  // Dest must have room for 64 bytes: up to 63 of the name plus the terminator. An inactive object
  // yields an empty string, and the result is 1 in each case.
  const std::string_view cut = plat::CutAnsi(name, 63);
  std::memcpy(Dest, cut.data(), cut.size());
  Dest[cut.size()] = '\0';
  return 1;
}

}  // namespace pollex
