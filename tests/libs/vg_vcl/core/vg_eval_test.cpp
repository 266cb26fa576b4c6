/*
 * Checks the formula evaluator through its two entrances: GetFormulValue, which takes W and H and
 * returns a rounded Integer, and TvgEval, which keeps text, result and error state between
 * formulas. Two kinds of failure are kept apart throughout: a formula that cannot be parsed gives
 * 0 and sets the text to "errore", while an arithmetic fault raises EvgMathError. Fixed tables pin
 * down syntax, state, nesting depth and trigonometry. After them, generated formulas are compared
 * with a Python script, which needs python3 on the path, and GetFormulValue is compared with
 * TvgEval.
 */
#include "vg_eval.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

enum class Out { Value, Fails, Fault };

// The value counts only for Out::Value; the other outcomes leave it at 0.
struct Case {
  const char* formula;
  Integer W, H;
  Out out;
  Integer value;
};

// Halves round to the even neighbour: W/2-75/2 gives 62.5 and so 62 at W = 200, but 63.5 and so 64
// at W = 202. A comma works as a decimal point, and blanks vanish even between digits, so " 1 2 "
// is 12. H*W fails at W = -5 because the value goes in with its sign, giving 10*-5, which is
// refused just like 2*-3.
TEST(VgEval, FormulaTable) {
  const Case cases[] = {
      {"w-20", 300, 0, Out::Value, 280},
      {"(H-30)/2", 0, 100, Out::Value, 35},
      {"W/2-75/2", 200, 0, Out::Value, 62},
      {"W/2-75/2", 202, 0, Out::Value, 64},
      {"1,5*2", 0, 0, Out::Value, 3},
      {" 1 2 ", 0, 0, Out::Value, 12},
      {"+5", 0, 0, Out::Value, 5},
      {"2*-3", 0, 0, Out::Fails, 0},
      {"5^-1", 0, 0, Out::Fails, 0},
      {"3+", 0, 0, Out::Fails, 0},
      {"(2", 0, 0, Out::Fails, 0},
      {"2)", 0, 0, Out::Fails, 0},
      {"5.", 0, 0, Out::Fails, 0},
      {"1..5", 0, 0, Out::Fails, 0},
      {"2(3)", 0, 0, Out::Fails, 0},
      {"()", 0, 0, Out::Fails, 0},
      {"FOO", 0, 0, Out::Fails, 0},
      {"SIN-1", 0, 0, Out::Fails, 0},
      {"ABS(-4)", 0, 0, Out::Value, 4},
      {"SQRT16", 0, 0, Out::Value, 4},
      {"SQRT(16)", 0, 0, Out::Value, 4},
      {"SQR(3)", 0, 0, Out::Value, 9},
      {"SQRT SQR 3", 0, 0, Out::Value, 3},
      {"2^3", 0, 0, Out::Value, 8},
      {"-2^2", 0, 0, Out::Fault, 0},
      {"0^2", 0, 0, Out::Fault, 0},
      {"W/0", 100, 0, Out::Fault, 0},
      {"LN0", 0, 0, Out::Fault, 0},
      {"SQRT(0-1)", 0, 0, Out::Fault, 0},
      {"EXP(1000)", 0, 0, Out::Fault, 0},
      {"W*W*W", 100000, 0, Out::Fault, 0},  // beyond 32 bits
      {"H*W", -5, 10, Out::Fails, 0},
      {"", 10, 10, Out::Value, 0},
      {" \t ", 10, 10, Out::Value, 0},
      {"1E", 0, 0, Out::Value, 0},  // an exponent without digits at the very end
      {"2E1", 0, 0, Out::Value, 20},
      {"2e-1*10", 0, 0, Out::Value, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    switch (c.out) {
      case Out::Value: EXPECT_EQ(GetFormulValue(AnsiString(c.formula), c.W, c.H), c.value); break;
      // A result of 0 alone does not prove a syntax error, as a valid formula can give it too; the
      // tests that use TvgEval look for "errore" instead.
      case Out::Fails: EXPECT_EQ(GetFormulValue(AnsiString(c.formula), c.W, c.H), 0); break;
      case Out::Fault: EXPECT_THROW(GetFormulValue(AnsiString(c.formula), c.W, c.H), EvgMathError); break;
    }
  }
}

TEST(VgEval, EvaluatorState) {
  TvgEval ev;
  EXPECT_EQ(ev.Formul(), "0");
  EXPECT_EQ(ev.StResult(), "0");
  EXPECT_EQ(ev.result(), 0);

  ev.SetFormul(".5");
  EXPECT_DOUBLE_EQ(ev.result(), 0.5);
  EXPECT_EQ(ev.StResult(), "0");  // no decimals: 0.5 prints as the even neighbour
  ev.Setdecimaldigit(2);
  ev.Setdigit(8);
  ev.SetFormul("10/4");
  // Two decimals, padded on the left to a width of 8: four blanks and "2.50".
  EXPECT_EQ(ev.StResult(), "    2.50");

  // A failing formula reports once and resets the state.
  int calls = 0;
  AnsiString seen;
  ev.OnError = [&](TvgEval* sender, AnsiString& f) {
    ++calls;
    EXPECT_EQ(sender, &ev);
    seen = f;
    // The handler gets the text by reference, yet what it writes there does not survive: the
    // formula reads "errore" afterwards.
    f = "changed";
  };
  ev.SetFormul("3+");
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(seen, "3+");
  EXPECT_EQ(ev.Formul(), "errore");
  EXPECT_EQ(ev.StResult(), "0");
  EXPECT_EQ(ev.result(), 0);

  // An arithmetic fault keeps the previous result, takes the new text and is
  // not reported through OnError.
  ev.SetFormul("7");
  // The new text is stored before the calculation and the result only after it, so the throw
  // leaves "1/0" beside the old 7.
  EXPECT_THROW(ev.SetFormul("1/0"), EvgMathError);
  EXPECT_EQ(ev.Formul(), "1/0");
  EXPECT_EQ(ev.result(), 7);
  EXPECT_EQ(calls, 1);
}

// Brackets or function names nested n deep around "1".
std::string Nested(const std::string& open, const std::string& close, std::size_t n) {
  std::string s;
  s.reserve(n * (open.size() + close.size()) + 1);
  for (std::size_t i = 0; i < n; ++i) s += open;
  s += '1';
  for (std::size_t i = 0; i < n; ++i) s += close;
  return s;
}

// Deep nesting fails the formula the way a syntax error does (reported once,
// "errore", result 0, nothing raised) instead of running the stack out;
// nesting up to the bound still evaluates.
TEST(VgEval, DeepNestingFailsTheFormula) {
  struct Deep {
    const char* what;
    std::string formula;
    bool evaluates;
  };
  // The bound is 255 levels, and a function name and its bracket count as one each. Hence "ABS("
  // repeated 127 times makes 254 levels and still evaluates, while 256 plain brackets do not.
  const Deep cases[] = {
      {"brackets at the bound", Nested("(", ")", 255), true},
      {"functions at the bound", Nested("ABS", "", 255), true},
      {"mixed at the bound", Nested("ABS(", ")", 127), true},
      {"brackets past the bound", Nested("(", ")", 256), false},
      {"function names past the bound", Nested("SQR", "", 300), false},
      {"200,000 brackets", Nested("(", ")", 200000), false},
      {"200,000 function names", Nested("COS", "", 200000), false},
      {"200,000 signed brackets", Nested("-(", ")", 200000), false},
  };
  for (const Deep& c : cases) {
    SCOPED_TRACE(c.what);
    TvgEval ev;
    // Starts from a result other than 0, so that the 0 expected after a failure shows a real
    // reset.
    ev.SetFormul("5");
    int calls = 0;
    ev.OnError = [&](TvgEval*, AnsiString&) { ++calls; };
    EXPECT_NO_THROW(ev.SetFormul(c.formula));
    if (c.evaluates) {
      EXPECT_EQ(calls, 0);
      EXPECT_EQ(ev.Formul(), c.formula);
      // Brackets and ABS leave 1 unchanged, so the cases within the bound share this result.
      EXPECT_DOUBLE_EQ(ev.result(), 1);
    } else {
      EXPECT_EQ(calls, 1);
      EXPECT_EQ(ev.Formul(), "errore");
      EXPECT_EQ(ev.result(), 0);
    }
    // The position formulas of both frameworks reach the same evaluator.
    std::string withW = c.formula;
    // The only '1' in the formula is the innermost operand. With W in its place the evaluating
    // cases must return 7, at the same depth as before.
    withW.replace(withW.find('1'), 1, "W");
    EXPECT_EQ(GetFormulValue(AnsiString(withW), 7, 3), c.evaluates ? 7 : 0);
  }
}

TEST(VgEval, InverseTrigonometryGivesPrincipalValues) {
  TvgEval ev;
  const struct {
    const char* f;
    double v;
  } cases[] = {
      {"ARCCOS(0-0.5)", 2.0943951023931957}, {"ARCCOS(0.5)", 1.0471975511965979},
      {"ARCCOS(0-1)", 3.141592653589793},    {"ARCCOS1", 0},
      {"ARCSIN1", 1.5707963267948966},       {"ARCSIN(0-1)", -1.5707963267948966},
      {"ARCSIN(0.5)", 0.5235987755982989},   {"ARCTAN1", 0.7853981633974483},
      {"TAN0", 0},                           {"COS0+SIN0", 1},
      {"EXP1", 2.718281828459045},           {"LN(EXP(2))", 2},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.f);
    ev.SetFormul(c.f);
    EXPECT_NEAR(ev.result(), c.v, 1e-12);
  }
  // No angle has a sine of 2, which makes this an arithmetic fault and not a syntax error.
  EXPECT_THROW(ev.SetFormul("ARCSIN2"), EvgMathError);
}

