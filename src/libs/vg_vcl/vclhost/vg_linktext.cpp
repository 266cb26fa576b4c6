/*
 * Switches a text between two looks as the pointer enters and leaves. Both colours are kept as
 * text and parsed when shown, through the fill that also paints the text.
 */
#include "vg_linktext.h"

#include "vg_brush.h"
#include "vg_types.h"

VG_CLASS_BEGIN(TvgLinkText, TvgText)
  P::Prop("v4HotColor", &Self::v4HotColor, &Self::Setv4HotColor).Default(AnsiString("#FF1670eb")),
  P::Prop("v4Color", &Self::v4Color, &Self::Setv4Color).Default(AnsiString("#FF2786E4")),
VG_CLASS_END

TvgLinkText::TvgLinkText(TComponent* AOwner) : TvgText(AOwner) {
  // The member initializers have already run, so a new link starts in its default v4Color.
  Fill()->SetSolidColor(vgParseColor(Fv4Color));
  Font()->SetFamily("宋体");
  Font()->SetSize(12);
}

void TvgLinkText::ShowAs(const AnsiString& AColor, TvgFontStyle AStyle) {
  Font()->SetStyle(AStyle);
  Fill()->SetSolidColor(vgParseColor(AColor));
  Repaint();
}

void TvgLinkText::Setv4Color(const AnsiString& Value) {
  Fv4Color = Value;
  Fill()->SetSolidColor(vgParseColor(Value));
  Repaint();
}

void TvgLinkText::MouseEnter() {
  TvgText::MouseEnter();
  ShowAs(FHotColor, vgFontUnderline);
}

void TvgLinkText::MouseLeave() {
  TvgText::MouseLeave();
  ShowAs(Fv4Color, vgFontRegular);
}

void TvgLinkText::Assign2(TvgObject* Source) {
  TvgText::Assign2(Source);
  if (auto* s = dynamic_cast<TvgLinkText*>(Source); s && s != this) {
    // After the base's copy, so that the fill ends in the source's v4Color whatever the base left
    // there. Assigning from itself or from another kind of object skips this.
    Setv4Color(s->Fv4Color);
    Setv4HotColor(s->FHotColor);
  }
}
