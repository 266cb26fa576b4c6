// The hosted window controls of the scene windows, each a TvgVclBase that
// makes one control on its first resize outside design mode (see
// vg_vclbase.h for placement and showing). Obj is the control with its own
// type; it is nullptr until then, and the operations that need it do
// nothing meanwhile.
//
//   TvgVirtualListbox  the owner-drawn id list
//   TvgIconView        the owner-drawn icon grid
//   TvgRichEdit        the chat input editor
//   TvgWeb             the chat panel (clicked links reach OnBeforeNavigate3)
//   TvgCombobox4       a combo box whose items carry ids
//   TvgEdit4           a one-line edit, read-only unless EditEnable
//   TvgListView4       a report list
//   TvgImage32         a picture view (video frames, back pictures)
//   TvgEWeb4           a web page view; every main-frame navigation reaches
//                      OnEWeb4BeforeNavigate2, which may cancel it
//
// Event handlers may not free the object that called them. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "native.h"
#include "stdctls.h"
#include "vg_richedit.h"
#include "vg_vclbase.h"
#include "vg_vcltree.h"
#include "webview.h"

// The chat panel is reached through its own header (vg_vclweb.h), which
// belongs to the layouts' framework and cannot share a unit with the
// scene's headers.
class TvgVclWeb;

class TvgVirtualListbox : public TvgVclBase {
  VG_CLASS(TvgVirtualListbox)
 public:
  using TvgVclBase::TvgVclBase;
  TvgVclVirtualTree* Obj() const { return _Obj; }

 protected:
  void CreateBaseObj() override;

 private:
  TvgVclVirtualTree* _Obj = nullptr;
};

class TvgIconView : public TvgVclBase {
  VG_CLASS(TvgIconView)
 public:
  using TvgVclBase::TvgVclBase;
  TvgVclIconView* Obj() const { return _Obj; }

 protected:
  void CreateBaseObj() override;

 private:
  TvgVclIconView* _Obj = nullptr;
};

// The window control that carries the chat editor: the editor's model is
// the control's content (headless: a plain face in the editor's colour).
class TvgRichEditControl : public plat::NativeControl {
 public:
  // On a window system the editor's own widget is the control's face, so
  // the user types into it and sees its text and pictures.
  TvgRichEditControl();
  TvgVclRichEdit& Editor() { return _Editor; }

 protected:
  void PaintFace(plat::Bitmap32& surface, const plat::Rect& face, const plat::Rect& clip) override;

 private:
  TvgVclRichEdit _Editor;
};

class TvgRichEdit : public TvgVclBase {
  VG_CLASS(TvgRichEdit)
 public:
  using TvgVclBase::TvgVclBase;
  TvgVclRichEdit* Obj() const { return _Obj ? &_Obj->Editor() : nullptr; }
  TvgRichEditControl* Control() const { return _Obj; }

 protected:
  void CreateBaseObj() override;

 private:
  TvgRichEditControl* _Obj = nullptr;
};

class TvgWeb : public TvgVclBase {
  VG_CLASS(TvgWeb)
 public:
  using TBeforeNavigate3Event = std::function<void(TvgWeb* Sender, const UnicodeString& URL)>;
  using TShowContextMenuEvent =
      std::function<void(TvgWeb* Sender, std::int32_t dwID, plat::WebPoint ppt, const UnicodeString& Aurl)>;

  using TvgVclBase::TvgVclBase;
  ~TvgWeb() override;
  TvgVclWeb* Obj() const { return _Obj; }

  // The chat panel's operations (nothing before the panel exists).
  void AddContent(const UnicodeString& AContent);
  void Clear();
  void SetCssFileName(const UnicodeString& AFileName);
  void SetBackImage(const UnicodeString& AUrl);
  bool AutoScroll() const;
  void SetAutoScroll(bool Value);
  // The inner HTML of the page's element whose id is AId.
  void SetSpanHtml(const UnicodeString& AId, const UnicodeString& AHtml);
  // Picture strips of the panel's scroll-lock and clear buttons.
  void InitButton(const UnicodeString& ALockSkin, const UnicodeString& AClearSkin);

  // A link clicked in the panel: the object as sender, the URL passed on.
  TBeforeNavigate3Event OnBeforeNavigate3;
  // Kept for the windows' binders; the panel's menus do not reach it.
  TShowContextMenuEvent OnShowContextMenu;

 protected:
  void CreateBaseObj() override;

 private:
  TvgVclWeb* _Obj = nullptr;
};

class TvgCombobox4 : public TvgVclBase {
  VG_CLASS(TvgCombobox4)
 public:
  using TvgVclBase::TvgVclBase;
  plat::NativeComboBox* Obj() const { return _Obj; }

  // Editable text when set, a pick list otherwise.
  bool EditEnable() const { return FEditEnable; }
  void SetEditEnable(bool Value);
  // The index of the item whose id is AObjID; -1 when none.
  int FindByObjID(int AObjID) const;
  // The selected item's id (0 with no selection); writing selects the item
  // with that id, or nothing when no item has it.
  int SelObjID() const;
  void SetSelObjID(int Value);

 protected:
  void CreateBaseObj() override;

 private:
  void ApplyStyle();
  plat::NativeComboBox* _Obj = nullptr;
  bool FEditEnable = false;
};

class TvgEdit4 : public TvgVclBase {
  VG_CLASS(TvgEdit4)
 public:
  using TvgVclBase::TvgVclBase;
  plat::NativeEdit* Obj() const { return _Obj; }

  // Read-only unless set.
  bool EditEnable() const { return FEditEnable; }
  void SetEditEnable(bool Value);
  void Paint() override;

 protected:
  void CreateBaseObj() override;

 private:
  plat::NativeEdit* _Obj = nullptr;
  bool FEditEnable = true;
};

class TvgListView4 : public TvgVclBase {
  VG_CLASS(TvgListView4)
 public:
  using TvgVclBase::TvgVclBase;
  plat::NativeListView* Obj() const { return _Obj; }

 protected:
  void CreateBaseObj() override;

 private:
  plat::NativeListView* _Obj = nullptr;
};

class TvgImage32 : public TvgVclBase {
  VG_CLASS(TvgImage32)
 public:
  using TvgVclBase::TvgVclBase;
  plat::NativeImageView* Obj() const { return _Obj; }

 protected:
  void CreateBaseObj() override;

 private:
  plat::NativeImageView* _Obj = nullptr;
};

class TvgEWeb4 : public TvgVclBase {
  VG_CLASS(TvgEWeb4)
 public:
  // Cancel starts false; a handler sets it to stop the navigation.
  using TEWeb4BeforeNavigate2Event = std::function<void(TvgEWeb4* Sender, const UnicodeString& URL, bool& Cancel)>;

  using TvgVclBase::TvgVclBase;
  ~TvgEWeb4() override;
  // The page view (page profile: the page's own scripts, no menus).
  plat::WebControl* Obj() const { return _Obj; }

  TEWeb4BeforeNavigate2Event OnEWeb4BeforeNavigate2;

 protected:
  void CreateBaseObj() override;

 private:
  plat::WebControl* _Obj = nullptr;
};
