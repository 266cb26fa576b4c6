#!/usr/bin/env python3
"""Independent evaluation of position formulas.

Generates random formulas over W and H, evaluates them by its own reading of
the formula language and prints one case a line, tab separated:
    formula  W  H  status  value  rounded
status is "ok", "syntax" (rejected formula) or "math" (arithmetic fault).
Usage: vg_formula_peer.py SEED COUNT
"""
import math
import random
import sys

OPS = set("*+,-./^")
FUNCS = ["ARCTAN", "ARCSIN", "ARCCOS", "SQRT", "SQR", "ABS", "EXP", "LN", "TAN", "COS", "SIN"]


class Syntax(Exception):
    pass


class MathFault(Exception):
    pass


def fin(v):
    if math.isnan(v) or math.isinf(v):
        raise MathFault()
    return v


def normalise(text):
    out = []
    for ch in text:
        if "a" <= ch <= "z":
            out.append(ch.upper())
        elif ch == ",":
            out.append(".")
        elif ch != " ":
            out.append(ch)
    s = "".join(out)
    if s.startswith("."):
        s = "0" + s
    if s.startswith("+"):
        s = s[1:]
    return s


def precheck(s):
    depth_open = depth_close = 0
    for a, b in zip(s, s[1:]):
        depth_open += a == "("
        depth_close += a == ")"
        if depth_close > depth_open:
            return False
        if a in OPS and (b in OPS or b == ")"):
            return False
    if s[-1] == ")":
        depth_close += 1
    return depth_open == depth_close and s[-1] not in OPS and s[-1] != "("


def evaluate(s):
    pos = 0

    def peek():
        return s[pos] if pos < len(s) else ""

    def expr():
        nonlocal pos
        v = term()
        while peek() in ("+", "-") and peek():
            op = s[pos]
            pos += 1
            r = term()
            v = fin(v + r if op == "+" else v - r)
        return v

    def term():
        nonlocal pos
        v = power()
        while peek() in ("*", "/") and peek():
            op = s[pos]
            pos += 1
            r = power()
            if op == "*":
                v = fin(v * r)
            else:
                if r == 0:
                    raise MathFault()
                v = fin(v / r)
        return v

    def power():
        nonlocal pos
        v = signed()
        while peek() == "^":
            pos += 1
            e = signed()
            if v <= 0:
                raise MathFault()
            try:
                v = fin(math.exp(e * math.log(v)))
            except OverflowError:
                raise MathFault()
        return v

    def signed():
        nonlocal pos
        if peek() == "-":
            pos += 1
            return -factor()
        return factor()

    def number():
        nonlocal pos
        start = pos
        while peek() and (peek().isdigit() or peek() == "."):
            pos += 1
        if peek() == "E":
            pos += 1
            if pos < len(s):
                pos += 1
            while peek() and peek().isdigit():
                pos += 1
        tok = s[start:pos]
        try:
            return float(tok)
        except ValueError:
            return 0.0

    def factor():
        nonlocal pos
        c = peek()
        if c and (c.isdigit() or c == "."):
            return number()
        if c == "(":
            pos += 1
            v = expr()
            if peek() != ")":
                raise Syntax()
            pos += 1
            return v
        for f in FUNCS:
            if s.startswith(f, pos):
                pos += len(f)
                x = factor()
                return apply(f, x)
        raise Syntax()

    v = expr()
    if pos != len(s):
        raise Syntax()
    return v


def apply(f, x):
    try:
        if f == "ARCTAN":
            return math.atan(x)
        if f in ("ARCSIN", "ARCCOS"):
            if x < -1 or x > 1:
                raise MathFault()
            return math.asin(x) if f == "ARCSIN" else math.acos(x)
        if f == "SQRT":
            if x < 0:
                raise MathFault()
            return math.sqrt(x)
        if f == "SQR":
            return fin(x * x)
        if f == "ABS":
            return abs(x)
        if f == "EXP":
            return fin(math.exp(x))
        if f == "LN":
            if x <= 0:
                raise MathFault()
            return math.log(x)
        if f == "TAN":
            c = math.cos(x)
            if c == 0:
                raise MathFault()
            return fin(math.sin(x) / c)
        if f == "COS":
            return math.cos(x)
        if f == "SIN":
            return math.sin(x)
    except OverflowError:
        raise MathFault()
    raise AssertionError(f)


def substitute(formula, w, h):
    out = formula.replace("W", str(w)).replace("w", str(w))
    return out.replace("H", str(h)).replace("h", str(h))


def run(formula, w, h):
    if formula.strip(" \t\r\n") == "":
        return "ok", 0.0, 0
    s = normalise(substitute(formula, w, h))
    if s == "":
        return "ok", 0.0, 0
    if not precheck(s):
        return "syntax", 0.0, 0
    try:
        v = evaluate(s)
    except Syntax:
        return "syntax", 0.0, 0
    except MathFault:
        return "math", 0.0, 0
    r = round(v)  # halves to the even neighbour
    if r < -2**31 or r > 2**31 - 1:
        return "math", v, 0
    return "ok", v, r


def rand_number(rng):
    k = rng.random()
    if k < 0.5:
        return str(rng.randint(0, 400))
    if k < 0.8:
        return "%d.%d" % (rng.randint(0, 99), rng.randint(0, 99))
    if k < 0.9:
        return "%d,5" % rng.randint(0, 50)
    return "%dE%d" % (rng.randint(1, 9), rng.randint(0, 3))


def rand_atom(rng, depth):
    k = rng.random()
    if depth <= 0 or k < 0.45:
        return rng.choice([rand_number(rng), "W", "H", "w", "h"])
    if k < 0.7:
        return "(" + rand_expr(rng, depth - 1) + ")"
    f = rng.choice(FUNCS + ["abs", "sqr", "Sqrt"])
    return f + "(" + rand_expr(rng, depth - 1) + ")"


def rand_expr(rng, depth):
    parts = [rand_atom(rng, depth)]
    for _ in range(rng.randint(0, 3)):
        op = rng.choice(["+", "-", "*", "/", "-", "+", "*", "^"])
        parts.append(op)
        if op == "^":  # small exponents keep most powers finite
            parts.append(rng.choice(["2", "0.5", "3", "(1/3)", "1,5"]))
        else:
            parts.append(rand_atom(rng, depth))
    text = "".join(parts)
    if rng.random() < 0.15:
        text = "-" + text
    if rng.random() < 0.1:
        text = " " + text.replace("+", " + ") + " "
    return text


def main():
    seed, count = int(sys.argv[1]), int(sys.argv[2])
    rng = random.Random(seed)
    for _ in range(count):
        formula = rand_expr(rng, 2)
        if rng.random() < 0.05:  # a sprinkle of malformed ones
            formula += rng.choice(["+", "(", ")", "..", "2(", "FOO"])
        w, h = rng.randint(-50, 2000), rng.randint(0, 1500)
        status, v, r = run(formula, w, h)
        print("%s\t%d\t%d\t%s\t%r\t%d" % (formula, w, h, status, v, r))


if __name__ == "__main__":
    main()
