#!/usr/bin/env python3
"""A minimal VNC viewer for scripts/measure-idle.sh: connects to tessera's VNC front end, asks
for raw updates and, like a real viewer, asks for the next update as soon as one arrived. It
stays still for --still seconds, then moves the pointer --moves times, one step every --step
seconds, and ends. The program measures its own latency (a move's arrival to the frame shown);
this prints the whole way round as a viewer sees it: from sending a move to the start of the
next update."""
import argparse
import socket
import struct
import threading
import time


def read_exactly(sock, count):
    data = b""
    while len(data) < count:
        part = sock.recv(count - len(data))
        if not part:
            raise ConnectionError("server closed the connection")
        data += part
    return data


def handshake(sock):
    read_exactly(sock, 12)
    sock.sendall(b"RFB 003.008\n")
    types = read_exactly(sock, read_exactly(sock, 1)[0])
    if 1 not in types:
        raise ConnectionError("server wants authentication")
    sock.sendall(b"\x01")
    if struct.unpack(">I", read_exactly(sock, 4))[0] != 0:
        raise ConnectionError("security handshake failed")
    sock.sendall(b"\x01")  # shared
    width, height = struct.unpack(">HH", read_exactly(sock, 4))
    pixel_format = read_exactly(sock, 16)
    read_exactly(sock, struct.unpack(">I", read_exactly(sock, 4))[0])
    return width, height, pixel_format[0] // 8


class Viewer:
    def __init__(self, sock, width, height, pixel_bytes):
        self.sock, self.width, self.height, self.pixel_bytes = sock, width, height, pixel_bytes
        self.lock = threading.Lock()
        self.updates = 0
        self.move_sent = None  # when the oldest move that no update has followed yet was sent
        self.latencies = []

    def send(self, data):
        with self.lock:
            self.sock.sendall(data)

    def move(self, x, y):
        with self.lock:
            if self.move_sent is None:
                self.move_sent = time.monotonic()
            self.sock.sendall(struct.pack(">BBHH", 5, 0, x, y))

    def update_started(self):
        with self.lock:
            if self.move_sent is not None:
                self.latencies.append(time.monotonic() - self.move_sent)
                self.move_sent = None

    def request(self, incremental):
        self.send(struct.pack(">BBHHHH", 3, incremental, 0, 0, self.width, self.height))

    def read_update(self):
        count = struct.unpack(">xH", read_exactly(self.sock, 3))[0]
        for _ in range(count):
            x, y, w, h, encoding = struct.unpack(">HHHHi", read_exactly(self.sock, 12))
            if encoding != 0:
                raise ConnectionError("unexpected encoding %d" % encoding)
            read_exactly(self.sock, w * h * self.pixel_bytes)

    def read_loop(self):
        try:
            while True:
                kind = read_exactly(self.sock, 1)[0]
                if kind == 0:
                    self.update_started()
                    self.read_update()
                    self.updates += 1
                    self.request(1)
                elif kind == 2:
                    pass  # bell
                elif kind == 3:
                    read_exactly(self.sock, struct.unpack(">xxxI", read_exactly(self.sock, 7))[0])
                else:
                    raise ConnectionError("unexpected message %d" % kind)
        except (ConnectionError, OSError):
            pass


def rank_ms(sorted_seconds, percent):
    """The nearest-rank percentile, in milliseconds."""
    rank = max(1, (len(sorted_seconds) * percent + 99) // 100)
    return sorted_seconds[rank - 1] * 1000


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--still", type=float, default=10)
    parser.add_argument("--moves", type=int, default=300)
    parser.add_argument("--step", type=float, default=0.02)
    args = parser.parse_args()
    sock = socket.create_connection(("127.0.0.1", args.port))
    sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    viewer = Viewer(sock, *handshake(sock))
    viewer.send(struct.pack(">BxHi", 2, 1, 0))  # raw encoding only
    viewer.request(0)
    threading.Thread(target=viewer.read_loop, daemon=True).start()
    print("ready", flush=True)
    time.sleep(args.still)
    for i in range(args.moves):
        x, y = 200 + i % 400, 300 + (i // 400) % 200
        viewer.move(x, y)
        time.sleep(args.step)
    time.sleep(0.5)  # the last move's update
    with viewer.lock:
        late = sorted(viewer.latencies)
    if late:
        print("move to update over %d moves: p50 %.1f ms, p90 %.1f ms, max %.1f ms"
              % (len(late), rank_ms(late, 50), rank_ms(late, 90), late[-1] * 1000), flush=True)
    print("updates %d" % viewer.updates, flush=True)


if __name__ == "__main__":
    main()
