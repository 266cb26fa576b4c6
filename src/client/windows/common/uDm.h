// The client's data module: one instance for the whole run, made by the
// hidden main frame before the login window. It carries the shared style
// book of the scene skins, the register of window backgrounds that follow
// the chosen background picture, and that picture's dominant colour.
//
// The module does not own the registered backgrounds: it hears when one is
// destroyed and drops it. GUI thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "menus.h"
#include "types.h"
#include "uQuillet_Intf.h"
#include "uRoomPart.h"
#include "uv2BitmapFunc.h"
#include "vg_classes.h"

namespace plat {
class Form;
}
class IRoomInterface;
class TCommon;
class TLocalVideoForm;
class TvgBitmap;
class TvgCustomScene;
class TvgObject;
class TvgResources;

class Tdm : public TComponent {
 public:
  static constexpr const char16_t* kDefaultBgName = u"skin\\Chat\\frame\\custom\\1_b.png";
  static constexpr const char* kStyleBookFile = "skin\\Common\\vg.sk1";
  // The rectangle of the background picture its dominant colour is taken from.
  static constexpr int kMajorColorSide = 400;

  // Reads the style book of the program folder and the saved background
  // name of the session's configuration.
  explicit Tdm(TCommon& Session);
  ~Tdm() override;

  // Gives the scene the shared style book (the book may be empty).
  void ApplyStyle(plat::Form* Form, TvgCustomScene* Scene);
  // Registers a window background once; a picture background shows BgName.
  void AddSkinBg(TvgObject* Panel);
  // A new background picture for every registered background, kept in the
  // configuration for the next run.
  void SetSkinBg(const UnicodeString& Name);
  void RemoveSkinBg(TvgObject* Obj);
  // The dominant colour of the picture's top-left 400 x 400 pixels (clipped
  // to the picture); an empty picture leaves the colours as they are.
  void CalcMajorColor(const TvgBitmap& Bitmap);

  // Backgrounds whose picture follows BgName: the window background and
  // the cut-image classes (or classes derived from them).
  static bool IsPictureBg(const TvgObject& Obj);

  TvgResources* StyleBook() const { return FStyleBook.get(); }
  const std::vector<TvgObject*>& BgList() const { return FBgList; }
  const UnicodeString& BgName() const { return FBgName; }
  TColor MajorColor = 0;
  TColor32 MajorColor32 = 0;

  // ---- The room's side of the module. Until the room's menus are built
  // the module holds the marks the room reads and keeps, in order, what
  // the room asks of it (RoomCalls).
  void SetRoomForm(IRoomInterface* Room);
  IRoomInterface* RoomForm() const { return FRoomForm; }
  // The managers' menu of the room (empty for now).
  plat::PopupMenu pop_Mng;
  plat::MenuItem N_UserSet_DisableInOutMessage;
  // Gifts play no flash picture (ended ones still end) / no effect at all.
  plat::MenuItem N_UserSet_DisableFireWork;
  plat::MenuItem N_UserSet_DisableAni;
  plat::MenuItem N_SendAudio_Enable;
  plat::MenuItem N_SendVideo_Enable;
  // Tells the room server whether others may move the own microphone.
  void SendMicControlState();
  // The hall and its own-camera window, which the menu item shows.
  void SetLocalVideo(plat::Form* Hall, TLocalVideoForm* Window);
  // Shows the own-camera window near the hall's bottom left corner.
  void N_LocalVideoClick();
  TLocalVideoForm* LocalVideo() const { return FLocalVideo; }
  // The microphone order, as the room server sent it.
  void SetMicOrderMenu(const std::vector<Cardinal>& Order);
  // The packet hook: every room packet, last of the parts.
  void DoPack(Cardinal Cmd, const Byte* Data, Integer Len);
  TRoomPartLog& RoomCalls() { return FRoomCalls; }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void ShowBg(TvgObject* Obj, const UnicodeString& Name);

  TCommon& FSession;
  std::unique_ptr<TvgResources> FStyleBook;
  std::vector<TvgObject*> FBgList;
  UnicodeString FBgName = kDefaultBgName;
  IRoomInterface* FRoomForm = nullptr;
  plat::Form* FHallForm = nullptr;
  TLocalVideoForm* FLocalVideo = nullptr;
  TRoomPartLog FRoomCalls{"Tdm"};
};

// The process-wide data module (made by the main frame).
extern Tdm* dm;
