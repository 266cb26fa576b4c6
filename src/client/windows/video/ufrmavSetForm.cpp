/*
 * Lets the user choose the camera, the sound lines and the volumes, with a live preview, and
 * stores the choice on OK. The constructor fills the lists and selects the configured values;
 * ShowFor takes the room and shows the window. Preview frames pass from PreviewCb to OnPreview,
 * which keeps the latest under FFrameCS and posts to the GUI loop, where ShowPreview draws it. The
 * volume bars act on the room as they move, but the configuration changes only in B_OKClick.
 * InstallAvSetWindow hooks the window to the room menus and makes it on first use.
 */
#include "ufrmavSetForm.h"

#include <cmath>
#include <cstring>

#include "log.h"
#include "loop.h"
#include "text.h"
#include "uCommon.h"
#include "uConfig.h"
#include "uDialogPlace.h"
#include "uDm.h"
#include "uavSetFormSkinMng.h"
#include "vg_bitmap.h"
#include "vg_track.h"
#include "vg_v4.h"
#include "window.h"

extern "C" void __Get_VideoDrvList_Class(Iv4VideoDrvList** Intf);
extern "C" void __Get_VideoCap_Class(Iv4VideoCap** Intf);
extern "C" void __Get_Mixer_Class(Iv4Mixer** Intf);

namespace {

constexpr int kWidth = 320, kHeight = 240, kPitch = kWidth * 3;
constexpr std::size_t kPixelBytes = std::size_t(kPitch) * kHeight;
constexpr std::size_t kHeader = 23, kCountAt = 11;

// The pixel bytes a frame block really carries: the count at offset 11,
// no more than the picture holds and the block has.
std::size_t PixelBytes(const void* Block, Integer Size) {
  if (!Block || Size <= static_cast<Integer>(kHeader)) return 0;
  const auto* b = static_cast<const Byte*>(Block) + kCountAt;
  const std::uint32_t count = std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
                              std::uint32_t(b[3]) << 24;
  // A block of 230423 bytes with a count of 230400 gives 320 * 240 * 3 = 230400. With the same
  // count, a block of 1023 bytes gives 1000, so the copy in OnPreview does not read past the
  // block.
  return std::min<std::size_t>({count, kPixelBytes, static_cast<std::size_t>(Size) - kHeader});
}

Integer Config(Integer Tv3ConfigMng::*Field) {
  // Without a configuration each value reads as 0, which the constructor turns into the first
  // device and volumes of 50.
  return Common && Common->ConfigMng ? (*Common->ConfigMng).*Field : 0;
}

UnicodeString Name(const Tv4Strings& s) {
  // The length is bounded by the array, so a name that fills it without a terminator is still read
  // correctly.
  return plat::FromUtf8(plat::AnsiToUtf8(std::string_view(s, strnlen(s, sizeof(Tv4Strings)))));
}

// Selects the entry that carries this device index. When none does, the selection stays as it was:
// after FillLists that is the first entry, so a configured device that is gone falls back to it.
void SelectObject(TSkinCombo& Combo, Integer Index) {
  for (int i = 0; i < Combo.Count(); ++i)
    if (Combo.Object(i) == Index) {
      Combo.SetItemIndex(i);
      return;
    }
}

Integer SelectedObject(TSkinCombo& Combo, Integer Default) {
  const int i = Combo.ItemIndex();
  return i >= 0 ? static_cast<Integer>(Combo.Object(i)) : Default;
}

// A track bar's value to the nearest integer.
Integer Whole(const TvgTrackBar* tb) { return tb ? static_cast<Integer>(std::nearbyint(tb->Value())) : 0; }

}  // namespace

