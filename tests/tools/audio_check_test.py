#!/usr/bin/env python3
"""audio-check through SDL's disk audio driver and the fake ALSA cards of
the mixer tests: lists devices and cards, records a raw input file to WAV,
plays a WAV into the output file, selects the recording source. The WAV
files are written and read with Python's own wave module.

usage: audio_check_test.py PATH/TO/audio-check PATH/TO/libalsa_fakemix.so"""
import array
import os
import subprocess
import sys
import tempfile
import unittest
import wave

AUDIO_CHECK = None
PLUGIN = None


def pattern(n):
    """Non-zero 16-bit samples that do not repeat."""
    x, out = 12345, array.array("h")
    for _ in range(n):
        x = (x * 1664525 + 1013904223) & 0xFFFFFFFF
        v = (x >> 16) - 65536 if (x >> 16) >= 32768 else (x >> 16)
        out.append(v or 7)
    return out


class AudioCheck(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        d = self.tmp.name
        conf = os.path.join(d, "asound.conf")
        with open(conf, "w") as f:
            f.write('ctl_type.dunsofake { lib "%s" }\n' % PLUGIN)
            f.write('ctl.cardA { type dunsofake name "Onboard" state "%s/a.state" '
                    'switches [ "Mic" ] }\n' % d)
            f.write('ctl.cardB { type dunsofake name "USB Audio Input" state "%s/b.state" '
                    'source [ "Mic" "Line" "Stereo Mix" ] switches [ "Mic" "Stereo Mix" ] }\n' % d)
        self.env = dict(os.environ, ALSA_CONFIG_PATH=conf, DUNSO_MIXER_DEVICES="cardA,cardB",
                        SDL_AUDIODRIVER="disk", SDL_DISKAUDIODELAY="1",
                        SDL_DISKAUDIOFILEIN=os.path.join(d, "in.raw"),
                        SDL_DISKAUDIOFILE=os.path.join(d, "out.raw"))

    def tearDown(self):
        self.tmp.cleanup()

    def path(self, name):
        return os.path.join(self.tmp.name, name)

    def run_tool(self, *args, code=0):
        r = subprocess.run([AUDIO_CHECK] + list(args), capture_output=True, text=True,
                           timeout=60, env=self.env)
        self.assertEqual(r.returncode, code, r.stdout + r.stderr)
        return r.stdout

    def test_list_shows_devices_cards_and_connections(self):
        out = self.run_tool("list")
        for line in ["0: System audio capture device", "0: System audio output device",
                     "0: Onboard", "connection 0: Mic", "1: USB Audio Input",
                     "connection 1: Line (no capture switch)", "connection 2: Stereo Mix",
                     "source selection: card 1, microphone Mic, stereo mix Stereo Mix"]:
            self.assertIn(line, out)

    def test_record_writes_the_input_to_wav(self):
        samples = pattern(12000)
        with open(self.path("in.raw"), "wb") as f:
            f.write(samples.tobytes())
        self.run_tool("record", self.path("r.wav"), "--seconds", "0.75", "--rate", "16000",
                      "--channels", "2")
        with wave.open(self.path("r.wav")) as w:
            self.assertEqual((w.getnchannels(), w.getsampwidth(), w.getframerate()), (2, 2, 16000))
            self.assertEqual(w.getnframes(), 12000)
            got = array.array("h", w.readframes(12000))
        self.assertEqual(got[:12000], samples[:12000])

    def test_play_writes_the_wav_to_the_device(self):
        samples = pattern(20000)
        with wave.open(self.path("p.wav"), "wb") as w:
            w.setnchannels(1)
            w.setsampwidth(2)
            w.setframerate(8000)
            w.writeframes(samples.tobytes())
        # The disk driver plays faster than real time; not so fast that the
        # tool's feeding falls behind it.
        self.env["SDL_DISKAUDIODELAY"] = "10"
        self.run_tool("play", self.path("p.wav"))
        with open(self.path("out.raw"), "rb") as f:
            out = array.array("h", f.read())
        start = next(i for i, v in enumerate(out) if v != 0)
        self.assertEqual(out[start:start + len(samples)], samples)

    def test_select_sets_the_chosen_card(self):
        self.assertIn("select 2: 0", self.run_tool("select", "2"))
        r = subprocess.run(["amixer", "-D", "cardB", "cget", "name=Capture Source"],
                           capture_output=True, text=True, env=self.env)
        self.assertIn(": values=2", r.stdout)
        self.assertIn("select 9: 0", self.run_tool("select", "9"))

    def test_bad_arguments(self):
        for args in [[], ["record"], ["record", "x.wav", "--rate"], ["play", "x", "--volume", "-1"],
                     ["select", "one"], ["dance"]]:
            self.run_tool(*args, code=2)
        self.assertIn("file cannot be read", subprocess.run(
            [AUDIO_CHECK, "play", self.path("missing.wav")], capture_output=True, text=True,
            env=self.env).stderr)


if __name__ == "__main__":
    AUDIO_CHECK, PLUGIN = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1] + sys.argv[3:])
