// The picture cache of the room's user list: the animated user-type icons
// (three families of GIF pictures and the member icons), the operator
// icons, the seals, the faces, the microphone icons and two group pictures.
//
// The client's main frame creates the single instance after the session
// object and frees it when it goes; the user list reads it while drawing
// its rows. Everything but the faces is loaded at creation; a face loads on
// its first request. GUI thread only.
//
// Each GIF is held as ready-to-draw frames (TGifs): every frame has the
// size of the whole picture and is white, then frame 0, then the frame
// itself, each drawn at its place with its transparent pixels left out.
// Frames that change only part of the picture thus show complete over the
// first; the user list draws them with white as the transparent colour.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "bitmap32.h"
#include "intf.h"
#include "types.h"
#include "uQuillet_Intf.h"

// The record the frame list and the picture hashes keep per key.
struct TPicRec {
  Integer Num;
  plat::TBitmap32* Bitmap;
};

class TGifs {
 public:
  // Decodes FileName (a Windows-style path). A missing file gives no
  // frames; a file that does not decode gives no frames and LoadError()
  // says why.
  TGifs(Integer Aid, const UnicodeString& FileName);
  TGifs(const TGifs&) = delete;
  TGifs& operator=(const TGifs&) = delete;

  Integer id;
  // Key = frame index from 0, value = TPicRec (index, bitmap).
  TIntf<Iv4MemList> frames;

  Integer FrameCount() const { return static_cast<Integer>(bitmaps_.size()); }
  // False when the GIF has no frame; else frame n, or frame 0 when n is
  // negative or not below the frame count.
  Boolean GetFrame(Integer n, plat::TBitmap32*& Bmp);
  const std::string& LoadError() const { return error_; }

 private:
  std::vector<std::unique_ptr<plat::TBitmap32>> bitmaps_;  // owned frames, by index
  std::string error_;
};

class TPicMng {
 public:
  static constexpr Integer kSeals = 170;

  // AppPath: the program folder with a trailing separator.
  explicit TPicMng(const Utf8String& AppPath);
  ~TPicMng();
  TPicMng(const TPicMng&) = delete;
  TPicMng& operator=(const TPicMng&) = delete;

  // Frame of the user-type icon id of each family; False when that icon
  // was not loaded. An out-of-range frame gives frame 0.
  Boolean GetUGif(Integer id, Integer frame, plat::TBitmap32*& Bmp);
  Boolean Get_usertype_gif_bmp(Integer id, Integer frame, plat::TBitmap32*& Bmp) { return GetUGif(id, frame, Bmp); }
  Boolean GetU3Gif(Integer id, Integer frame, plat::TBitmap32*& Bmp);
  Boolean GetSGif(Integer id, Integer frame, plat::TBitmap32*& Bmp);
  // True when the face picture exists; a missing face is looked for again
  // on every request.
  Boolean GetFace(Integer n, plat::TBitmap32*& Bmp);
  // True for seals 1 to 170 (the overlay, possibly empty).
  Boolean GetSeal(Integer n, plat::TBitmap32*& Bmp);

  // Lists of TGifs* by number.
  TIntf<Iv4List> MemberGifs;  // "um_%d.gif", 0..4
  TIntf<Iv4List> UGifs;       // "u_%d.gif", 0..100
  TIntf<Iv4List> U3Gifs;      // "u3_%d.gif", 0..100
  TIntf<Iv4List> SGifs;       // "s_%d.gif", 0..100
  // Hashes of TPicRec by number.
  TIntf<Iv4MemHash> Faces;
  TIntf<Iv4MemHash> Spare;    // never filled
  TIntf<Iv4MemHash> OpIcons;  // "op_%d.png", every key 0..20
  std::array<std::unique_ptr<plat::TBitmap32>, kSeals> SealBmps;      // "Seal\%d.bmp"
  std::array<std::unique_ptr<plat::TBitmap32>, kSeals> SealOverlays;  // "Seal\%d_2.png", master alpha 180
  std::unique_ptr<plat::TBitmap32> Mic1, Mic2, Mic3;  // icon\p_mic.png, p_mic2.png, p_mic3.png
  std::unique_ptr<plat::TBitmap32> Group0, Group1;    // Skin\IMMainForm\Group0.png, Group1.png

 private:
  UnicodeString Path(std::u16string_view relative) const;
  void LoadGifFamily(Iv4List& list, std::u16string_view prefix, Integer id);
  plat::TBitmap32* NewBlendBitmap();
  static Boolean GetGif(Iv4List& list, Integer id, Integer frame, plat::TBitmap32*& Bmp);

  UnicodeString app_;
  std::vector<std::unique_ptr<TGifs>> gifs_;                   // every TGifs of the lists
  std::vector<std::unique_ptr<plat::TBitmap32>> hashBitmaps_;  // every bitmap of the hashes
};

// The single instance, while the client's main frame has it (null before
// and after).
extern TPicMng* PicMng;