TEST(VgEval, NormalisationAndNumbers) {
  EXPECT_EQ(GetFormulValue(AnsiString("sqrt(w)"), 81, 0), 9);
  EXPECT_EQ(GetFormulValue(UnicodeString(u"h/2"), 0, 7), 4);  // 3.5 -> 4
  EXPECT_EQ(GetFormulValue(AnsiString("h/2"), 0, 5), 2);      // 2.5 -> 2
  EXPECT_EQ(GetFormulValue(AnsiString("W"), -7, 0), -7);      // a formula may begin with a minus
  EXPECT_EQ(GetFormulValue(AnsiString("1.2.3*10"), 0, 0), 0); // not a number: counts as 0
  EXPECT_EQ(GetFormulValue(AnsiString("-(2)"), 0, 0), -2);
}

// Random formulas against an independent evaluation in Python.
TEST(VgEval, AgreesWithIndependentEvaluator) {
  const std::string cmd =
      std::string("python3 ") + DUNSO_SOURCE_DIR + "/tests/peers/vg_formula_peer.py 20261213 3000";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string all;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) all.append(buf, n);
  // A missing interpreter or a failing script ends the test here, before its output is taken for
  // results.
  ASSERT_EQ(pclose(p), 0);
  std::istringstream in(all);
  std::string line;
  int count = 0, ok = 0, syntax = 0, math = 0;
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    // Splits at tabs. The last field has no tab after it and is added behind the loop, so five
    // tabs give the six fields: formula, W, H, status, exact value and rounded value.
    std::size_t s = 0, t;
    while ((t = line.find('\t', s)) != std::string::npos) {
      f.push_back(line.substr(s, t - s));
      s = t + 1;
    }
    f.push_back(line.substr(s));
    // Has to be an ASSERT, since the code below indexes up to f[5].
    ASSERT_EQ(f.size(), 6u) << line;
    ++count;
    SCOPED_TRACE(line);
    const Integer W = std::stoi(f[1]), H = std::stoi(f[2]);
    const std::string& status = f[3];
    if (status == "math") {
      ++math;
      EXPECT_THROW(GetFormulValue(f[0], W, H), EvgMathError);
    } else if (status == "syntax") {
      ++syntax;
      TvgEval ev;
      std::string sub;
      // TvgEval is not given W and H here, so their digits are written into the text: "W-20" with
      // 300 becomes "300-20". Going letter by letter works because the function names used in this
      // file contain neither letter.
      for (char c : f[0]) {
        if (c == 'W' || c == 'w') sub += f[1];
        else if (c == 'H' || c == 'h') sub += f[2];
        else sub += c;
      }
      ev.SetFormul(sub);
      EXPECT_EQ(ev.Formul(), "errore");
    } else {
      ++ok;
      const double v = std::stod(f[4]);
      // The distance from the whole number towards zero, between 0 and 1 for either sign; 62.5 and
      // -62.5 both give 0.5.
      const double frac = std::fabs(v - std::trunc(v));
      // Only compare the rounding away from a half, where last-bit
      // differences of the two libraries' functions cannot flip it.
      if (std::fabs(frac - 0.5) > 1e-6) {
        EXPECT_EQ(GetFormulValue(f[0], W, H), std::stoi(f[5]));
      }
      TvgEval ev;
      std::string sub;
      for (char c : f[0]) {
        if (c == 'W' || c == 'w') sub += f[1];
        else if (c == 'H' || c == 'h') sub += f[2];
        else sub += c;
      }
      ev.SetFormul(sub);
      // The tolerance grows with values above 1 and stays at 1e-9 below: a result of 2000 may be
      // off by 2e-6.
      EXPECT_NEAR(ev.result(), v, 1e-9 * std::max(1.0, std::fabs(v)));
    }
  }
  EXPECT_EQ(count, 3000);
  // Lower limits for each kind of outcome, so that the comparison cannot pass on formulas that
  // nearly all fail or nearly all succeed.
  EXPECT_GT(ok, 1000);
  EXPECT_GT(syntax, 50);
  EXPECT_GT(math, 100);
}

