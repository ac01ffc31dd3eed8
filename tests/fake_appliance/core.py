"""The fake appliance's core: listening socket, connections, the record of
received frames and events, canned replies, and the registry of responders
(one per service, in their own modules).

Threads: one acceptor thread, one reader thread per connection (it owns its
socket and is the only one to close it), one thread per running stream, and
the control thread that calls the public methods. State shared between them
sits under one lock with one condition variable; waits are always bounded.
"""

import os
import select
import socket
import struct
import sys
import threading
import time

import wire

_POLL_SLICE = 0.05  # seconds a blocked send sleeps before looking for a close


def now_us():
    """CLOCK_MONOTONIC in microseconds, the clock the library measures on."""
    return time.monotonic_ns() // 1000


def log(text):
    sys.stderr.write("fake appliance: %s\n" % text)
    sys.stderr.flush()


class CommandError(Exception):
    """A control command that cannot be carried out; its text is the answer."""


class SendError(Exception):
    pass


class Keys:
    """The argument keys a control command takes: those of every request,
    and, for a command that sends one of several messages, per "what" those
    of that message. Any other key is refused with its name before the
    command does anything, so that a misspelt argument is not silently
    ignored."""

    def __init__(self, common="", **by_what):
        self.common = set(common.split()) | {"cmd", "req"}
        self.by_what = {what: set(keys.split()) for what, keys in by_what.items()}
        if self.by_what:
            self.common.add("what")

    def with_messages(self, **by_what):
        """These keys, and more messages."""
        out = Keys()
        out.common = set(self.common) | {"what"}
        out.by_what = dict(self.by_what, **{what: set(keys.split()) for what, keys in by_what.items()})
        return out

    def unknown(self, request):
        """The request's keys this command does not take, sorted. A message
        the command does not know is left for the command to refuse."""
        allowed = self.common
        if self.by_what:
            what = request.get("what")
            if not isinstance(what, str) or what not in self.by_what:
                return []
            allowed = allowed | self.by_what[what]
        return sorted(k for k in request if k not in allowed)


class Responder:
    """Base of a service's responder. A module defines a subclass and a
    function install(appliance) that registers an instance."""

    name = "responder"
    services = ()
    summary = ""        # one line for --help: the service and what it serves
    setting_help = {}   # setting key -> one line for --help

    def __init__(self, appliance):
        self.appliance = appliance

    def settings(self):
        """Current settings as JSON values (secrets left out)."""
        return {}

    def configure(self, key, value):
        """Takes one setting; False when the key is not this responder's."""
        return False

    def commands(self):
        """Control commands this responder adds: name -> handler(args) -> dict."""
        return {}

    def command_keys(self):
        """The argument keys of each command of commands(): name -> Keys."""
        return {}

    def decode(self, conn, frame):
        """Fields of a received frame worth recording, or None."""
        return None

    def on_connect(self, conn):
        pass

    def on_logged_in(self, conn):
        """The connection has logged in: managers announce themselves."""
        pass

    def on_frame(self, conn, frame):
        pass

    def on_close(self, conn):
        pass


class Wake:
    """A pipe whose read end polls readable once poked. Poking after close
    does nothing (the descriptor number may already belong to a new file)."""

    def __init__(self):
        self.read_fd, self.write_fd = os.pipe2(os.O_NONBLOCK | os.O_CLOEXEC)
        self._lock = threading.Lock()

    def poke(self):
        with self._lock:
            if self.write_fd < 0:
                return
            try:
                os.write(self.write_fd, b"x")
            except (BlockingIOError, OSError):
                pass

    def drain(self):
        try:
            while os.read(self.read_fd, 256):
                pass
        except (BlockingIOError, OSError):
            pass

    def close(self):
        with self._lock:
            for fd in (self.read_fd, self.write_fd):
                try:
                    os.close(fd)
                except OSError:
                    pass
            self.read_fd = self.write_fd = -1


