// The audio and video settings window: the camera, the recording and
// playback lines and the two volumes, a preview of the chosen camera on the
// video page, and the camera's own settings pages. OK keeps the choices in
// the configuration (written to cfg.xml at once) and sets the room window's
// two volume sliders; from then on the own-camera sender uses the chosen
// camera at its next start.
//
// Made once, hidden, by the room menus and shown each time with the room
// window's interface. The preview runs only on the video page; the page of
// sound, Cancel and closing stop it. Threads: the camera's preview frames
// come on the capture thread; they are copied under a lock and drawn on the
// GUI loop (a post). Everything else is GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "forms.h"
#include "intf.h"
#include "types.h"
#include "uQuillet_Intf.h"

class IRoomInterface;
class TavSetFormSkinMng;
class TSkinCombo;

class TfrmavSetForm : public plat::Form {
 public:
  static constexpr Integer kPreviewRate = 15;
  static constexpr Byte kPreviewSize = 2;

  // Loads the skin and fills the lists; throws ESkinError when the skin
  // cannot be used.
  explicit TfrmavSetForm(plat::Form* Owner);
  ~TfrmavSetForm() override;

  // Showing from the room menus: the room interface, and how to move the
  // room window's recording and playback sliders (their own change events
  // pass the volumes on). The sound page is shown first.
  void ShowFor(IRoomInterface* Room, std::function<void(Integer RecVol, Integer PlayVol)> RoomSliders);

  void B_AudioClick();
  void B_VideoClick();
  void C_VideoDrvListChange();
  void B_SetClick();
  void tb_RecChange();
  void tb_PlayChange();
  void B_OKClick();
  void B_CancelClick();
  void B_MinClick();
  void Close() override;

  // ---- state shown (tests)
  bool VideoPage() const { return FVideoPage; }
  bool PreviewOpen() const { return FPreviewOpen; }
  Integer PreviewsShown() const { return FPreviewsShown; }
  TSkinCombo& VideoList();
  TSkinCombo& AudioInList();
  TSkinCombo& AudioOutList();
  TavSetFormSkinMng& Skin() { return *FSkin; }

 private:
  static void PreviewCb(void* Owner, const TVideoFrame* Frame, Integer Size);
  void OnPreview(const void* Frame, Integer Size);
  void ShowPreview();
  void OpenPreview();
  void ClosePreview();
  void SetPage(bool Video);
  void FillLists();

  std::unique_ptr<TavSetFormSkinMng> FSkin;
  TIntf<Iv4VideoCap> FCap;
  IRoomInterface* FRoom = nullptr;
  std::function<void(Integer, Integer)> FRoomSliders;
  bool FVideoPage = false;
  bool FPreviewOpen = false;
  Integer FPreviewsShown = 0;
  // The latest preview frame (bottom-up BGR rows), and whether a post to
  // draw it is on its way.
  std::mutex FFrameCS;
  std::vector<Byte> FFrame;
  bool FFramePosted = false;
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

// The room menus' way to the window (their "音视频设置..."): the room window
// installs it when it is made, with how to move its two volume sliders, and
// removes it before it goes. The window is made on first use and kept
// hidden between uses while the room window lives. GUI thread only.
void InstallAvSetWindow(std::function<void(Integer RecVol, Integer PlayVol)> RoomSliders);
void RemoveAvSetWindow();
// The window once made (null before).
TfrmavSetForm* AvSetWindow();