// The layouts' plain formulas take a shorter road; every result must be
// the general evaluator's, also for texts that only look plain.
TEST(VgEval, PlainFormulasGiveWhatTheEvaluatorGives) {
  // Rebuilds the expected answer from TvgEval alone; an empty optional stands for EvgMathError.
  // Since W and H go in as text, a negative W brings its sign along: H-W at -5 and 10 is evaluated
  // as "10--5".
  const auto reference = [](const std::string& f, Integer W, Integer H) -> std::optional<Integer> {
    // Blank text counts as 0 and is answered before the evaluator sees it.
    if (f.find_first_not_of(" \t\r\n") == std::string::npos) return 0;
    std::string sub;
    for (char c : f) {
      if (c == 'W' || c == 'w') sub += std::to_string(W);
      else if (c == 'H' || c == 'h') sub += std::to_string(H);
      else sub += c;
    }
    TvgEval ev;
    try {
      ev.SetFormul(sub);
    } catch (const EvgMathError&) {
      return std::nullopt;
    }
    const double r = std::nearbyint(ev.result());
    // Tested as a double, before the conversion, which would be undefined outside the range.
    // 2147483647+1 is refused, while 0-2147483647-1 is exactly the smallest Integer and passes.
    if (r < INT32_MIN || r > INT32_MAX) return std::nullopt;
    return Integer(r);
  };
  // Turns the exception into the same empty optional, so that value and fault can be compared with
  // a single EXPECT_EQ.
  const auto result = [](const std::string& f, Integer W, Integer H) -> std::optional<Integer> {
    try {
      return GetFormulValue(AnsiString(f), W, H);
    } catch (const EvgMathError&) {
      return std::nullopt;
    }
  };
  // Texts at the edge of the plain form: leading zeros, blanks inside a number, a letter beside a
  // digit, doubled or trailing signs, and numbers around and far beyond 32 bits.
  std::vector<std::string> formulas = {
      "120", "W", "h", "W-100", "W-100+60", "H-40", "w - 7 + h", " 5 ", "0", "007", "W10", "WH", "1 0", "5-",
      "-5", "+5", "W--3", "\t5", "5\t", "999999999", "1234567890", "99999999999999999999999", "2147483647+1",
      "0-2147483647-1", "0-2147483647-2", "W+W+W+W", "5+", "W-H",
  };
  // The fixed seed, together with the generator's output being set by the C++ standard, gives the
  // same formulas on each run, so a failure can be repeated.
  std::mt19937 rng(1234);
  const char* terms[] = {"W", "H", "w", "0", "1", "17", "250", "999999999"};
  for (int i = 0; i < 2000; ++i) {
    std::string f;
    // One to four terms joined by plus or minus, with a blank before roughly every fifth term.
    const int n = 1 + int(rng() % 4);
    for (int k = 0; k < n; ++k) {
      if (k) f += (rng() % 2 ? "+" : "-");
      if (rng() % 5 == 0) f += ' ';
      f += terms[rng() % 8];
    }
    formulas.push_back(f);
  }
  // The sizes include zero, a negative width and the largest Integer, where W+W already leaves the
  // 32-bit range and both sides must report a fault.
  for (const auto& [W, H] : {std::pair{800, 600}, {0, 0}, {16384, 1}, {-5, 10}, {2147483647, 2147483647}})
    for (const std::string& f : formulas) EXPECT_EQ(result(f, W, H), reference(f, W, H)) << f << " at " << W << "x" << H;
}

}  // namespace