class Connection:
    """One accepted client connection."""

    def __init__(self, appliance, number, sock, peer, local=None):
        self.appliance = appliance
        self.number = number
        self.sock = sock
        self.peer = peer
        self.local = local  # the address the library connected to
        self.session_id = appliance.session_id_for(number)
        self.open = True
        self.stalled = False
        self.close_request = None  # None, "close" or "reset"
        self.finishing = False  # the reader is closing: senders give up
        self.closed_by = None
        self.send_lock = threading.Lock()
        self.wake = Wake()
        self.parser = wire.FrameParser(appliance.settings["max_body"])
        self.deferred = []  # frames read before a stall, handled on resume
        self.state = {}  # per-responder connection state, by responder name
        self.thread = threading.Thread(target=self._run, name="conn-%d" % number, daemon=True)

    def describe(self):
        return {
            "conn": self.number, "peer_port": self.peer[1], "local": self.local, "open": self.open,
            "stalled": self.stalled, "session_id": self.session_id,
            "closed_by": self.closed_by,
        }

    # Sending. Callers hold no lock; the send lock keeps frames whole.

    def send_chunks(self, chunks, gap_s=0.0, timeout_s=None):
        if timeout_s is None:
            timeout_s = self.appliance.settings["send_timeout_ms"] / 1000.0
        with self.send_lock:
            for index, chunk in enumerate(chunks):
                if index and gap_s > 0:
                    time.sleep(gap_s)
                self._send_all(chunk, time.monotonic() + timeout_s)

    def send(self, data, timeout_s=None):
        self.send_chunks([data], 0.0, timeout_s)

    def _send_all(self, data, deadline):
        view = memoryview(data)
        while view:
            if not self.open or self.close_request or self.finishing:
                raise SendError("connection %d is closed" % self.number)
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                raise SendError("send timed out on connection %d with %d bytes left" % (self.number, len(view)))
            poller = select.poll()
            poller.register(self.sock.fileno(), select.POLLOUT)
            if not poller.poll(int(min(remaining, _POLL_SLICE) * 1000) + 1):
                continue
            try:
                sent = self.sock.send(view)
            except (BlockingIOError, InterruptedError):
                continue
            except OSError as error:
                raise SendError("send failed on connection %d: %s" % (self.number, error))
            view = view[sent:]

    # Closing and stalling, asked from any thread; the reader acts.

    def request_close(self, reset=False):
        if self.open and not self.close_request:
            self.close_request = "reset" if reset else "close"
        self.wake.poke()

    def set_stalled(self, stalled):
        self.stalled = stalled
        self.wake.poke()

    # The reader thread.

    def _run(self):
        appliance = self.appliance
        try:
            appliance.connection_opened(self)
            while not appliance.stopping and not self.close_request:
                if not self.stalled and self.deferred:
                    frames, self.deferred = self.deferred, []
                    self._handle(frames)
                    continue
                poller = select.poll()
                poller.register(self.wake.read_fd, select.POLLIN)
                if not self.stalled:
                    poller.register(self.sock.fileno(), select.POLLIN)
                events = poller.poll(200)
                self.wake.drain()
                if self.stalled or self.close_request or not events:
                    continue
                if not any(fd == self.sock.fileno() for fd, _ in events):
                    continue
                try:
                    data = self.sock.recv(262144)
                except (BlockingIOError, InterruptedError):
                    continue
                except OSError as error:
                    self._finish("peer", "receive failed: %s" % error)
                    return
                if not data:
                    self._finish("peer", "closed by the peer")
                    return
                try:
                    frames = self.parser.feed(data)
                except wire.FrameTooLarge as error:
                    appliance.add_event("protocol_error", self.number, reason=str(error))
                    self.close_request = "close"
                    break
                for frame in frames:
                    appliance.record_frame(self, frame)
                self._handle(frames)
            if self.close_request:
                self._finish("fake", "closed by the fake" if self.close_request == "close" else "reset by the fake",
                             reset=self.close_request == "reset")
            else:
                self._finish("fake", "stopping")
        except Exception as error:  # a bug here must not take the others down
            log("connection %d: %r" % (self.number, error))
            self._finish("fake", "error: %r" % error)

    def _handle(self, frames):
        for index, frame in enumerate(frames):
            if self.stalled or self.close_request:
                self.deferred.extend(frames[index:])
                return
            self.appliance.dispatch(self, frame)

    def _finish(self, by, reason, reset=False):
        self.finishing = True
        with self.send_lock:
            if not self.open:
                return
            if reset:
                try:
                    self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                except OSError:
                    pass
            try:
                self.sock.close()
            except OSError:
                pass
            self.open = False
            self.closed_by = by
        self.wake.close()
        self.appliance.connection_closed(self, by, reason)