TfrmavSetForm::TfrmavSetForm(plat::Form* Owner) {
  SetOwnerForm(Owner);
  plat::Form::SetVisible(false);
  FSkin = std::make_unique<TavSetFormSkinMng>(nullptr);
  FSkin->LoadAvSetSkin(*this);
  DialogSkinCreated(this, *FSkin, FSkin->bg);
  GetWindow().SetTopMost(true);
  FillLists();
  // The configured values; a volume never set shows as 50.
  SelectObject(VideoList(), Config(&Tv3ConfigMng::VideoDrvIndex));
  SelectObject(AudioInList(), Config(&Tv3ConfigMng::AudioInDrvIndex));
  SelectObject(AudioOutList(), Config(&Tv3ConfigMng::AudioOutDrvIndex));
  const Integer rec = Config(&Tv3ConfigMng::RecVol), play = Config(&Tv3ConfigMng::PlayVol);
  if (FSkin->tb_Rec) FSkin->tb_Rec->SetValue(static_cast<Single>(rec == 0 ? 50 : rec));
  if (FSkin->tb_Play) FSkin->tb_Play->SetValue(static_cast<Single>(play == 0 ? 50 : play));

  Iv4VideoCap* cap = nullptr;
  __Get_VideoCap_Class(&cap);
  FCap = TIntf<Iv4VideoCap>::Adopt(cap);
  if (FCap) {
    FCap->SetOnPreview(&PreviewCb, this);
    FCap->SetFrameRate(kPreviewRate);
    FCap->SetSizeIndex(kPreviewSize);
  }
  TavSetFormSkinMng& s = *FSkin;
  // The handlers are connected after the lists and bars have their first values, so setting those
  // does not run them.
  s.B_Audio->OnClick = [this](TvgObject*) { B_AudioClick(); };
  s.B_Video->OnClick = [this](TvgObject*) { B_VideoClick(); };
  VideoList().OnChange = [this] { C_VideoDrvListChange(); };
  s.B_Set->OnClick = [this](TvgObject*) { B_SetClick(); };
  if (s.tb_Rec) s.tb_Rec->OnChange = [this](TvgObject*) { tb_RecChange(); };
  if (s.tb_Play) s.tb_Play->OnChange = [this](TvgObject*) { tb_PlayChange(); };
  s.B_OK->OnClick = [this](TvgObject*) { B_OKClick(); };
  s.B_Cancel->OnClick = [this](TvgObject*) { B_CancelClick(); };
  s.B_Close->OnClick = [this](TvgObject*) { B_CancelClick(); };
  s.B_Min->OnClick = [this](TvgObject*) { B_MinClick(); };
  SetPage(false);
}

// FAlive goes down first: a ShowPreview post still waiting in the loop finds it false or gone and
// leaves the freed window alone.
TfrmavSetForm::~TfrmavSetForm() {
  *FAlive = false;
  if (FCap) {
    FCap->Close();
    // No preview call runs past this point into a freed window.
    FCap->SetOnPreview(nullptr, nullptr);
  }
  FCap.reset();
  DialogSkinDestroying(FSkin->bg);
  FSkin.reset();
}

TSkinCombo& TfrmavSetForm::VideoList() { return FSkin->Combo("C_VideoDrvList", false); }
TSkinCombo& TfrmavSetForm::AudioInList() { return FSkin->Combo("C_AudioInDrvList", false); }
TSkinCombo& TfrmavSetForm::AudioOutList() { return FSkin->Combo("C_AudioOutDrvList", false); }

void TfrmavSetForm::FillLists() {
  TSkinCombo& video = VideoList();
  video.Clear();
  Iv4VideoDrvList* drv = nullptr;
  __Get_VideoDrvList_Class(&drv);
  if (auto list = TIntf<Iv4VideoDrvList>::Adopt(drv)) {
    const Integer n = list->GetCount();
    for (Integer i = 0; i < n; ++i) {
      Tv4Strings name{};
      list->GetName(i, name);
      // The device's index travels as the entry's object; OpenPreview gives it to SetDevice and
      // B_OKClick stores it.
      video.Add(Name(name), i);
    }
  }
  TSkinCombo& in = AudioInList();
  TSkinCombo& out = AudioOutList();
  in.Clear();
  out.Clear();
  Iv4Mixer* mix = nullptr;
  __Get_Mixer_Class(&mix);
  // The mixer's one list fills both sound lists, so an index means the same device in either.
  if (auto mixer = TIntf<Iv4Mixer>::Adopt(mix)) {
    const Integer n = mixer->GetCount();
    for (Integer i = 0; i < n; ++i) {
      Tv4Strings name{};
      mixer->GetName(i, name);
      in.Add(Name(name), i);
      out.Add(Name(name), i);
    }
  }
  for (TSkinCombo* c : {&video, &in, &out})
    if (c->Count() > 0) c->SetItemIndex(0);
}

