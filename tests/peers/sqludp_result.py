"""Decodes result documents of the SQL-over-UDP server on its own: each
file named holds one zlib stream; prints one line per file,
{"fields": [...], "rows": [[...], ...]} as JSON. Rows are read by number
(d0, d1, ...) and values by column (v0, v1, ...), as the layout says.

Values may hold control characters, NUL included, written as character
references ("&#00;"); a strict XML 1.0 parser refuses those, so they are
read through private-use characters. The text must otherwise be valid
UTF-8 XML: anything else fails the read."""
import json
import re
import sys
import xml.etree.ElementTree as ET
import zlib

HIDDEN = 0xF700  # U+F700 + n stands for control character n while parsing


def hide(match):
    return b"&#x%X;" % (HIDDEN + int(match.group(1)))


def unhide(value):
    return "".join(chr(ord(c) - HIDDEN) if HIDDEN <= ord(c) < HIDDEN + 32 else c for c in value)


def decode(path):
    with open(path, "rb") as f:
        raw = zlib.decompress(f.read())
    raw.decode("utf-8")  # strict: invalid UTF-8 fails here
    assert not re.search("[\uF700-\uF71F]", raw.decode("utf-8")), "private-use characters in the text"
    text = re.sub(rb"&#0*([0-9]|[12][0-9]|3[01]);", hide, raw)
    root = ET.fromstring(text)
    assert root.tag == "xmlTable", root.tag
    field = root.find("Field")
    data = root.find("Data")
    fields = []
    while ("f%d" % len(fields)) in field.attrib:
        fields.append(unhide(field.attrib["f%d" % len(fields)]))
    assert len(fields) == len(field.attrib), field.attrib
    rows = []
    for i, d in enumerate(data):
        assert d.tag == "d%d" % i, d.tag
        assert len(d.attrib) == len(fields), d.attrib
        rows.append([unhide(d.attrib["v%d" % c]) for c in range(len(fields))])
    return {"fields": fields, "rows": rows}


for path in sys.argv[1:]:
    print(json.dumps(decode(path), ensure_ascii=False))
