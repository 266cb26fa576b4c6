// The table's two small panels: the bet answer ("本局投注成功！" in yellow or
// "本局投注失败！" in red, gone after six seconds or by its close button)
// and the end-of-round panel, which the round never shows (it is made and
// placed, its own timer and close button hide it). Both live on the
// table's layer manager. GUI thread only.
#pragma once

#include <memory>

#include "types.h"
#include "uQuillet_Intf.h"
#include "ud2Base.h"
#include "ud2Layers.h"

class TKeshBetAnsScreen {
 public:
  static constexpr int kWidth = 300;
  static constexpr int kHeight = 64;
  static constexpr Cardinal kShowMs = 6000;

  TKeshBetAnsScreen(TD2_Manager& Manager, const Utf8String& SkinPath);
  ~TKeshBetAnsScreen();

  void SetBounds(const plat::Rect& R);
  // Shown: the panel, its close button and the timer that hides it.
  void Show(bool Value);
  bool Shown() const { return shown_; }
  void SetResult(bool Success);
  bool Success() const { return success_; }

  TD2_Image* Back() const { return back_; }
  TD2_Lable* Message() const { return text_; }
  TD2_Button* CloseButton() const { return close_; }

 private:
  TD2_Manager& m_;
  TD2_Image* back_ = nullptr;
  TD2_Lable* text_ = nullptr;
  TD2_Button* close_ = nullptr;
  std::unique_ptr<TsTimer> timer_;
  bool shown_ = false;
  bool success_ = false;
};

class TKeshEndScreen {
 public:
  static constexpr Cardinal kShowMs = 10000;

  TKeshEndScreen(TD2_Manager& Manager, const Utf8String& AppPath);
  ~TKeshEndScreen();

  void SetBounds(const plat::Rect& R);
  void Show(bool Value);
  bool Shown() const { return shown_; }
  const Utf8String& PicturePath() const { return path_; }

 private:
  TD2_Manager& m_;
  Utf8String path_;
  TD2_Button* close_ = nullptr;
  std::unique_ptr<TsTimer> timer_;
  bool shown_ = false;
};
