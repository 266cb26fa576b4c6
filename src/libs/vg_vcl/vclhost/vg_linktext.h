// TvgLinkText: a text that looks like a link. The pointer over it
// underlines it in v4HotColor; away, it is plain text in v4Color. Colours
// are colour texts ("#AARRGGBB").
// GUI thread only.
#pragma once

#include "vg_objects.h"

class TvgLinkText : public TvgText {
  VG_CLASS(TvgLinkText)
 public:
  explicit TvgLinkText(TComponent* AOwner);

  const AnsiString& v4HotColor() const { return FHotColor; }
  // Only stored: it shows at the next hover.
  void Setv4HotColor(const AnsiString& Value) { FHotColor = Value; }
  const AnsiString& v4Color() const { return Fv4Color; }
  // Also the text colour at once.
  void Setv4Color(const AnsiString& Value);

  void MouseEnter() override;
  void MouseLeave() override;
  void Assign2(TvgObject* Source) override;

 private:
  void ShowAs(const AnsiString& AColor, TvgFontStyle AStyle);
  AnsiString FHotColor = "#FF1670eb";
  AnsiString Fv4Color = "#FF2786E4";
};
