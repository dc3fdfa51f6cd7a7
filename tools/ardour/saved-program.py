#!/usr/bin/env python3
"""Prints the program that Vorn's state in an Ardour session file names."""
import base64, re, sys
text = open(sys.argv[1]).read()
chunk = base64.b64decode(re.search(r"<chunk>([^<]*)</chunk>", text).group(1))
start = chunk.find(b"VC2!")
length = int.from_bytes(chunk[start + 4:start + 8], "little")
xml = chunk[start + 8:start + 8 + length].decode()
print("saved program", re.search(r'program="(-?\d+)"', xml).group(1))
