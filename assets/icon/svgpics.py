"""What the picture-drawing scripts share: an SVG text rendered to a PNG
with rsvg-convert (turned into a GIF by pngtogif.py when the file asks for
one), and their command line: `--list` prints the files they write, a
folder gets them written under it."""
import os
import subprocess
import sys
import tempfile

PNGTOGIF = os.path.join(os.path.dirname(os.path.abspath(__file__)), "pngtogif.py")


def render(svg, dest, tmp):
    os.makedirs(os.path.dirname(dest), exist_ok=True)
    src = os.path.join(tmp, "p.svg")
    with open(src, "w", encoding="utf-8") as f:
        f.write(svg)
    png = dest if dest.endswith(".png") else os.path.join(tmp, "p.png")
    subprocess.run(["rsvg-convert", "--format", "png", "--output", png, src], check=True)
    if not dest.endswith(".png"):
        subprocess.run([sys.executable, PNGTOGIF, png, dest], check=True)


def main(argv, name, outputs):
    """The command line of a drawing script called name whose outputs()
    gives {file relative to the folder: SVG text}."""
    if len(argv) != 2:
        sys.stderr.write("usage: %s OUTDIR | --list\n" % name)
        return 2
    pics = outputs()
    if argv[1] == "--list":
        sys.stdout.write("\n".join(pics) + "\n")
        return 0
    with tempfile.TemporaryDirectory() as tmp:
        for rel, svg in pics.items():
            render(svg, os.path.join(argv[1], rel), tmp)
    return 0
