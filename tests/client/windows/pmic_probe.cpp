/*
 * Reads and drives a private video window's layout objects through its skin manager, treating a
 * null object pointer as a layout that lacks the object: the readers then give defaults, while
 * ClickObj throws.
 */
#include "pmic_probe.h"

#include <stdexcept>

#include "text.h"
#include "uVideoPMicForm.h"
#include "uVideoPMicFormSkinMng.h"
#include "uv2Button.h"
#include "uv2Image.h"
#include "uv2Lable.h"
#include "uv2Progress.h"
#include "uv2Register.h"
#include "uv2Video.h"

namespace pmicprobe {

View Look(TVideoPMicForm& Form) {
  TVideoPMicFormSkinMng& s = Form.Skin();
  View r;
  if (s.L_NickName) r.Nick = plat::ToUtf8(s.L_NickName->Caption());
  if (s.Img_UserType) r.TypePicture = plat::ToUtf8(s.Img_UserType->SkinFileName());
  if (s.img_Video) {
    r.VideoBack = plat::ToUtf8(s.img_Video->SkinFileName());
    r.VideoBackLoaded = s.img_Video->HasInited();
  }
  // -1 stands for a layout without the volume control, so it can't be mistaken for a volume of 0.
  r.Vol = s.Vol ? s.Vol->Vol() : -1;
  r.AudioDown = s.B_Audio && s.B_Audio->IsDown();
  r.VideoDown = s.B_Video && s.B_Video->IsDown();
  r.Missing = s.MissingObjects();
  return r;
}

void ClickObj(TVideoPMicForm& Form, const char* Name) {
  Tv2Base* o = Form.Skin().FindObjByName(Name);
  // Throwing keeps a test from passing on a click that reached nothing.
  if (!o || !o->OnClick) throw std::logic_error(std::string("no clickable ") + Name);
  // The handler is called directly with the object as sender; no mouse input is simulated and
  // visibility isn't checked here.
  o->OnClick(o);
}

plat::TBitmap32 Picture(TVideoPMicForm& Form) {
  Tv2Video* v = Form.Skin().img_Video;
  return v ? v->Bitmap() : plat::TBitmap32();
}

void VideoRect(TVideoPMicForm& Form, int& Left, int& Top, int& Width, int& Height) {
  // Zeroed first, so the caller gets an empty rectangle when img_Video is null.
  Left = Top = Width = Height = 0;
  if (Tv2Video* v = Form.Skin().img_Video) {
    const plat::Rect r = v->DispRect();
    Left = r.Left;
    Top = r.Top;
    Width = r.Width();
    Height = r.Height();
  }
}

std::vector<std::string> BindLayout(const std::string& Xml) {
  // No form is created here, so this call registers the control classes itself, ahead of the load.
  v2RegisterControls();
  TVideoPMicFormSkinMng m;
  m.LoadFromStream(std::span<const Byte>(reinterpret_cast<const Byte*>(Xml.data()), Xml.size()));
  m.Bind();
  return m.MissingObjects();
}

}  // namespace pmicprobe
