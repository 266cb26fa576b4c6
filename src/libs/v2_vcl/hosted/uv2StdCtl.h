// The layouts' hosted lists, combo box and picture: skinned objects that
// each own one real window control on the manager.
//
//  - Tv2ListBox and Tv2ListView: a list box and a report list view inset
//    by 2 pixels in a light frame; a design-mode paint hides them.
//  - Tv2Combobox: a combo box over the whole rectangle whose items carry
//    integer ids; a drop-down list or an editable drop-down.
//  - Tv2Image32: a picture view inset by 2 pixels, white until given a
//    picture.
//
// Every control shows only while its object is visible and the manager is
// not in design mode. The control is made with the object and freed with
// it. GUI thread only.
#pragma once

#include <memory>

#include "stdctls.h"
#include "uv2Button.h"
#include "uv2Host.h"

// A list inset in the light frame; a design-mode paint hides it, an
// ordinary one leaves it as it is.
template <class TCtl>
class Tv2ListHost : public Tv2CustButton {
 public:
  explicit Tv2ListHost(Tv2CustMng* AMng) : Tv2CustButton(AMng), FObj(std::make_unique<TCtl>()) {
    v2HostAttach(*this, *FObj, Tv2HostFit::Inset, false);
    SetDispRect({10, 10, 140, 100});
  }
  TCtl& Obj() { return *FObj; }
  const TCtl& Obj() const { return *FObj; }

  void SetVisible(bool v) override {
    Tv2CustButton::SetVisible(v);
    if (FObj) v2HostFollow(*this, *FObj);
  }
  void DoSetDispRect(const plat::Rect& ANew) override {
    Tv2CustButton::DoSetDispRect(ANew);
    if (FObj) v2HostPlace(*this, *FObj, Tv2HostFit::Inset);
  }
  void DoPaint(plat::TBitmap32& Buffer) override { v2PaintHostFrame(Buffer, DispRect()); }
  void DoDesignPaint(plat::TBitmap32& Buffer) override {
    v2PaintHostFrame(Buffer, DispRect());
    FObj->SetVisible(false);
  }

 private:
  std::unique_ptr<TCtl> FObj;
};

class Tv2ListBox : public Tv2ListHost<plat::NativeListBox> {
  VG_CLASS(Tv2ListBox)
 public:
  explicit Tv2ListBox(Tv2CustMng* AMng) : Tv2ListHost(AMng) {}
  // The text of the selected line; empty when none is selected.
  UnicodeString SelStr() const;
};

class Tv2ListView : public Tv2ListHost<plat::NativeListView> {
  VG_CLASS(Tv2ListView)
 public:
  explicit Tv2ListView(Tv2CustMng* AMng) : Tv2ListHost(AMng) {}
};

class Tv2Combobox : public Tv2RectHost<plat::NativeComboBox> {
  VG_CLASS(Tv2Combobox)
 public:
  explicit Tv2Combobox(Tv2CustMng* AMng);

  // True: a drop-down list (selection only); false: an editable drop-down.
  // The items and the selection stay.
  bool IsFixedStyle() const { return FIsFixedStyle; }
  void SetIsFixedStyle(bool v);
  // The id the selected item carries, -1 when none is selected. Writing
  // selects the first item carrying the id, or nothing when none does.
  int SelObjectID() const;
  void SetSelObjectID(int v);

  void SetFontSize(Integer v) override;
  void SetFontName(const UnicodeString& v) override;
  void SetFontColor(const AnsiString& v) override;
  void SetFontIsBold(bool v) override;

 private:
  bool FIsFixedStyle = true;
};

class Tv2Image32 : public Tv2Base {
  VG_CLASS(Tv2Image32)
 public:
  explicit Tv2Image32(Tv2CustMng* AMng);
  ~Tv2Image32() override;
  plat::NativeImageView& Obj() { return *FObj; }

  void SetVisible(bool v) override;
  void DoSetDispRect(const plat::Rect& ANew) override;
  void DoPaint(plat::TBitmap32& Buffer) override;
  void DoDesignPaint(plat::TBitmap32& Buffer) override;

 private:
  std::unique_ptr<plat::NativeImageView> FObj;
};
