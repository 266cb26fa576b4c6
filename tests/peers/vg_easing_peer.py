#!/usr/bin/env python3
"""Independent easing curves of scene animations.

Prints "interp type t d value" lines (interp 0..10: linear, quadratic, cubic,
quartic, quintic, sinusoidal, exponential, circular, elastic, back, bounce;
type 0 in, 1 out, 2 in-out) for b = 0, c = 1 at fixed times.
"""
import math


def bounce_out(t, b, c, d):
    p = t / d
    if p < 1 / 2.75:
        return c * 7.5625 * p * p + b
    if p < 2 / 2.75:
        p -= 1.5 / 2.75
        return c * (7.5625 * p * p + 0.75) + b
    if p < 2.5 / 2.75:
        p -= 2.25 / 2.75
        return c * (7.5625 * p * p + 0.9375) + b
    p -= 2.625 / 2.75
    return c * (7.5625 * p * p + 0.984375) + b


def bounce_in(t, b, c, d):
    return c - bounce_out(d - t, 0, c, d) + b


def power_curve(n, kind, t, b, c, d):
    p = t / d
    if kind == 0:
        return c * p ** n + b
    if kind == 1:
        q = p - 1
        if n % 2:
            return c * (q ** n + 1) + b
        return -c * (q ** n - 1) + b
    h = t / (d / 2)
    if h < 1:
        return c / 2 * h ** n + b
    if n == 2:
        h -= 1
        return -c / 2 * (h * (h - 2) - 1) + b
    h -= 2
    if n % 2:
        return c / 2 * (h ** n + 2) + b
    return -c / 2 * (h ** n - 2) + b


def curve(interp, kind, t, d, b=0.0, c=1.0):
    p = t / d
    if interp == 0:
        return c * p + b
    if 1 <= interp <= 4:
        return power_curve(interp + 1, kind, t, b, c, d)
    if interp == 5:
        if kind == 0:
            return -c * math.cos(p * math.pi / 2) + c + b
        if kind == 1:
            return c * math.sin(p * math.pi / 2) + b
        return -c / 2 * (math.cos(math.pi * p) - 1) + b
    if interp == 6:
        if kind == 0:
            return b if t == 0 else c * 2 ** (10 * (p - 1)) + b
        if kind == 1:
            return b + c if t == d else c * (1 - 2 ** (-10 * p)) + b
        if t == 0:
            return b
        if t == d:
            return b + c
        h = t / (d / 2)
        if h < 1:
            return c / 2 * 2 ** (10 * (h - 1)) + b
        return c / 2 * (2 - 2 ** (-10 * (h - 1))) + b
    if interp == 7:
        if kind == 0:
            return -c * (math.sqrt(1 - p * p) - 1) + b
        if kind == 1:
            q = p - 1
            return c * math.sqrt(1 - q * q) + b
        h = t / (d / 2)
        if h < 1:
            return -c / 2 * (math.sqrt(1 - h * h) - 1) + b
        h -= 2
        return c / 2 * (math.sqrt(1 - h * h) + 1) + b
    if interp == 8:
        a = c
        if kind in (0, 1):
            if t == 0:
                return b
            if p == 1:
                return b + c
            period = d * 0.3
            s = period / 4
            if kind == 0:
                return -(a * 2 ** (10 * (p - 1)) * math.sin(((p - 1) * d - s) * 2 * math.pi / period)) + b
            return a * 2 ** (-10 * p) * math.sin((p * d - s) * 2 * math.pi / period) + c + b
        if t == 0:
            return b
        h = t / (d / 2)
        if h == 2:
            return b + c
        period = d * 0.45
        s = period / 4
        if h < 1:
            return -a / 2 * 2 ** (10 * (h - 1)) * math.sin(((h - 1) * d - s) * 2 * math.pi / period) + b
        return a / 2 * 2 ** (-10 * (h - 1)) * math.sin(((h - 1) * d - s) * 2 * math.pi / period) + c + b
    if interp == 9:
        s = 1.70158
        if kind == 0:
            return c * p * p * ((s + 1) * p - s) + b
        if kind == 1:
            q = p - 1
            return c * (q * q * ((s + 1) * q + s) + 1) + b
        s2 = s * 1.525
        h = t / (d / 2)
        if h < 1:
            return c / 2 * h * h * ((s2 + 1) * h - s2) + b
        h -= 2
        return c / 2 * (h * h * ((s2 + 1) * h + s2) + 2) + b
    if interp == 10:
        if kind == 0:
            return bounce_in(t, b, c, d)
        if kind == 1:
            return bounce_out(t, b, c, d)
        if t < d / 2:
            return bounce_in(t * 2, 0, c, d) * 0.5 + b
        return bounce_out(t * 2 - d, 0, c, d) * 0.5 + c * 0.5 + b
    raise ValueError(interp)


def main():
    for d in (1.0, 2.5, 0.2):
        for interp in range(11):
            for kind in range(3):
                for i in range(0, 41):
                    t = d * i / 40
                    print("%d %d %r %r %r" % (interp, kind, t, d, curve(interp, kind, t, d)))


if __name__ == "__main__":
    main()
