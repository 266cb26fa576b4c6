#include "uMainForm.h"

#include <cstdlib>

#include "dialogs.h"
#include "uCmdLine.h"

namespace {

// Colours of the plain window until the game's skin takes it over.
constexpr std::uint32_t kBackColor = 0xFF135F7Eu;   // the table's blue
constexpr std::uint32_t kButtonColor = 0xFF0E4A63u;
constexpr std::uint32_t kCrossColor = 0xFFFFFFFFu;
constexpr int kButtonSize = 24;
constexpr int kButtonMargin = 8;

// A square button with a cross that calls OnClick when released over it.
class TCloseButton : public plat::Control {
 public:
  std::function<void()> OnClick;

  void PaintBackground(plat::Bitmap32& surface, int ox, int oy, const plat::Rect& dirty) override {
    const plat::Rect r = plat::IntersectRect(
        {dirty.Left + ox, dirty.Top + oy, dirty.Right + ox, dirty.Bottom + oy},
        {0, 0, surface.Width, surface.Height});
    const int w = Width();
    for (int y = r.Top; y < r.Bottom; ++y) {
      std::uint32_t* row = surface.Row(y);
      for (int x = r.Left; x < r.Right; ++x) {
        const int cx = x - ox, cy = y - oy;
        // Two diagonals, two pixels wide, inside a margin of a quarter.
        const bool inside = cx >= w / 4 && cx < w - w / 4 && cy >= w / 4 && cy < w - w / 4;
        const bool cross = inside && (std::abs(cx - cy) <= 1 || std::abs(cx + cy - (w - 1)) <= 1);
        row[x] = cross ? kCrossColor : kButtonColor;
      }
    }
  }
  void MouseUp(plat::MouseButton b, int x, int y, unsigned) override {
    if (b == plat::MouseButton::Left && ClientRect().Contains(x, y) && OnClick) OnClick();
  }
};

}  // namespace

TfrmMainForm::TfrmMainForm(std::vector<Utf8String> Params, std::function<void()> Terminate)
    : FParams(std::move(Params)), FTerminate(std::move(Terminate)) {
  FormCreate();
}

void TfrmMainForm::FormCreate() {
  // Borderless, centred on the screen.
  const plat::Rect screen = plat::ScreenRect();
  SetBounds(screen.Left + (screen.Width() - kClientWidth) / 2,
            screen.Top + (screen.Height() - kClientHeight) / 2, kClientWidth, kClientHeight);
  SetColor(kBackColor);
  GetWindow().SetTitle(plat::ApplicationTitle());

  auto button = std::make_unique<TCloseButton>();
  button->SetBounds(kClientWidth - kButtonSize - kButtonMargin, kButtonMargin, kButtonSize,
                    kButtonSize);
  button->SetCursorShape(plat::Cursor::Hand);
  button->OnClick = [this] { CloseClick(); };
  button->SetParent(this);
  FCloseButton = std::move(button);

  FDispatcher.Handlers.OnLogin = [this](const TLoginAns& A) { DoLogin(A); };
  FNetMng = std::make_unique<TNetMng>();
  FNetMng->SetOnPack(FDispatcher.AsMethod());
}

TfrmMainForm::~TfrmMainForm() {
  FNetMng->SendLogOut();
  FNetMng->SendLogOut();
  FNetMng.reset();
  FCloseButton.reset();
}

void TfrmMainForm::ShowMain() {
  Show();
  if (!FShown) {
    FShown = true;
    FormShow();
  }
}

void TfrmMainForm::Close() {
  Hide();
  if (FTerminate) FTerminate();
}

void TfrmMainForm::CloseClick() {
  FNetMng->SendLogOut();
  Close();
}

// The login from the command line: "<server>|0|<user id>|<password>".
void TfrmMainForm::FormShow() {
  if (FParams.empty()) {
    if (FTerminate) FTerminate();
    return;
  }
  const TGameCmdLine c = ParseGameCmdLine(FParams[0]);
  FNetMng->SetServerIP(c.ServerIP);
  FNetMng->SetServerPort(TNetMng::kServerPort);
  FNetMng->_UserID = c.UserID;
  _UserPass = c.Password;
  FNetMng->SendLogin(FNetMng->_UserID, _UserPass);
}

void TfrmMainForm::DoLogin(const TLoginAns& A) {
  if (A.Error != 0) {
    v4Func.ShowMessageBox(A.Error == 2 ? u"金币不足,无法进入房间" : u"登陆失败");
    if (FTerminate) FTerminate();
    return;
  }
  FNetMng->SetSessionID(A.SessionID);
  FNetMng->_UserID = A.User.Base.UserID;
}
