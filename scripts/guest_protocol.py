"""The frames that scripts/guest-run (on this machine) and scripts/guest-agent
(in the emulated machine) exchange over one TCP connection per program run.

A frame is one type byte, a 4-byte big-endian length and the payload.
  to the guest:   R  the request, JSON: argv, cwd, env, stdio, winsize
                  i  bytes for the program's standard input (or terminal)
                  c  end of standard input
  to the host:    o  bytes the program wrote to standard output
                  e  bytes it wrote to standard error
                  t  bytes it wrote to its terminal
                  x  its end, JSON: {"status": N} or {"signal": N}
"""

import json
import struct

HEADER = struct.Struct(">cI")
AGENT_PORT = 7000  # inside the guest


def send(sock, kind, payload=b""):
    if isinstance(payload, (dict, list)):
        payload = json.dumps(payload).encode()
    sock.sendall(HEADER.pack(kind, len(payload)) + payload)


class Reader:
    """Splits a byte stream into frames."""

    def __init__(self):
        self.buffer = b""

    def feed(self, data):
        self.buffer += data
        frames = []
        while len(self.buffer) >= HEADER.size:
            kind, length = HEADER.unpack_from(self.buffer)
            end = HEADER.size + length
            if len(self.buffer) < end:
                break
            frames.append((kind, self.buffer[HEADER.size : end]))
            self.buffer = self.buffer[end:]
        return frames