class Rule:
    """A canned reply: when a frame with this message id arrives (on this
    connection, if given), send these frames, then maybe act."""

    THEN = (None, "drop", "reset", "stall")

    def __init__(self, number, message_id, frames, conn=None, times=None, then=None, also_default=False):
        if then not in self.THEN:
            raise CommandError("then must be one of drop, reset, stall")
        self.number = number
        self.message_id = message_id
        self.frames = frames
        self.conn = conn
        self.times = times
        self.then = then
        self.also_default = also_default
        self.fired = 0

    def matches(self, conn, frame):
        if frame.id != self.message_id:
            return False
        if self.conn is not None and self.conn != conn.number:
            return False
        return self.times is None or self.fired < self.times


class Stream:
    """Sends count frames, cycling through prepared ones, as fast as the
    connection takes them; or, with interval_us, one frame per interval, each
    stamped (when stamp_at is given) with the monotonic time of its sending
    as a little-endian i64 at that byte offset, for latency measurements."""

    def __init__(self, number, conn, frames, count, timeout_s, chunk_bytes=1 << 18, interval_us=0, stamp_at=None):
        self.interval_us = interval_us
        self.stamp_at = stamp_at
        self.number = number
        self.conn = conn
        self.frames = frames
        self.count = count
        self.timeout_s = timeout_s
        self.chunk_bytes = chunk_bytes
        self.sent_frames = 0
        self.sent_bytes = 0
        self.started_us = 0
        self.elapsed_us = 0
        self.error = None
        self.cancel = False
        self.done = threading.Event()
        self.thread = threading.Thread(target=self._run, name="stream-%d" % number, daemon=True)

    def _run_paced(self, deadline):
        for index in range(self.count):
            if self.cancel:
                break
            due = self.started_us + index * self.interval_us
            wait = due - now_us()
            if wait > 0:
                time.sleep(wait / 1000000.0)
            frame = self.frames[index % len(self.frames)]
            if self.stamp_at is not None:
                frame = frame[:self.stamp_at] + struct.pack("<q", now_us()) + frame[self.stamp_at + 8:]
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                raise SendError("stream timed out after %d frames" % self.sent_frames)
            self.conn.send(frame, remaining)
            self.sent_frames += 1
            self.sent_bytes += len(frame)

    def _run(self):
        self.started_us = now_us()
        deadline = time.monotonic() + self.timeout_s
        try:
            if self.interval_us > 0:
                self._run_paced(deadline)
                return
            cycle = b"".join(self.frames)
            per_cycle = len(self.frames)
            repeats = max(1, self.chunk_bytes // max(1, len(cycle)))
            chunk = cycle * repeats
            while self.sent_frames < self.count and not self.cancel:
                left = self.count - self.sent_frames
                if left >= per_cycle * repeats:
                    part, n = chunk, per_cycle * repeats
                else:
                    full, extra = divmod(left, per_cycle)
                    part = cycle * full + b"".join(self.frames[:extra])
                    n = left
                remaining = deadline - time.monotonic()
                if remaining <= 0:
                    raise SendError("stream timed out after %d frames" % self.sent_frames)
                self.conn.send(part, remaining)
                self.sent_frames += n
                self.sent_bytes += len(part)
        except SendError as error:
            self.error = str(error)
        finally:
            self.elapsed_us = now_us() - self.started_us
            self.done.set()

    def describe(self):
        return {
            "stream": self.number, "done": self.done.is_set(), "sent_frames": self.sent_frames,
            "sent_bytes": self.sent_bytes, "elapsed_us": self.elapsed_us if self.done.is_set()
            else now_us() - self.started_us, "error": self.error,
        }


class FakeAppliance:
    CORE_SETTINGS = {
        # A new connection's session id: None numbers them 0x10000 + n.
        "session_id": None,
        # New connections start stalled: no hello, nothing read.
        "stall_new": False,
        # A received body length above this closes the connection.
        "max_body": 64 << 20,
        # How long one send may block on a client that does not read.
        "send_timeout_ms": 5000,
    }
    CORE_SETTING_HELP = {
        "session_id": "a new connection's session id (null: 0x10000 + its number)",
        "stall_new": "new connections start stalled: no hello, nothing read",
        "max_body": "a received body longer than this closes the connection (64 MiB)",
        "send_timeout_ms": "how long one send may block on a client that does not read (5000)",
    }

    def __init__(self, host="127.0.0.1", port=0, hosts=None, namespaced=False):
        """Listens on host, or on each of hosts (all at one port); a loopback
        address only, unless the test made a network namespace for it
        (namespaced), where any address of that namespace may be used."""
        self.hosts = list(hosts) if hosts else [host]
        for address in self.hosts:
            if not namespaced and not address.startswith("127."):
                raise ValueError("the fake appliance listens on loopback (127.0.0.0/8) only")
        self.host = self.hosts[0]
        self.port = port
        self.settings = dict(self.CORE_SETTINGS)
        self.stopping = False
        self.lock = threading.Lock()
        self.changed = threading.Condition(self.lock)
        self.responders = []
        self.by_service = {}
        self.connections = {}
        self.accepted = 0
        self.frames = []
        self.frame_seq = 0
        self.events = []
        self.event_seq = 0
        self.rules = []
        self.rule_seq = 0
        self.streams = {}
        self.stream_seq = 0
        self.listening = False
        self.listen_wanted = True
        self.reset_new = False
        self.listeners = []
        self.listen_error = None
        self.wake = Wake()
        self._bind()
        self.acceptor = threading.Thread(target=self._accept_loop, name="acceptor", daemon=True)

    # Life.

    def start(self):
        self.acceptor.start()

    def stop(self):
        self.stopping = True
        self.wake.poke()
        with self.lock:
            conns = list(self.connections.values())
        for conn in conns:
            conn.request_close()
        for stream in list(self.streams.values()):
            stream.cancel = True
        deadline = time.monotonic() + 2.0
        for thread in [self.acceptor] + [c.thread for c in conns]:
            if thread.is_alive():
                thread.join(max(0.0, deadline - time.monotonic()))

    def register(self, responder):
        self.responders.append(responder)
        for service in responder.services:
            if service in self.by_service:
                raise ValueError("service %d already has a responder" % service)
            self.by_service[service] = responder

    def logged_in(self, conn):
        """Tells every responder that the connection has logged in."""
        for responder in list(self.responders):
            try:
                responder.on_logged_in(conn)
            except SendError as error:
                self.add_event("send_error", conn.number, reason=str(error))

    def session_id_for(self, number):
        value = self.settings["session_id"]
        return (0x10000 + number) & 0xFFFFFFFF if value is None else int(value) & 0xFFFFFFFF

    # Listening.

    def _bind(self):
        listeners = []
        try:
            for address in self.hosts:
                listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
                listeners.append(listener)
                listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
                listener.bind((address, self.port))
                listener.listen(64)
                listener.setblocking(False)
                # Port 0 picks a free one for the first address; the others take it too.
                self.port = listener.getsockname()[1]
        except OSError:
            for listener in listeners:
                listener.close()
            raise
        self.listeners = listeners
        self.listening = True

    def _close_listeners(self):
        for listener in self.listeners:
            listener.close()
        self.listeners = []
        self.listening = False

    def _accept_loop(self):
        while not self.stopping:
            with self.lock:
                if self.listen_wanted and not self.listening:
                    try:
                        self._bind()
                        self.listen_error = None
                    except OSError as error:
                        self.listen_error = str(error)
                        self.listen_wanted = False
                    self.changed.notify_all()
                elif not self.listen_wanted and self.listening:
                    self._close_listeners()
                    self.changed.notify_all()
                by_fd = {listener.fileno(): listener for listener in self.listeners}
            poller = select.poll()
            poller.register(self.wake.read_fd, select.POLLIN)
            for fd in by_fd:
                poller.register(fd, select.POLLIN)
            events = poller.poll(200)
            self.wake.drain()
            for fd, _ in events:
                if fd in by_fd and not self.stopping:
                    self._accept_one(by_fd[fd])
        with self.lock:
            self._close_listeners()

    def _accept_one(self, listener):
        try:
            sock, peer = listener.accept()
        except (BlockingIOError, InterruptedError):
            return
        except OSError as error:
            log("accept failed: %s" % error)
            return
        if self.reset_new:
            sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            sock.close()
            self.add_event("refused", None, peer_port=peer[1])
            return
        sock.setblocking(False)
        sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        local = sock.getsockname()[0]
        with self.lock:
            self.accepted += 1
            conn = Connection(self, self.accepted, sock, peer, local)
            conn.stalled = bool(self.settings["stall_new"])
            self.connections[conn.number] = conn
        conn.thread.start()

    def set_listening(self, wanted, reset_new=False, timeout_s=5.0):
        deadline = time.monotonic() + timeout_s
        with self.lock:
            self.listen_wanted = wanted
            self.reset_new = reset_new
            self.listen_error = None
            self.wake.poke()
            while self.listening != wanted:
                if self.listen_error:
                    raise CommandError("cannot listen again on port %d: %s" % (self.port, self.listen_error))
                left = deadline - time.monotonic()
                if left <= 0:
                    raise CommandError("the listener did not change in time")
                self.changed.wait(left)

    # Connections.

    def connection_opened(self, conn):
        self.add_event("accepted", conn.number, peer_port=conn.peer[1], session_id=conn.session_id, local=conn.local)
        if conn.stalled:
            return
        for responder in self.responders:
            try:
                responder.on_connect(conn)
            except SendError as error:
                self.add_event("send_error", conn.number, reason=str(error))

    def connection_closed(self, conn, by, reason):
        for responder in self.responders:
            try:
                responder.on_close(conn)
            except Exception as error:
                log("%s on close: %r" % (responder.name, error))
        self.add_event("closed", conn.number, by=by, reason=reason)

    def find_connections(self, selector):
        """selector: None for the latest open connection, "all" for every open
        one, or a connection number."""
        with self.lock:
            if selector == "all":
                return [c for c in self.connections.values() if c.open]
            if selector is None:
                open_conns = [c for c in self.connections.values() if c.open]
                if not open_conns:
                    raise CommandError("no open connection")
                return [max(open_conns, key=lambda c: c.number)]
            conn = self.connections.get(int(selector))
        if conn is None:
            raise CommandError("no connection %s" % selector)
        if not conn.open:
            raise CommandError("connection %s is closed" % selector)
        return [conn]

    def connection(self, selector):
        return self.find_connections(selector)[0]

    # Received frames and events.

    def add_event(self, kind, conn_number, **details):
        with self.lock:
            self.event_seq += 1
            event = {"seq": self.event_seq, "type": kind, "conn": conn_number, "time_us": now_us()}
            event.update(details)
            self.events.append(event)
            self.changed.notify_all()

    def record_frame(self, conn, frame):
        decoded = None
        responder = self.by_service.get(frame.service)
        if responder:
            try:
                decoded = responder.decode(conn, frame)
            except Exception as error:
                decoded = {"error": "cannot decode: %s" % error}
        with self.lock:
            self.frame_seq += 1
            entry = {
                "seq": self.frame_seq, "conn": conn.number, "time_us": now_us(),
                "header": frame.header, "body": frame.body, "compressed": frame.compressed,
                "wire_length": wire.HEADER_SIZE + len(frame.wire_body),
            }
            if frame.inflate_error:
                entry["inflate_error"] = frame.inflate_error
            if decoded is not None:
                entry["decoded"] = decoded
            self.frames.append(entry)
            self.changed.notify_all()

    def dispatch(self, conn, frame):
        rule = None
        with self.lock:
            for candidate in self.rules:
                if candidate.matches(conn, frame):
                    candidate.fired += 1
                    rule = candidate
                    break
        if rule:
            self.add_event("rule", conn.number, rule=rule.number, id=frame.id)
            try:
                data = [self.build_frame(desc, conn, frame) for desc in rule.frames]
                if data:
                    conn.send(b"".join(data))
            except (SendError, CommandError, ValueError) as error:
                self.add_event("send_error", conn.number, reason=str(error))
            if rule.then == "stall":
                conn.set_stalled(True)
            elif rule.then in ("drop", "reset"):
                conn.request_close(reset=rule.then == "reset")
            if not rule.also_default or rule.then:
                return
        responder = self.by_service.get(frame.service)
        if responder:
            try:
                responder.on_frame(conn, frame)
            except SendError as error:
                self.add_event("send_error", conn.number, reason=str(error))
            except Exception as error:  # hostile bodies must not end the connection's reader
                self.add_event("responder_error", conn.number, id=frame.id, reason=repr(error))

    # Building frames from their control-channel description.

    HEADER_NAMES = tuple(f for f in wire.HEADER_FIELDS if f != "id")

    def build_frame(self, desc, conn=None, request=None):
        """Bytes of a frame description: {"id": message id, "body": hex |
        "fields": [[kind, value], ...], "compress": bool, "compress_level",
        "declared_length", "echo": [header fields copied from the request],
        and any header field by name}."""
        if not isinstance(desc, dict) or "id" not in desc:
            raise CommandError("a frame needs an id")
        unknown = set(desc) - set(self.HEADER_NAMES) - {
            "id", "body", "fields", "compress", "compress_level", "declared_length", "echo"}
        if unknown:
            raise CommandError("unknown frame keys: %s" % ", ".join(sorted(unknown)))
        if "body" in desc and "fields" in desc:
            raise CommandError("a frame has body or fields, not both")
        try:
            body = bytes.fromhex(desc.get("body", "")) if "fields" not in desc \
                else wire.body_from_fields(desc["fields"])
        except ValueError as error:
            raise CommandError("bad body: %s" % error)
        header = {name: desc[name] for name in self.HEADER_NAMES if name in desc}
        if "session_id" not in header and conn is not None:
            header["session_id"] = conn.session_id
        for name in desc.get("echo", []):
            if request is None:
                raise CommandError("echo needs a received frame")
            if name not in request.header:
                raise CommandError("cannot echo %r" % name)
            header[name] = request.header[name]
        try:
            return wire.encode_frame(int(desc["id"]), body, compress=bool(desc.get("compress", False)),
                                     compress_level=int(desc.get("compress_level", 6)),
                                     declared_length=desc.get("declared_length"), **header)
        except ValueError as error:
            raise CommandError(str(error))

    def send_frames(self, conn, frames, **options):
        self.send_bytes(conn, b"".join(frames), boundaries=[len(f) for f in frames], **options)

    def send_bytes(self, conn, data, boundaries=None, split=None, batch=True, gap_ms=0, timeout_ms=None):
        """split: None (one write, or one per frame unless batch), "each_byte",
        or a list of offsets at which the bytes are cut into writes."""
        if split == "each_byte":
            chunks = [data[i:i + 1] for i in range(len(data))]
        elif split is not None:
            try:
                points = sorted(set(int(p) for p in split))
            except (TypeError, ValueError):
                raise CommandError("split is \"each_byte\" or a list of offsets")
            if any(p <= 0 or p >= len(data) for p in points):
                raise CommandError("split offsets lie inside the %d bytes" % len(data))
            edges = [0] + points + [len(data)]
            chunks = [data[a:b] for a, b in zip(edges, edges[1:])]
        elif batch or not boundaries:
            chunks = [data]
        else:
            chunks, offset = [], 0
            for size in boundaries:
                chunks.append(data[offset:offset + size])
                offset += size
        chunks = [c for c in chunks if c]
        timeout_s = None if timeout_ms is None else timeout_ms / 1000.0
        try:
            conn.send_chunks(chunks, gap_ms / 1000.0, timeout_s)
        except SendError as error:
            raise CommandError(str(error))
        return len(chunks)

    # Rules and streams.

    def add_rule(self, message_id, frames, **options):
        for desc in frames:
            if not isinstance(desc, dict) or "id" not in desc:
                raise CommandError("every reply frame needs an id")
        with self.lock:
            self.rule_seq += 1
            rule = Rule(self.rule_seq, message_id, frames, **options)
            self.rules.append(rule)
        return rule

    def start_stream(self, conn, frames, count, timeout_s, interval_us=0, stamp_at=None):
        with self.lock:
            self.stream_seq += 1
            stream = Stream(self.stream_seq, conn, frames, count, timeout_s, interval_us=interval_us,
                            stamp_at=stamp_at)
            self.streams[stream.number] = stream
        stream.thread.start()
        return stream

    # Bounded waits on the record.

    def wait_until(self, predicate, timeout_s):
        """Waits under the lock until predicate() is true; its last value."""
        deadline = time.monotonic() + timeout_s
        with self.lock:
            while True:
                result = predicate()
                if result:
                    return result
                left = deadline - time.monotonic()
                if left <= 0:
                    return result
                self.changed.wait(left)
