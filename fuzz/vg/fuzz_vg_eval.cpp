// Position formulas as a skin file brings them: the first two bytes are the
// parent's width and height, the rest is the formula text. A formula either
// evaluates, fails (reported once, "errore", result 0) or raises the math
// fault; nothing else may happen to it.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "vg_eval.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const Integer W = data[0] * 8, H = data[1] * 8;
  const AnsiString text(reinterpret_cast<const char*>(data + 2), size - 2);
  try {
    (void)GetFormulValue(text, W, H);
  } catch (const EvgMathError&) {
  }

  TvgEval ev;
  ev.Setdecimaldigit(data[0] % 20);
  ev.Setdigit(data[1]);
  int reports = 0;
  ev.OnError = [&](TvgEval*, AnsiString&) { ++reports; };
  try {
    ev.SetFormul(text);
  } catch (const EvgMathError&) {
    return 0;
  }
  if (reports > 1) std::abort();
  if (reports == 1 && (ev.Formul() != "errore" || ev.result() != 0 || ev.StResult() != "0")) std::abort();
  if (reports == 0 && ev.Formul() != text) std::abort();
  return 0;
}
