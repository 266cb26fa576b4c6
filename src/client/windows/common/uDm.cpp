#include "uDm.h"

#include <algorithm>
#include <filesystem>

#include "forms.h"
#include "log.h"
#include "path.h"
#include "text.h"
#include "uCommon.h"
#include "uLocalVideoForm.h"
#include "vg_bitmap.h"
#include "vg_function.h"
#include "vg_object.h"
#include "vg_resources.h"
#include "vg_scene.h"

Tdm* dm = nullptr;

namespace {

bool AppFileExists(const std::string& app, const UnicodeString& name) {
  std::error_code ec;
  return !name.empty() && std::filesystem::is_regular_file(plat::ResolvePath(app + plat::ToUtf8(name)), ec);
}

}  // namespace

Tdm::Tdm(TCommon& Session) : TComponent(nullptr), FSession(Session) {
  FStyleBook = std::make_unique<TvgResources>(nullptr);
  const std::string book = AppFile(Session.AppPath, kStyleBookFile);
  std::error_code ec;
  if (std::filesystem::is_regular_file(book, ec)) FStyleBook->SetFileName(plat::Utf8ToAnsi(book));
  // A saved background whose picture is gone would leave every window
  // without one: keep the default then.
  const UnicodeString saved = Session.ConfigMng ? Session.ConfigMng->SkinName : UnicodeString();
  if (!saved.empty()) {
    if (AppFileExists(Session.AppPath, saved)) FBgName = saved;
    else plat::LogLine("dm: background " + plat::ToUtf8(saved) + " is missing; the default stays");
  }
  N_UserSet_DisableInOutMessage.Name = u"N_UserSet_DisableInOutMessage";
  N_UserSet_DisableInOutMessage.Caption = u"屏蔽进出消息";
  N_UserSet_DisableInOutMessage.Checked = Session.DisableInOutMessage;
  N_UserSet_DisableFireWork.Name = u"N_UserSet_DisableFireWork";
  N_UserSet_DisableFireWork.Caption = u"屏蔽烟花";
  N_UserSet_DisableFireWork.Checked = Session.DisableFireWork;
  N_UserSet_DisableAni.Name = u"N_UserSet_DisableAni";
  N_UserSet_DisableAni.Caption = u"屏蔽动画";
  N_UserSet_DisableAni.Checked = Session.DisableAni;
  N_SendAudio_Enable.Name = u"N_SendAudio_Enable";
  N_SendAudio_Enable.Caption = u"打开麦克风";
  N_SendAudio_Enable.Checked = true;
  N_SendVideo_Enable.Name = u"N_SendVideo_Enable";
  N_SendVideo_Enable.Caption = u"发送本地视频";
  N_SendVideo_Enable.Checked = true;
}

void Tdm::SetRoomForm(IRoomInterface* Room) {
  FRoomForm = Room;
  FRoomCalls.Note("SetRoomForm");
}

void Tdm::SetLocalVideo(plat::Form* Hall, TLocalVideoForm* Window) {
  FHallForm = Hall;
  FLocalVideo = Window;
}

void Tdm::N_LocalVideoClick() {
  if (!FLocalVideo) return;
  // Above the bottom of the hall by the window's height and 30 pixels, 50
  // pixels in from the hall's left.
  const int left = (FHallForm ? FHallForm->Left() : 0) + 50;
  const int top = (FHallForm ? FHallForm->Height() : 0) - FLocalVideo->Height() - 30;
  FLocalVideo->SetBounds(left, top, FLocalVideo->Width(), FLocalVideo->Height());
  FLocalVideo->Show(plat::Activation::Activate);
  FRoomCalls.Note("N_LocalVideoClick " + std::to_string(left) + "," + std::to_string(top));
}

void Tdm::SendMicControlState() { FRoomCalls.Note("SendMicControlState"); }

void Tdm::SetMicOrderMenu(const std::vector<Cardinal>& Order) {
  std::string ids;
  for (Cardinal id : Order) ids += (ids.empty() ? "" : ",") + std::to_string(id);
  FRoomCalls.Note("SetMicOrderMenu " + std::to_string(Order.size()) + " " + ids);
}

void Tdm::DoPack(Cardinal Cmd, const Byte* /*Data*/, Integer Len) {
  FRoomCalls.Note("DoPack " + std::to_string(Cmd) + " " + std::to_string(Len));
}

Tdm::~Tdm() {
  for (TvgObject* o : FBgList) o->RemoveFreeNotify(this);
  FBgList.clear();
  FStyleBook.reset();
}

void Tdm::ApplyStyle(plat::Form*, TvgCustomScene* Scene) {
  if (Scene) Scene->SetStyle(FStyleBook.get());
}

bool Tdm::IsPictureBg(const TvgObject& Obj) {
  for (const TvgClassInfo* c = &Obj.ClassType(); c; c = c->Parent()) {
    if (c->Name() == "TvgWindowBackground" || c->Name() == "TvgCutImage4") return true;
  }
  return false;
}

void Tdm::ShowBg(TvgObject* Obj, const UnicodeString& Name) {
  if (IsPictureBg(*Obj)) vgSetPropValue(*Obj, "v4ResName", TvgValue::OfString(Name));
}

void Tdm::AddSkinBg(TvgObject* Panel) {
  if (!Panel || std::find(FBgList.begin(), FBgList.end(), Panel) != FBgList.end()) return;
  FBgList.push_back(Panel);
  Panel->AddFreeNotify(this);
  ShowBg(Panel, FBgName);
}

void Tdm::SetSkinBg(const UnicodeString& Name) {
  FBgName = Name;
  if (FSession.ConfigMng) FSession.ConfigMng->SkinName = Name;
  for (TvgObject* o : FBgList) ShowBg(o, Name);
}

void Tdm::RemoveSkinBg(TvgObject* Obj) {
  auto it = std::find(FBgList.begin(), FBgList.end(), Obj);
  if (it == FBgList.end()) return;
  FBgList.erase(it);
  Obj->RemoveFreeNotify(this);
}

void Tdm::Notification(TComponent* AComponent, TOperation Operation) {
  if (Operation != opRemove) return;
  // A background freed with its skin without being unregistered.
  FBgList.erase(std::remove_if(FBgList.begin(), FBgList.end(),
                               [&](TvgObject* o) { return static_cast<TComponent*>(o) == AComponent; }),
                FBgList.end());
}

void Tdm::CalcMajorColor(const TvgBitmap& Bitmap) {
  const plat::Rect r{0, 0, std::min(kMajorColorSide, Bitmap.Width()), std::min(kMajorColorSide, Bitmap.Height())};
  if (Bitmap.IsEmpty() || r.Right <= 0 || r.Bottom <= 0) return;
  MajorColor = vgFunction().Get_Major_Color(Bitmap, r);
  MajorColor32 = vgFunction().Get_Major_Color32(Bitmap, r);
}
