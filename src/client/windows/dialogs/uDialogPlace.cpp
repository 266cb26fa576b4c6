/*
 * Registers and unregisters the backgrounds of skinned windows with dm, doing nothing while dm is
 * null, and centres forms.
 */
#include "uDialogPlace.h"

#include "uDm.h"
#include "uSkinMng.h"
#include "window.h"

void DialogSkinCreated(plat::Form* Form, TSkinMng& Skin, TvgVisualObject* Bg, bool ApplyStyle) {
  if (!dm) return;
  if (ApplyStyle) dm->ApplyStyle(Form, &Skin);
  dm->AddSkinBg(Bg);
}

void DialogSkinDestroying(TvgVisualObject* Bg) {
  if (dm && Bg) dm->RemoveSkinBg(Bg);
}

void CentreOnScreen(plat::Form& Form) {
  const plat::Rect scr = plat::ScreenRect();
  // Offsets start at the screen rectangle's own corner: Left 0, width 1920 and a form 400 wide
  // give 760.
  Form.SetBounds(scr.Left + (scr.Width() - Form.Width()) / 2, scr.Top + (scr.Height() - Form.Height()) / 2,
                 Form.Width(), Form.Height());
}
