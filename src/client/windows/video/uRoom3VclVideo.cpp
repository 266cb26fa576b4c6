#include "uRoom3VclVideo.h"

#include <string>

#include "net.h"
#include "text.h"
#include "uv2Register.h"

TRoom3VclVideo::TRoom3VclVideo(IRoomInterface* Room) : TRoomPartLog("TRoom3VclVideo"), FRoom(Room) {}

void TRoom3VclVideo::LoadLayout(const UnicodeString& FileName) {
  // The layout names the layouts' object classes: they are known before
  // the first slot reads one (once per process).
  v2RegisterControls();
  LoadFromZipFile(FileName);
  Note("LoadLayout " + plat::ToUtf8(FileName));
}

void TRoom3VclVideo::SetIndex(Integer Index) {
  FIndex = Index;
  Note("SetIndex " + std::to_string(Index));
}

void TRoom3VclVideo::SetServer(Cardinal IP, Word Port) {
  Note("SetServer " + plat::Ipv4ToText(IP) + ":" + std::to_string(Port));
}

void TRoom3VclVideo::SetMicInfo(std::span<const Byte, kMicInfoSize> Entry) {
  // The holder's id at 1, little-endian.
  const Cardinal holder = Cardinal(Entry[1]) | Cardinal(Entry[2]) << 8 | Cardinal(Entry[3]) << 16 |
                          Cardinal(Entry[4]) << 24;
  FUserID = holder;
  Note("SetMicInfo " + std::to_string(holder));
}

void TRoom3VclVideo::StartRecv() { Note("StartRecv"); }

void TRoom3VclVideo::SetUser(Cardinal UserID) {
  FUserID = UserID;
  Note("SetUser " + std::to_string(UserID));
}

void TRoom3VclVideo::ResetUser() {
  FUserID = 0;
  Note("ResetUser");
}

void TRoom3VclVideo::Clear() {
  FUserID = 0;
  Note("Clear");
}

void TRoom3VclVideo::SetVideoChecked(bool Checked) { Note(std::string("SetVideoChecked ") + (Checked ? "1" : "0")); }
void TRoom3VclVideo::SetAudioChecked(bool Checked) { Note(std::string("SetAudioChecked ") + (Checked ? "1" : "0")); }
void TRoom3VclVideo::CheckButtons() { Note("CheckButtons"); }
void TRoom3VclVideo::SetRecvVolume(Integer Value) { Note("SetRecvVolume " + std::to_string(Value)); }
void TRoom3VclVideo::SetRecvAudioEnabled(bool On) { Note(std::string("SetRecvAudioEnabled ") + (On ? "1" : "0")); }

void TRoom3VclVideo::OnVideoFrame(const void* /*Frame*/, Integer Size) { Note("OnVideoFrame " + std::to_string(Size)); }
void TRoom3VclVideo::OnVideoData(const void* /*Buf*/, Integer Len) { Note("OnVideoData " + std::to_string(Len)); }
void TRoom3VclVideo::OnAudioData(const void* /*Buf*/, Integer Len) { Note("OnAudioData " + std::to_string(Len)); }

void TRoom3VclVideo::DoPack(Cardinal Cmd, const Byte* /*Data*/, Integer Len) {
  Note("DoPack " + std::to_string(Cmd) + " " + std::to_string(Len));
}

void TRoom3VclVideo::Resize() {
  Tv2CustMng::Resize();
  Note("Resize");
}

std::unique_ptr<TRoomVideoSlot> MakeRoom3VclVideo(IRoomInterface* Room) {
  return std::make_unique<TRoom3VclVideo>(Room);
}
