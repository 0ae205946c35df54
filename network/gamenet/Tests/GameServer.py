#!/usr/bin/env python3
"""Loopback game server for the network client tests (standard library only).

It listens on 127.0.0.1 only (one address family: a client that tries only the first address of
"localhost", often ::1, does not reach it), prints "PORT <n>" on stdout, then reports and obeys line
by line:

stdout (reports; connections are numbered 1, 2, ... in accept order)
  CONNECTED <c>                 a client connected
  RECV <c> <msg id> <hex|->     an upstream frame (6-byte header) and its payload
  BADFRAME <c>                  an upstream length below 6; the connection is closed
  CLOSED <c>                    the client closed the connection
  OK <command>                  a command of stdin is done
  ERROR <text>                  a command could not be done

stdin (commands)
  frame <c> <msg id> <flag> <hex|-> [z]   queue a downstream frame (7-byte header); with z the
                                          payload is zlib-compressed first
  zeros <c> <msg id> <count>              queue a flag-1 frame whose payload is the zlib stream of
                                          <count> zero bytes
  raw <c> <hex>                           queue raw bytes
  flush <c> whole|bytes|chunks:<n>        write what is queued: in one write, a byte per write, or
                                          n bytes per write (each write its own segment)
  echo <c> on|off                         send every upstream frame back as a plain downstream frame
  close <c>                               close the connection
  reset                                   close every connection, wait until each has reported
                                          CLOSED, and number the next connection 1 again
  quit                                    stop the server
"""
import asyncio
import socket
import struct
import sys
import zlib

UP_HEADER = 6
DOWN_HEADER = 7


def report(text):
    sys.stdout.write(text + "\n")
    sys.stdout.flush()


class Peer:
    def __init__(self, number, writer):
        self.number = number
        self.writer = writer
        self.pending = bytearray()
        self.echo = False
        self.ended = asyncio.Event()  # set once CLOSED or BADFRAME is reported


class GameServer:
    def __init__(self):
        self.peers = {}
        self.count = 0
        self.done = asyncio.Event()

    async def serve_client(self, reader, writer):
        self.count += 1
        peer = Peer(self.count, writer)
        self.peers[peer.number] = peer
        sock = writer.get_extra_info("socket")
        if sock is not None:
            sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        report("CONNECTED %d" % peer.number)
        try:
            while True:
                header = await reader.readexactly(UP_HEADER)
                total, msg_id = struct.unpack(">HI", header)
                if total < UP_HEADER:
                    report("BADFRAME %d" % peer.number)
                    writer.close()
                    return
                payload = await reader.readexactly(total - UP_HEADER)
                report("RECV %d %d %s" % (peer.number, msg_id, payload.hex() or "-"))
                if peer.echo:
                    writer.write(struct.pack(">HIB", DOWN_HEADER + len(payload), msg_id, 0) + payload)
                    await writer.drain()
        except (asyncio.IncompleteReadError, ConnectionError):
            report("CLOSED %d" % peer.number)
        finally:
            peer.ended.set()

    @staticmethod
    def frame(msg_id, flag, payload):
        if len(payload) > 0xFFFF - DOWN_HEADER:
            raise ValueError("payload of %d bytes does not fit a frame" % len(payload))
        return struct.pack(">HIB", DOWN_HEADER + len(payload), msg_id, flag) + payload

    async def flush(self, peer, mode):
        data = bytes(peer.pending)
        peer.pending.clear()
        if mode == "whole":
            step = len(data) or 1
        elif mode == "bytes":
            step = 1
        elif mode.startswith("chunks:"):
            step = int(mode[len("chunks:"):])
        else:
            raise ValueError("unknown flush mode " + mode)
        for start in range(0, len(data), step):
            peer.writer.write(data[start:start + step])
            await peer.writer.drain()

    async def command(self, words):
        name = words[0]
        if name == "quit":
            self.done.set()
            return
        if name == "reset":
            for peer in self.peers.values():
                peer.writer.close()
            for peer in self.peers.values():
                await peer.ended.wait()
            self.peers.clear()
            self.count = 0
            return
        peer = self.peers[int(words[1])]
        if name == "frame":
            payload = b"" if words[4] == "-" else bytes.fromhex(words[4])
            if len(words) > 5 and words[5] == "z":
                payload = zlib.compress(payload)
            peer.pending += self.frame(int(words[2]), int(words[3]), payload)
        elif name == "zeros":
            peer.pending += self.frame(int(words[2]), 1, zlib.compress(bytes(int(words[3])), 9))
        elif name == "raw":
            peer.pending += bytes.fromhex(words[2])
        elif name == "flush":
            await self.flush(peer, words[2])
        elif name == "echo":
            peer.echo = words[2] == "on"
        elif name == "close":
            peer.writer.close()
            try:
                await peer.writer.wait_closed()
            except ConnectionError:
                pass
        else:
            raise ValueError("unknown command " + name)

    async def read_commands(self):
        loop = asyncio.get_running_loop()
        reader = asyncio.StreamReader()
        await loop.connect_read_pipe(lambda: asyncio.StreamReaderProtocol(reader), sys.stdin)
        while not self.done.is_set():
            line = await reader.readline()
            if not line:
                self.done.set()
                break
            words = line.decode().split()
            if not words:
                continue
            try:
                await self.command(words)
                report("OK " + words[0])
            except Exception as error:  # report and go on: the test decides
                report("ERROR %s: %s" % (words[0], error))

    async def run(self):
        server = await asyncio.start_server(self.serve_client, "127.0.0.1", 0)
        report("PORT %d" % server.sockets[0].getsockname()[1])
        await self.read_commands()
        server.close()


if __name__ == "__main__":
    asyncio.run(GameServer().run())
