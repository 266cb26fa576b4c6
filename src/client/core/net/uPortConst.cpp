/*
 * Turns the error code of a refused login into the text shown to the user.
 */
#include "uPortConst.h"

#include <string>

#include "text.h"

namespace {

// Entry n is the text of error code n.
const char* const kLoginErrors[kLoginErrorCount] = {
    "登陆失败,帐号或密码错误",
    "登陆失败,该房间已关闭",
    "登陆失败,房间已满",
    "登陆失败,服务器超过限定人数",
    "登陆失败,用户等级不符",
    "登陆失败,房间密码错误",
    "你曾经被本房间的管理员踢出，将被限制登陆10分钟",
    "您在该房间的黑名单中，不能进入",
    "您的虚拟币没有达到进入该房间的最低要求",
    "对不起，您当前使用的版本太低，请升级后使用",
    "登陆失败，你已被封IP",
    "登陆失败，你已被封号",
    "登陆失败，你已被MAC",
    "本房间禁止游客进入！",
};

}  // namespace

UnicodeString LoginErrorText(Integer Code) {
  // Codes start at 1, the table at 0: code 14 reads entry 13, while 0 or 15 gets the general text.
  if (Code >= 1 && Code <= kLoginErrorCount) return plat::FromUtf8(kLoginErrors[Code - 1]);
  return plat::FromUtf8("登陆失败,错误代码 " + std::to_string(Code));
}
