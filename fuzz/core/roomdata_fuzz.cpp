// The room configuration image and room user records from arbitrary bytes:
// every table is copied and searched, every record read, titled, coloured,
// rights-checked and put into templates.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "uDataMng.h"
#include "uMessageMng2.h"
#include "uUserMng.h"

namespace {

// Members are built in declaration order, so the tables must stand above what takes them in its
// constructor: Users needs Groups and Gifts, both command managers need Users, and Msgs needs four
// of the tables.
struct World {
  TGiftInfoMng Gifts;
  TSealInfoMng Seals;
  TUserGroupMng Groups;
  TCarMng Cars;
  TVipMng Vips;
  TConfigMng Settings;
  TUserMng Users{Groups, Gifts};
  TRoomCmdMng RoomCmds{Users};
  TMngCmdMng MngCmds{Users};
  TMessageMng2 Msgs{"/nonexistent/", Groups, Gifts, Cars, Vips};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // One World and one image serve all inputs, so whatever a run does not reload or clear is
  // carried into the next.
  static World w;
  static dbconfig::Image image;
  // An input shorter than the image leaves a tail of zeros here, not bytes of the input before it.
  image.fill(0);
  std::memcpy(image.data(), data, std::min(size, image.size()));
  w.Gifts.LoadFromImage(image);
  w.Seals.LoadFromImage(image);
  w.Groups.LoadFromImage(image);
  w.Cars.LoadFromImage(image);
  w.Vips.LoadFromImage(image);
  w.Settings.LoadFromImage(image);
  // The command tables take the raw input at its real length, without the zero padding the image
  // has.
  w.RoomCmds.LoadFromBuf(std::span<const Byte>(data, size));
  w.MngCmds.LoadFromBuf(std::span<const Byte>(data, size));

  w.Users.Clear();
  std::array<std::int32_t, 200> colors{};
  // Takes at most 64 whole records; a partial one at the end is ignored.
  for (std::size_t at = 0; at + TRoomUserInfo::Size <= size && at < 64 * TRoomUserInfo::Size;
       at += TRoomUserInfo::Size) {
    w.Users.AddBytes(std::span<const Byte, TRoomUserInfo::Size>(data + at, TRoomUserInfo::Size));
  }
  for (std::size_t at = 0; at + TRoomUserInfo::Size <= size && at < 64 * TRoomUserInfo::Size;
       at += TRoomUserInfo::Size) {
    TRoomUserInfo u;
    // The first four bytes of a record serve as the lookup key, and the checks below use the
    // stored copy that GetUser fills in.
    if (!w.Users.GetUser(dbconfig::GetU32(std::span<const Byte>(data + at, 4), 0), u)) continue;
    (void)w.Users.GetFullTitle(u.UserID);
    (void)w.Users.GetTitleName(u.UserID);
    (void)w.Users.GetUserColorFrom(u.UserID, colors);
    (void)w.Users.GetColorBarWait(u.UserID);
    (void)w.RoomCmds.UserCanDo(u.UserID, u.MicState);
    (void)w.MngCmds.UserCanDo(u.UserID, u.UserID + 1, u.MicState);
    // One template holds all the placeholders, and each call hands its result to the next, so
    // later replacements also run over text put in by earlier ones.
    UnicodeString h = u"{sNickNameIDA}{dNickNameIDA}{UserTypeName}{MngPic}{GiftName}{CarName}{VipName}{Content}";
    h = w.Msgs.Replace_sNickNameIDA(std::move(h), u);
    h = w.Msgs.Replace_dNickNameIDA(std::move(h), u);
    h = w.Msgs.Replace_UserTypeName(std::move(h), u);
    h = w.Msgs.Replace_MngPic(std::move(h), u);
    h = w.Msgs.Replace_GiftName(std::move(h), u.GiftStarID);
    h = w.Msgs.Replace_CarName(std::move(h), u.CarID);
    h = w.Msgs.Replace_VipName(std::move(h), u.VipType);
    h = w.Msgs.Replace_Content(std::move(h), u"x");
  }
  return 0;
}
