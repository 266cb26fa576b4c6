"""Decodes result documents of the SQL-over-UDP server on its own: each
file named holds one zlib stream; prints one line per file,
{"fields": [...], "rows": [[...], ...]} as JSON. Rows are read by number
(d0, d1, ...) and values by column (v0, v1, ...), as the layout says."""
import json
import sys
import xml.etree.ElementTree as ET
import zlib


def decode(path):
    with open(path, "rb") as f:
        text = zlib.decompress(f.read())
    root = ET.fromstring(text)
    assert root.tag == "xmlTable", root.tag
    field = root.find("Field")
    data = root.find("Data")
    fields = []
    while ("f%d" % len(fields)) in field.attrib:
        fields.append(field.attrib["f%d" % len(fields)])
    assert len(fields) == len(field.attrib), field.attrib
    rows = []
    for i, d in enumerate(data):
        assert d.tag == "d%d" % i, d.tag
        assert len(d.attrib) == len(fields), d.attrib
        rows.append([d.attrib["v%d" % c] for c in range(len(fields))])
    return {"fields": fields, "rows": rows}


for path in sys.argv[1:]:
    print(json.dumps(decode(path), ensure_ascii=False))