void TfrmavSetForm::ShowFor(IRoomInterface* Room, std::function<void(Integer, Integer)> RoomSliders) {
  FRoom = Room;
  FRoomSliders = std::move(RoomSliders);
  SetPage(false);
  // Centred only when hidden, so a window the user has moved stays put when the menu is chosen
  // again.
  if (!Visible()) CentreOnScreen(*this);
  Show();
}

void TfrmavSetForm::SetPage(bool Video) {
  FVideoPage = Video;
  TavSetFormSkinMng& s = *FSkin;
  // The active tab is drawn solid, the other dimmed.
  s.B_Audio->SetOpacity(Video ? 0.6f : 1.0f);
  s.B_Video->SetOpacity(Video ? 1.0f : 0.6f);
  if (s.avSetForm_Bg) s.avSetForm_Bg->SetVisible(!Video);
  if (s.avSetForm_Video) s.avSetForm_Video->SetVisible(Video);
  FSkin->PlaceNatives();
}

void TfrmavSetForm::B_AudioClick() {
  ClosePreview();
  SetPage(false);
}

void TfrmavSetForm::B_VideoClick() {
  // This still picture goes in before the camera opens and stays until a frame is drawn, also when
  // the camera does not open.
  if (FSkin->Img_Video) FSkin->Img_Video->SetData(TvgVariant(UnicodeString(u"Skin\\oem\\VideoClose.PNG")));
  SetPage(true);
  OpenPreview();
}

void TfrmavSetForm::C_VideoDrvListChange() {
  // On the sound page a new choice is only remembered by the list; B_VideoClick opens the camera
  // later.
  if (FVideoPage) OpenPreview();
}

void TfrmavSetForm::OpenPreview() {
  if (!FCap || VideoList().Count() == 0) return;
  // The running camera is closed before another is set, since this also serves a change of camera
  // with the preview open.
  FCap->Close();
  FCap->SetDevice(SelectedObject(VideoList(), 0));
  FPreviewOpen = FCap->Open() != 0;
  if (!FPreviewOpen) plat::LogLine("settings: the camera preview does not open");
}

void TfrmavSetForm::ClosePreview() {
  if (FCap) FCap->Close();
  FPreviewOpen = false;
}

void TfrmavSetForm::B_SetClick() {
  if (FCap) FCap->ShowSettings();
}

void TfrmavSetForm::tb_RecChange() {
  // The room gets twice the bar's value, rounded after doubling: 50 sends 100 and 33.3 sends 67.
  // Before the first ShowFor there is no room and nothing is sent.
  if (FRoom && FSkin->tb_Rec) FRoom->SetRecVolume(static_cast<Integer>(std::nearbyint(FSkin->tb_Rec->Value() * 2)));
}

void TfrmavSetForm::tb_PlayChange() {
  if (FRoom && FSkin->tb_Play)
    FRoom->SetPlayVolume(static_cast<Integer>(std::nearbyint(FSkin->tb_Play->Value() * 2)));
}

void TfrmavSetForm::B_OKClick() {
  if (Common && Common->ConfigMng) {
    Tv3ConfigMng& c = *Common->ConfigMng;
    c.VideoDrvIndexHasSet = true;
    // With an empty list SelectedObject returns the value passed in, so OK without a camera
    // attached keeps the stored index.
    c.VideoDrvIndex = SelectedObject(VideoList(), c.VideoDrvIndex);
    c.AudioInDrvIndex = SelectedObject(AudioInList(), c.AudioInDrvIndex);
    c.AudioOutDrvIndex = SelectedObject(AudioOutList(), c.AudioOutDrvIndex);
    c.RecVol = Whole(FSkin->tb_Rec);
    c.PlayVol = Whole(FSkin->tb_Play);
    // Kept at once: the choice survives a program that does not end well.
    if (!c.SaveFiles()) plat::LogLine("settings: cfg.xml not written");
  }
  // The room's sliders follow even when there is no configuration or it could not be written.
  if (FRoomSliders) FRoomSliders(Whole(FSkin->tb_Rec), Whole(FSkin->tb_Play));
  ClosePreview();
  Close();
}

