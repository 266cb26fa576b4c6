#include "vg_eval.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "text.h"

VG_CLASS_BEGIN(TvgEval, TComponent)
  P::Prop("Formul", &Self::Formul, &Self::SetFormul),
  P::Prop("StResult", &Self::StResult, &Self::SetStResult),
  P::Prop("decimaldigit", &Self::decimaldigit, &Self::Setdecimaldigit).Default(0),
  P::Prop("digit", &Self::digit, &Self::Setdigit).Default(0),
VG_CLASS_END

TvgEval::TvgEval(TComponent* AOwner) : TComponent(AOwner) {}

namespace {

// Thrown by the parser for a formula that does not parse.
struct SyntaxFault {};

// Deepest nesting of brackets and function calls a formula may use; real
// position formulas stay within a handful.
constexpr int kMaxFormulaDepth = 256;

bool IsOperator(char c) {
  return c == '*' || c == '+' || c == ',' || c == '-' || c == '.' || c == '/' || c == '^';
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Every intermediate value must stay a finite number; the check takes the
// place of the floating-point traps the formulas were written against.
double Checked(double v, const char* what) {
  if (!std::isfinite(v)) throw EvgMathError(std::string("invalid floating point operation in ") + what);
  return v;
}

bool PreCheck(const std::string& s) {
  const std::size_t n = s.size();
  int open = 0, close = 0;
  for (std::size_t j = 0; j + 1 < n; ++j) {
    if (s[j] == '(') ++open;
    if (s[j] == ')') ++close;
    if (close > open) return false;
    if (IsOperator(s[j]) && IsOperator(s[j + 1])) return false;
    if (IsOperator(s[j]) && s[j + 1] == ')') return false;
  }
  const char last = s[n - 1];
  if (last == ')') ++close;
  if (close != open) return false;
  return !(IsOperator(last) || last == '(');
}

class Parser {
 public:
  explicit Parser(const std::string& s) : s_(s) {}

  double Run() {
    double v = Expression();
    if (pos_ < s_.size()) throw SyntaxFault{};
    return v;
  }

 private:
  char Look() const { return pos_ < s_.size() ? s_[pos_] : '\0'; }

  double Expression() {
    double v = Term();
    for (;;) {
      char c = Look();
      if (c == '+') {
        ++pos_;
        v = Checked(v + Term(), "+");
      } else if (c == '-') {
        ++pos_;
        v = Checked(v - Term(), "-");
      } else {
        return v;
      }
    }
  }

  double Term() {
    double v = Power();
    for (;;) {
      char c = Look();
      if (c == '*') {
        ++pos_;
        v = Checked(v * Power(), "*");
      } else if (c == '/') {
        ++pos_;
        double d = Power();
        if (d == 0) throw EvgMathError("division by zero");
        v = Checked(v / d, "/");
      } else {
        return v;
      }
    }
  }

  double Power() {
    double v = Signed();
    while (Look() == '^') {
      ++pos_;
      double e = Signed();
      // Computed through the logarithm, so the base must be positive.
      if (v <= 0) throw EvgMathError("invalid floating point operation in ^");
      v = Checked(std::exp(e * std::log(v)), "^");
    }
    return v;
  }

  double Signed() {
    if (Look() == '-') {
      ++pos_;
      return -Factor();
    }
    return Factor();
  }

  double Number() {
    const std::size_t start = pos_;
    while (IsDigit(Look()) || Look() == '.') ++pos_;
    if (Look() == 'E') {
      ++pos_;
      if (pos_ < s_.size()) ++pos_;  // the sign or digit after E, whatever it is
      while (IsDigit(Look())) ++pos_;
    }
    // A run that is no valid decimal number as a whole counts as 0.
    const char* b = s_.data() + start;
    const char* e = s_.data() + pos_;
    double v = 0;
    auto [p, ec] = std::from_chars(b, e, v);
    if (ec != std::errc() || p != e) return 0;
    return v;
  }

  bool Take(const char* name) {
    std::size_t n = std::strlen(name);
    if (s_.compare(pos_, n, name) != 0) return false;
    pos_ += n;
    return true;
  }

  // Every nested bracket or function call passes through here; the depth
  // is bounded so a hostile formula fails like any other bad formula
  // instead of running the stack out.
  double Factor() {
    if (depth_ >= kMaxFormulaDepth) throw SyntaxFault{};
    struct Nest {
      int& d;
      explicit Nest(int& v) : d(v) { ++d; }
      ~Nest() { --d; }
    } nest(depth_);
    char c = Look();
    if (IsDigit(c) || c == '.') return Number();
    if (c == '(') {
      ++pos_;
      double v = Expression();
      if (Look() != ')') throw SyntaxFault{};
      ++pos_;
      return v;
    }
    if (Take("ARCTAN")) return std::atan(Factor());
    if (Take("ARCSIN")) {
      double x = Factor();
      if (x < -1 || x > 1) throw EvgMathError("invalid floating point operation in ARCSIN");
      return std::asin(x);
    }
    if (Take("ARCCOS")) {
      double x = Factor();
      if (x < -1 || x > 1) throw EvgMathError("invalid floating point operation in ARCCOS");
      return std::acos(x);
    }
    if (Take("SQRT")) {
      double x = Factor();
      if (x < 0) throw EvgMathError("invalid floating point operation in SQRT");
      return std::sqrt(x);
    }
    if (Take("SQR")) {
      double x = Factor();
      return Checked(x * x, "SQR");
    }
    if (Take("ABS")) return std::fabs(Factor());
    if (Take("EXP")) return Checked(std::exp(Factor()), "EXP");
    if (Take("LN")) {
      double x = Factor();
      if (x <= 0) throw EvgMathError("invalid floating point operation in LN");
      return std::log(x);
    }
    if (Take("TAN")) {
      double x = Factor();
      double co = std::cos(x);
      if (co == 0) throw EvgMathError("division by zero in TAN");
      return Checked(std::sin(x) / co, "TAN");
    }
    if (Take("COS")) return Checked(std::cos(Factor()), "COS");
    if (Take("SIN")) return Checked(std::sin(Factor()), "SIN");
    throw SyntaxFault{};
  }

  const std::string& s_;
  std::size_t pos_ = 0;
  int depth_ = 0;
};

// Fixed-point text with `decimals` digits, right-aligned in `width` columns.
AnsiString FormatResult(double v, Integer decimals, Integer width) {
  if (decimals < 0) decimals = 0;
  if (decimals > 18) decimals = 18;
  if (width < 0) width = 0;
  if (width > 255) width = 255;
  char buf[400];
  // %f on a value checked finite, formatted the C locale's way by hand: the
  // only locale-dependent part is the point, which is replaced.
  std::snprintf(buf, sizeof buf, "%*.*f", static_cast<int>(width), static_cast<int>(decimals), v);
  AnsiString s(buf);
  for (char& ch : s)
    if (ch == ',') ch = '.';
  return s;
}

}  // namespace

void TvgEval::SetFormul(const AnsiString& value) {
  formula = value;
  std::string s;
  s.reserve(value.size());
  for (char c : value) {
    if (c >= 'a' && c <= 'z') s += static_cast<char>(c - 'a' + 'A');
    else if (c == ',') s += '.';
    else if (c != ' ') s += c;
  }
  if (!s.empty() && s[0] == '.') s.insert(s.begin(), '0');
  if (!s.empty() && s[0] == '+') s.erase(s.begin());

  double v = 0;
  bool ok = true;
  if (!s.empty()) {
    if (!PreCheck(s)) {
      ok = false;
    } else {
      try {
        v = Parser(s).Run();
      } catch (const SyntaxFault&) {
        ok = false;
      }
    }
  }
  if (!ok) {
    if (OnError) {
      AnsiString text = formula;
      OnError(this, text);
    }
    formula = "errore";
    risult = "0";
    resulto = 0;
    return;
  }
  resulto = v;
  risult = FormatResult(v, decimal, ncifre);
}

namespace {

// The formulas layouts hold most: whole numbers, W and H, joined by + and -
// ("120", "W-100", "W-100+60", "H-40"). They are summed exactly here, as
// the general evaluator would give them; anything else (other operators,
// signs, leading zeros, long numbers, a blank between two terms, a
// negative W or H, a sum outside 32 bits) is left to it.
bool SimpleFormula(std::string_view f, Integer W, Integer H, Integer& out) {
  if (W < 0 || H < 0) return false;
  Int64 sum = 0;
  int sign = 1;
  bool wantTerm = true;
  for (std::size_t i = 0; i < f.size();) {
    const char c = f[i];
    if (c == ' ') {
      ++i;
      continue;
    }
    if (!wantTerm) {
      if (c != '+' && c != '-') return false;
      sign = c == '+' ? 1 : -1;
      wantTerm = true;
      ++i;
      continue;
    }
    Int64 v = 0;
    if (c == 'W' || c == 'w') {
      v = W, ++i;
    } else if (c == 'H' || c == 'h') {
      v = H, ++i;
    } else if (IsDigit(c)) {
      const std::size_t from = i;
      while (i < f.size() && IsDigit(f[i])) {
        if (i - from == 9) return false;
        v = v * 10 + (f[i++] - '0');
      }
      if (f[from] == '0' && i - from > 1) return false;
    } else {
      return false;
    }
    sum += sign * v;
    wantTerm = false;
  }
  if (wantTerm || sum < std::numeric_limits<Integer>::min() || sum > std::numeric_limits<Integer>::max())
    return false;
  out = static_cast<Integer>(sum);
  return true;
}

}  // namespace

Integer GetFormulValue(const AnsiString& formula, Integer W, Integer H) {
  std::size_t b = 0, e = formula.size();
  while (b < e && static_cast<unsigned char>(formula[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(formula[e - 1]) <= ' ') --e;
  if (b == e) return 0;
  Integer simple;
  if (SimpleFormula(formula, W, H, simple)) return simple;
  const std::string ws = std::to_string(W), hs = std::to_string(H);
  AnsiString text;
  text.reserve(formula.size() + 16);
  for (char c : formula) {
    if (c == 'W' || c == 'w') text += ws;
    else text += c;
  }
  AnsiString text2;
  text2.reserve(text.size() + 16);
  for (char c : text) {
    if (c == 'H' || c == 'h') text2 += hs;
    else text2 += c;
  }
  TvgEval ev(nullptr);
  ev.SetFormul(text2);
  const double r = std::nearbyint(ev.result());
  if (!(r >= static_cast<double>(std::numeric_limits<Integer>::min()) &&
        r <= static_cast<double>(std::numeric_limits<Integer>::max())))
    throw EvgMathError("formula value out of range: " + formula);
  return static_cast<Integer>(r);
}

Integer GetFormulValue(const UnicodeString& formula, Integer W, Integer H) {
  return GetFormulValue(plat::ToAnsi(formula), W, H);
}
