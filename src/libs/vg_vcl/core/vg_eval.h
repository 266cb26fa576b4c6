// The formula evaluator behind the position formulas of both skinned
// frameworks: arithmetic over numbers, + - * / ^, parentheses and eleven
// functions, written as skin designers type it (any case, blanks anywhere,
// a comma for the decimal point).
//
// Writing Formul evaluates at once. A formula that does not parse reports
// through OnError and leaves the evaluator at Formul "errore", result 0;
// so does one nesting brackets or function calls more than 256 deep.
// Arithmetic that leaves the numbers (division by zero, the logarithm of
// zero or of a negative number, a non-finite value) raises EvgMathError and
// keeps the previous result.
#pragma once

#include <functional>
#include <stdexcept>

#include "types.h"
#include "vg_classes.h"

class EvgMathError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TvgEval;
using TOnErrorEvent = std::function<void(TvgEval* Sender, AnsiString& formula)>;

class TvgEval : public TComponent {
  VG_CLASS(TvgEval)
 public:
  explicit TvgEval(TComponent* AOwner = nullptr);

  const AnsiString& Formul() const { return formula; }
  void SetFormul(const AnsiString& value);
  const AnsiString& StResult() const { return risult; }
  void SetStResult(const AnsiString& value) { risult = value; }
  double result() const { return resulto; }
  Integer decimaldigit() const { return decimal; }
  void Setdecimaldigit(Integer v) { decimal = v; }
  Integer digit() const { return ncifre; }
  void Setdigit(Integer v) { ncifre = v; }
  TOnErrorEvent OnError;

 private:
  AnsiString formula = "0";
  AnsiString risult = "0";
  double resulto = 0;
  Integer decimal = 0;
  Integer ncifre = 0;
};

// The Skinned controls of the XML layouts use the same evaluator.
using Tv2Eval = TvgEval;

// Value of a position formula over a parent W wide and H high, in whole
// pixels (halves to the even neighbour). A blank or rejected formula gives
// 0. Arithmetic faults, and a value outside the 32-bit range, raise
// EvgMathError.
Integer GetFormulValue(const AnsiString& formula, Integer W, Integer H);
Integer GetFormulValue(const UnicodeString& formula, Integer W, Integer H);