void TfrmavSetForm::B_CancelClick() {
  ClosePreview();
  Close();
}

void TfrmavSetForm::B_MinClick() { GetWindow().Minimize(); }

void TfrmavSetForm::Close() {
  ClosePreview();
  Hide();
}

void TfrmavSetForm::PreviewCb(void* Owner, const TVideoFrame* Frame, Integer Size) {
  if (Owner) static_cast<TfrmavSetForm*>(Owner)->OnPreview(Frame, Size);
}

void TfrmavSetForm::OnPreview(const void* Frame, Integer Size) {
  const std::size_t n = PixelBytes(Frame, Size);
  if (n == 0) return;
  {
    std::lock_guard lock(FFrameCS);
    // Zeroed at full size each time, so a short frame leaves black instead of remains of the last
    // one and still passes ShowPreview's size check. As the rows run bottom-up, the black part is
    // at the top.
    FFrame.assign(kPixelBytes, 0);
    std::memcpy(FFrame.data(), static_cast<const Byte*>(Frame) + kHeader, n);
    // Only one post waits at a time. If three frames arrive before the loop gets to draw, the
    // third has replaced the others and ShowPreview runs once.
    if (FFramePosted) return;
    FFramePosted = true;
  }
  plat::GuiLoop().Post([this, alive = std::weak_ptr<bool>(FAlive)] {
    const auto a = alive.lock();
    if (a && *a) ShowPreview();
  });
}

void TfrmavSetForm::ShowPreview() {
  std::vector<Byte> frame;
  {
    std::lock_guard lock(FFrameCS);
    // The flag is lowered and the frame taken under one lock, so a later frame posts anew. The
    // swap keeps the lock short; the capture thread does not wait for the drawing.
    FFramePosted = false;
    frame.swap(FFrame);
  }
  // A post made before ClosePreview may run after it; its frame is dropped here.
  if (!FPreviewOpen || !FSkin->Img_Video || frame.size() < kPixelBytes) return;
  TvgBitmap bmp(kWidth, kHeight);
  // The camera gives bottom-up rows of blue, green, red.
  for (int y = 0; y < kHeight; ++y) {
    // The top row, y = 0, reads source row 239 at offset 239 * 960 = 229440. Each pixel then
    // becomes one 32-bit value with full opacity.
    const Byte* src = frame.data() + static_cast<std::size_t>(kHeight - 1 - y) * kPitch;
    std::uint32_t* dst = bmp.ScanLine(y);
    for (int x = 0; x < kWidth; ++x, src += 3) dst[x] = 0xFF000000u | std::uint32_t(src[2]) << 16 | std::uint32_t(src[1]) << 8 | src[0];
  }
  FSkin->Img_Video->SetBitmap(&bmp);
  ++FPreviewsShown;
}

namespace {
std::unique_ptr<TfrmavSetForm> g_avSet;
}  // namespace

TfrmavSetForm* AvSetWindow() { return g_avSet.get(); }

void InstallAvSetWindow(std::function<void(Integer RecVol, Integer PlayVol)> RoomSliders) {
  DmWindows().ShowAvSet = [sliders = std::move(RoomSliders)](IRoomInterface* Room) {
    if (!g_avSet) {
      try {
        g_avSet = std::make_unique<TfrmavSetForm>(nullptr);
      } catch (const std::exception& e) {
        // g_avSet stays empty when the constructor throws, so the next menu choice tries again.
        plat::LogLine(std::string("settings window: ") + e.what());
        return;
      }
    }
    g_avSet->ShowFor(Room, sliders);
  };
}

void RemoveAvSetWindow() {
  // The hook goes before the window, so the menus cannot reach or remake it once it is freed.
  DmWindows().ShowAvSet = nullptr;
  g_avSet.reset();
}
