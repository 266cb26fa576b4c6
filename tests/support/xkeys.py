"""Typing text the keyboard map of the virtual X server has no key for.

xdotool types such a character by mapping it to a spare key for that one
press and putting the map back right after. A client that reads the press
only after the map went back (a loaded machine) sees another key or none,
and the character is lost. Here each such character gets a spare key of
its own for the rest of the server's life, and is pressed there through
XTest: the press always means that character.

  type_text(text, delay_ms)   ASCII through `xdotool type`, the rest here
"""
import ctypes
import ctypes.util
import itertools
import os
import subprocess
import time


class _Keyboard:
    """The X server of DISPLAY: its spare keys given to characters."""

    def __init__(self):
        x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        xtst = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XDisplayKeycodes.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]
        x11.XGetKeyboardMapping.restype = ctypes.POINTER(ctypes.c_ulong)
        x11.XGetKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int,
                                            ctypes.POINTER(ctypes.c_int)]
        x11.XChangeKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                               ctypes.POINTER(ctypes.c_ulong), ctypes.c_int]
        x11.XFree.argtypes = [ctypes.c_void_p]
        x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.x11, self.xtst = x11, xtst
        self.display = x11.XOpenDisplay(None)
        if not self.display:
            raise RuntimeError("xkeys: cannot open display %s" % os.environ.get("DISPLAY"))
        self.keys = {}      # character -> its key

    def key_of(self, ch):
        if ch in self.keys:
            return self.keys[ch]
        lo, hi, per = ctypes.c_int(), ctypes.c_int(), ctypes.c_int()
        self.x11.XDisplayKeycodes(self.display, ctypes.byref(lo), ctypes.byref(hi))
        count = hi.value - lo.value + 1
        syms = self.x11.XGetKeyboardMapping(self.display, lo.value, count, ctypes.byref(per))
        try:
            spare = [lo.value + k for k in range(count)
                     if all(syms[k * per.value + j] == 0 for j in range(per.value))]
        finally:
            self.x11.XFree(syms)
        if not spare:
            raise RuntimeError("xkeys: no spare key left for %r" % ch)
        key = spare[-1]     # from the top: xdotool takes its scratch key from the bottom
        keysym = 0x01000000 + ord(ch)   # the Unicode keysym
        row = (ctypes.c_ulong * per.value)(*([keysym] * per.value))
        self.x11.XChangeKeyboardMapping(self.display, key, per.value, row, 1)
        self.x11.XSync(self.display, 0)
        self.keys[ch] = key
        return key

    def press(self, ch):
        key = self.key_of(ch)
        self.xtst.XTestFakeKeyEvent(self.display, key, 1, 0)
        self.xtst.XTestFakeKeyEvent(self.display, key, 0, 0)
        self.x11.XSync(self.display, 0)


_keyboards = {}


def type_text(text, delay_ms=40):
    """Types text into the window that has the keyboard, a key every
    delay_ms: runs of ASCII through xdotool, every other character on a key
    mapped to it for good."""
    display = os.environ.get("DISPLAY", "")
    if display not in _keyboards:
        _keyboards[display] = _Keyboard()
    kb = _keyboards[display]
    for ascii_run, chars in itertools.groupby(text, key=lambda c: ord(c) <= 0x7e):
        chars = "".join(chars)
        if ascii_run:
            subprocess.run(["xdotool", "type", "--delay", str(delay_ms), chars], check=True)
            continue
        for ch in chars:
            kb.press(ch)
            time.sleep(delay_ms / 1000.0)
