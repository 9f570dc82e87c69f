# Reads a G-code stream with printrun's parser and prints, per line it
# parses, the command (empty for a line without a G, M or T word) and the
# X Y Z I J F values it found ("-" for none), blank-separated.
import logging
import sys

logging.disable(logging.CRITICAL)
from printrun import gcoder  # noqa: E402

data = open(sys.argv[1], "rb").read().decode("latin-1")
for raw in data.replace("\r\n", "\n").replace("\r", "\n").split("\n"):
    raw = raw.strip("\x00 ")
    if not raw or raw.startswith("%"):
        continue
    line = gcoder.PyLine(raw)
    for slot in ("x", "y", "z", "i", "j", "f"):
        setattr(line, slot, None)
    bits = gcoder.split(line)
    if not bits or bits == [raw] or not line.command:
        continue
    command = line.command if line.command[0] in "GMT" else ""
    if command:
        command = command[0] + str(int(float(command[1:] or "0")))
    gcoder.parse_coordinates(line, bits, force=True)
    values = ["-" if getattr(line, s) is None else "%.4f" % getattr(line, s) for s in ("x", "y", "z", "i", "j", "f")]
    print(" ".join([command or "."] + values))
