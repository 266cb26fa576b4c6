/*
 * Shows the room record's notice text in a strip inside the room window. The constructor takes the
 * session from the parent, hides the strip and loads the skin; each RefreshNotice then decodes the
 * current record through NoticeOf and sets the text. Without a session or skin the calls are still
 * noted, but no text is set.
 */
#include "ufrmRoomMessage3Form.h"

#include <algorithm>
#include <string>

#include "log.h"
#include "text.h"
#include "uCommon.h"
#include "ufrmRoomForm.h"
#include "uRoomTables.h"
#include "vg_objects.h"

TfrmRoomMessage3Form::TfrmRoomMessage3Form(plat::Control& Parent) : TRoomPartLog("TfrmRoomMessage3Form") {
  if (auto* room = dynamic_cast<TfrmRoomForm*>(&Parent)) FSession = &room->Tables().Session;
  // Calls the base directly, as does the bounds override, so that this first hiding does not go
  // through the noting version.
  plat::Control::SetVisible(false);
  SetParent(&Parent);
  try {
    // The skin moves into FSkin after it has loaded, so a failed load leaves FSkin null, which the
    // later checks rely on.
    auto skin = std::make_unique<TRoomMessageForm3SkinMng>(nullptr);
    skin->LoadNoticeSkin(*this);
    FSkin = std::move(skin);
  } catch (const std::exception& e) {
    plat::LogLine(std::string("room notice: ") + e.what());
  }
  if (FSkin && FSkin->Text0) {
    FSkin->Text0->SetText(UnicodeString());
    FSkin->Text0->Fill()->SetColor(kNoticeColor);
  }
  FCreated = true;
}

TfrmRoomMessage3Form::~TfrmRoomMessage3Form() { FSkin.reset(); }

void TfrmRoomMessage3Form::SetBounds(int left, int top, int width, int height) {
  plat::Control::SetBounds(left, top, width, height);
  // The skin sizes the strip while it loads; only the room window's
  // placing is kept.
  if (FCreated)
    Note("SetBounds " + std::to_string(left) + "," + std::to_string(top) + "," + std::to_string(width) + "," +
         std::to_string(height));
}

void TfrmRoomMessage3Form::SetVisible(bool on) {
  if (on == Visible()) return;
  plat::Control::SetVisible(on);
  Note(on ? "Show" : "Hide");
}

UnicodeString TfrmRoomMessage3Form::NoticeOf(std::span<const Byte> Room) {
  if (Room.size() <= kNoticeAt) return {};
  // The smallest of the length byte, the field's 200 and what the record still holds: a record of
  // 500 bytes leaves 500 - 469 - 1 = 30.
  const std::size_t n = std::min<std::size_t>({Room[kNoticeAt], kNoticeMax, Room.size() - kNoticeAt - 1});
  std::string raw(reinterpret_cast<const char*>(Room.data() + kNoticeAt + 1), n);
  // The text ends at a zero byte, if any.
  raw.resize(std::min(raw.size(), raw.find('\0')));
  // A character the length byte cut through is dropped whole.
  std::size_t lead = raw.size();
  while (lead > 0 && raw.size() - lead < 4 && (static_cast<unsigned char>(raw[lead - 1]) & 0xC0) == 0x80) --lead;
  // The byte at lead - 1 should start the last character, and its high bits tell how many bytes
  // that takes. For 41 E4 BD, lead stops at 2: E4 needs three bytes, two are there, so the text is
  // cut to 41.
  if (lead > 0) {
    const auto b = static_cast<unsigned char>(raw[lead - 1]);
    const std::size_t need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    if (raw.size() - (lead - 1) < need) raw.resize(lead - 1);
  }
  return plat::FromUtf8(plat::RepairUtf8(raw));
}

void TfrmRoomMessage3Form::RefreshNotice() {
  Note("RefreshNotice");
  if (!FSession || !FSkin || !FSkin->Text0) return;
  FSkin->Text0->SetText(NoticeOf(FSession->CurRoom));
}
