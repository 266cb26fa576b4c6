// What the table needs before its first frame and can make without the
// window toolkit is made on two threads of the program's own while the
// toolkit starts (the toolkit's start is most of a start-up): the font
// set-up and the table's fonts loaded, the table's pictures decoded, the
// audio subsystem up. The main thread later finds them ready, or makes
// what is not yet ready itself; it waits on these threads only for the
// fonts (AdoptFonts) and at their end.
#pragma once

#include <atomic>
#include <future>
#include <thread>
#include <vector>

#include "types.h"

class TStartPreload {
 public:
  // Starts the threads; without threads nothing is made ahead.
  TStartPreload();
  // Stops the pictures between two files, waits for the threads and gives
  // the audio subsystem's use back.
  ~TStartPreload();
  TStartPreload(const TStartPreload&) = delete;
  TStartPreload& operator=(const TStartPreload&) = delete;

  // Waits until the fonts are loaded and makes them the calling (GUI)
  // thread's; once, before its first text.
  void AdoptFonts();

  // The table's picture files, those its window shows first at the front.
  static std::vector<Utf8String> TablePictures(const Utf8String& SkinPath);

 private:
  std::atomic<bool> stop_{false};
  std::promise<void> fontsLoaded_;
  std::future<void> fonts_ = fontsLoaded_.get_future();
  std::thread setup_, pictures_;
  bool audio_ = false;
};
