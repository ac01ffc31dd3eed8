"""The control channel: one JSON object per line on standard input, one
answer per line on standard output.

A request is {"cmd": name, "req": any, ...arguments}; its answer is
{"req": the same, "ok": true, ...results} or {"req": ..., "ok": false,
"error": text, ...partial results}. Every wait takes "timeout_ms" (default
5000, at most 120000) and answers ok false with error "timeout" when its
condition did not come true in time. README.md lists the commands.
"""

import importlib
import json
import sys
import threading

import core

DEFAULT_TIMEOUT_MS = 5000
MAX_TIMEOUT_MS = 120000


def _timeout_s(args, default_ms=DEFAULT_TIMEOUT_MS):
    value = int(args.get("timeout_ms", default_ms))
    if value < 0:
        raise core.CommandError("timeout_ms is not negative")
    return min(value, MAX_TIMEOUT_MS) / 1000.0


def frame_json(entry, bodies=True):
    out = {k: v for k, v in entry.items() if k != "body"}
    out["header"] = dict(entry["header"])
    if bodies:
        out["body"] = entry["body"].hex()
    return out


K = core.Keys
# The argument keys of the channel's own commands.
COMMAND_KEYS = {
    "ping": K(),
    "configure": K("settings"),
    "get_config": K(),
    "send": K("frames frame conn split batch gap_ms timeout_ms"),
    "send_raw": K("hex conn split gap_ms timeout_ms"),
    "stream": K("frames frame count conn timeout_ms interval_us stamp_at"),
    "stream_wait": K("stream timeout_ms"),
    "stream_stop": K("stream timeout_ms"),
    "frames": K("id service conn since bodies limit"),
    "wait_frames": K("count id service conn since bodies timeout_ms"),
    "clear_frames": K(),
    "events": K("type conn since match"),
    "wait_events": K("count type conn since match timeout_ms"),
    "connections": K(),
    "wait_connections": K("count timeout_ms"),
    "wait_closed": K("conn timeout_ms"),
    "refuse": K("mode"),
    "accept": K(),
    "drop": K("conn reset timeout_ms"),
    "stall": K("conn"),
    "resume": K("conn"),
    "on_message": K("id frames conn times then also_default"),
    "rules": K(),
    "clear_rules": K(),
    "load": K("module"),
    "quit": K(),
}


class Control:
    def __init__(self, appliance, out=sys.stdout):
        self.appliance = appliance
        self.out = out
        self.out_lock = threading.Lock()
        self.running = True
        self.commands = {
            "ping": lambda a: {},
            "configure": self.cmd_configure,
            "get_config": self.cmd_get_config,
            "send": self.cmd_send,
            "send_raw": self.cmd_send_raw,
            "stream": self.cmd_stream,
            "stream_wait": self.cmd_stream_wait,
            "stream_stop": self.cmd_stream_stop,
            "frames": self.cmd_frames,
            "wait_frames": self.cmd_wait_frames,
            "clear_frames": self.cmd_clear_frames,
            "events": self.cmd_events,
            "wait_events": self.cmd_wait_events,
            "connections": self.cmd_connections,
            "wait_connections": self.cmd_wait_connections,
            "wait_closed": self.cmd_wait_closed,
            "refuse": self.cmd_refuse,
            "accept": self.cmd_accept,
            "drop": self.cmd_drop,
            "stall": self.cmd_stall,
            "resume": self.cmd_resume,
            "on_message": self.cmd_on_message,
            "rules": self.cmd_rules,
            "clear_rules": self.cmd_clear_rules,
            "load": self.cmd_load,
            "quit": self.cmd_quit,
        }
        self.keys = dict(COMMAND_KEYS)
        for responder in appliance.responders:
            self.add_responder_commands(responder)

    def add_responder_commands(self, responder):
        keys = responder.command_keys()
        for name, handler in responder.commands().items():
            if name in self.commands:
                raise ValueError("command %s is defined twice" % name)
            if name not in keys:
                raise ValueError("command %s names none of its keys" % name)
            self.commands[name] = handler
            self.keys[name] = keys[name]

    # The loop.

    def write(self, obj):
        with self.out_lock:
            self.out.write(json.dumps(obj, separators=(",", ":")) + "\n")
            self.out.flush()

    def handle_line(self, line):
        line = line.strip()
        if not line:
            return
        try:
            request = json.loads(line)
            if not isinstance(request, dict):
                raise ValueError("a request is a JSON object")
        except ValueError as error:
            self.write({"ok": False, "error": "bad request: %s" % error})
            return
        tag = request.get("req")
        cmd = request.get("cmd")
        handler = self.commands.get(cmd) if isinstance(cmd, str) else None
        if handler is None:
            self.write({"req": tag, "ok": False, "error": "unknown command %r" % request.get("cmd")})
            return
        unknown = self.keys[request["cmd"]].unknown(request)
        if unknown:
            self.write({"req": tag, "ok": False, "error": "%s: unknown key%s %s" % (
                request["cmd"], "s" if len(unknown) > 1 else "", ", ".join(repr(k) for k in unknown))})
            return
        try:
            result = handler(request)
            answer = {"req": tag, "ok": True}
            if isinstance(result, tuple):  # (ok, fields) from a wait
                answer["ok"], result = result
            answer.update(result)
        except (core.CommandError, ValueError, TypeError, KeyError) as error:
            answer = {"req": tag, "ok": False, "error": str(error) if not isinstance(error, KeyError)
                      else "missing argument %s" % error}
        self.write(answer)

    def run(self, stream=sys.stdin):
        for line in stream:
            self.handle_line(line)
            if not self.running:
                break

    # Settings.

    def cmd_configure(self, args):
        settings = args.get("settings", {})
        if not isinstance(settings, dict):
            raise core.CommandError("settings is an object")
        for key, value in settings.items():
            if key in self.appliance.settings:
                self.appliance.settings[key] = value
                continue
            if not any(r.configure(key, value) for r in self.appliance.responders):
                raise core.CommandError("unknown setting %r (fake_appliance.py --help lists the settings of each "
                                        "module; is its module loaded?)" % key)
        return {}

    def cmd_get_config(self, args):
        settings = dict(self.appliance.settings)
        for responder in self.appliance.responders:
            settings.update(responder.settings())
        return {"settings": settings, "port": self.appliance.port}

    # Sending.

    def _frame_descriptions(self, args):
        if "frames" in args:
            descriptions = args["frames"]
        elif "frame" in args:
            descriptions = [args["frame"]]
        else:
            raise core.CommandError("give frames or frame")
        if not isinstance(descriptions, list) or not descriptions:
            raise core.CommandError("frames is a non-empty list")
        return descriptions

    def cmd_send(self, args):
        conn = self.appliance.connection(args.get("conn"))
        frames = [self.appliance.build_frame(desc, conn) for desc in self._frame_descriptions(args)]
        writes = self.appliance.send_bytes(
            conn, b"".join(frames), boundaries=[len(f) for f in frames], split=args.get("split"),
            batch=bool(args.get("batch", True)), gap_ms=int(args.get("gap_ms", 0)),
            timeout_ms=args.get("timeout_ms"))
        return {"conn": conn.number, "bytes": sum(len(f) for f in frames), "writes": writes}

    def cmd_send_raw(self, args):
        conn = self.appliance.connection(args.get("conn"))
        try:
            data = bytes.fromhex(args["hex"])
        except ValueError as error:
            raise core.CommandError("hex: %s" % error)
        if not data:
            raise core.CommandError("nothing to send")
        writes = self.appliance.send_bytes(conn, data, split=args.get("split"), gap_ms=int(args.get("gap_ms", 0)),
                                           timeout_ms=args.get("timeout_ms"))
        return {"conn": conn.number, "bytes": len(data), "writes": writes}

    def cmd_stream(self, args):
        conn = self.appliance.connection(args.get("conn"))
        frames = [self.appliance.build_frame(desc, conn) for desc in self._frame_descriptions(args)]
        count = int(args["count"])
        if count < 0:
            raise core.CommandError("count is not negative")
        timeout_s = int(args.get("timeout_ms", 60000)) / 1000.0
        interval_us = int(args.get("interval_us", 0))
        stamp_at = args.get("stamp_at")
        if stamp_at is not None:
            stamp_at = int(stamp_at)
            if stamp_at < 0 or any(stamp_at + 8 > len(f) for f in frames):
                raise core.CommandError("stamp_at lies outside a frame")
        stream = self.appliance.start_stream(conn, frames, count, timeout_s, interval_us, stamp_at)
        return {"stream": stream.number, "conn": conn.number}

    def _stream(self, args):
        stream = self.appliance.streams.get(int(args["stream"]))
        if stream is None:
            raise core.CommandError("no stream %s" % args["stream"])
        return stream

    def cmd_stream_wait(self, args):
        stream = self._stream(args)
        done = stream.done.wait(_timeout_s(args))
        result = stream.describe()
        if not done:
            result["error"] = "timeout"
        return (done and stream.error is None, result)

    def cmd_stream_stop(self, args):
        stream = self._stream(args)
        stream.cancel = True
        stream.done.wait(_timeout_s(args))
        return stream.describe()

    # The record.

    def _frame_filter(self, args):
        ids = args.get("id")
        ids = None if ids is None else set(ids if isinstance(ids, list) else [ids])
        service = args.get("service")
        conn = args.get("conn")
        since = int(args.get("since", 0))

        def accept(entry):
            return (entry["seq"] > since
                    and (ids is None or entry["header"]["id"] in ids)
                    and (service is None or (entry["header"]["id"] >> 16) == service)
                    and (conn is None or entry["conn"] == conn))
        return accept

    def cmd_frames(self, args):
        accept = self._frame_filter(args)
        bodies = bool(args.get("bodies", True))
        with self.appliance.lock:
            matching = [e for e in self.appliance.frames if accept(e)]
            last = self.appliance.frame_seq
        limit = args.get("limit")
        if limit is not None:
            matching = matching[:int(limit)]
        return {"frames": [frame_json(e, bodies) for e in matching], "last_seq": last}

    def cmd_wait_frames(self, args):
        accept = self._frame_filter(args)
        count = int(args.get("count", 1))
        bodies = bool(args.get("bodies", True))
        matching = []

        def enough():
            matching[:] = [e for e in self.appliance.frames if accept(e)]
            return len(matching) >= count
        ok = self.appliance.wait_until(enough, _timeout_s(args))
        result = {"frames": [frame_json(e, bodies) for e in matching], "last_seq": self.appliance.frame_seq}
        if not ok:
            result["error"] = "timeout"
        return (bool(ok), result)

    def cmd_clear_frames(self, args):
        with self.appliance.lock:
            self.appliance.frames.clear()
        return {"last_seq": self.appliance.frame_seq}

    def _event_filter(self, args):
        kind = args.get("type")
        conn = args.get("conn")
        since = int(args.get("since", 0))
        match = args.get("match", {})

        def accept(event):
            return (event["seq"] > since and (kind is None or event["type"] == kind)
                    and (conn is None or event["conn"] == conn)
                    and all(event.get(k) == v for k, v in match.items()))
        return accept

    def cmd_events(self, args):
        accept = self._event_filter(args)
        with self.appliance.lock:
            return {"events": [dict(e) for e in self.appliance.events if accept(e)],
                    "last_seq": self.appliance.event_seq}

    def cmd_wait_events(self, args):
        accept = self._event_filter(args)
        count = int(args.get("count", 1))
        matching = []

        def enough():
            matching[:] = [dict(e) for e in self.appliance.events if accept(e)]
            return len(matching) >= count
        ok = self.appliance.wait_until(enough, _timeout_s(args))
        result = {"events": matching, "last_seq": self.appliance.event_seq}
        if not ok:
            result["error"] = "timeout"
        return (bool(ok), result)

    # Connections.

    def _describe_connections(self):
        return [c.describe() for c in sorted(self.appliance.connections.values(), key=lambda c: c.number)]

    def cmd_connections(self, args):
        with self.appliance.lock:
            return {"connections": self._describe_connections(), "accepted": self.appliance.accepted}

    def cmd_wait_connections(self, args):
        count = int(args.get("count", 1))
        ok = self.appliance.wait_until(lambda: self.appliance.accepted >= count, _timeout_s(args))
        with self.appliance.lock:
            result = {"connections": self._describe_connections(), "accepted": self.appliance.accepted}
        if not ok:
            result["error"] = "timeout"
        return (bool(ok), result)

    def cmd_wait_closed(self, args):
        selector = args.get("conn")
        with self.appliance.lock:
            if selector is None or selector == "all":
                conns = list(self.appliance.connections.values())
            else:
                conn = self.appliance.connections.get(int(selector))
                if conn is None:
                    raise core.CommandError("no connection %s" % selector)
                conns = [conn]
        closed_numbers = {c.number for c in conns}

        def all_closed():
            # A connection counts as closed once its closed event is recorded.
            seen = {e["conn"] for e in self.appliance.events if e["type"] == "closed"}
            return closed_numbers <= seen
        ok = self.appliance.wait_until(all_closed, _timeout_s(args))
        result = {"conns": sorted(closed_numbers)}
        if not ok:
            result["error"] = "timeout"
        return (bool(ok), result)

    def cmd_refuse(self, args):
        mode = args.get("mode", "close")
        if mode == "close":
            self.appliance.set_listening(False)
        elif mode == "reset":
            self.appliance.set_listening(True, reset_new=True)
        else:
            raise core.CommandError("mode is close (stop listening) or reset (reset new connections)")
        return {"port": self.appliance.port}

    def cmd_accept(self, args):
        self.appliance.set_listening(True)
        return {"port": self.appliance.port}

    def cmd_drop(self, args):
        conns = self.appliance.find_connections(args.get("conn", "all"))
        for conn in conns:
            conn.request_close(reset=bool(args.get("reset", False)))
        numbers = {c.number for c in conns}

        def closed():
            return all(not self.appliance.connections[n].open for n in numbers)
        if not self.appliance.wait_until(closed, _timeout_s(args)):
            return (False, {"conns": sorted(numbers), "error": "timeout"})
        return {"conns": sorted(numbers)}

    def _set_stalled(self, args, stalled):
        conns = self.appliance.find_connections(args.get("conn", "all"))
        for conn in conns:
            conn.set_stalled(stalled)
        return {"conns": [c.number for c in conns]}

    def cmd_stall(self, args):
        return self._set_stalled(args, True)

    def cmd_resume(self, args):
        return self._set_stalled(args, False)

    # Canned replies.

    def cmd_on_message(self, args):
        frames = args.get("frames", [])
        if not isinstance(frames, list):
            raise core.CommandError("frames is a list")
        times = args.get("times")
        rule = self.appliance.add_rule(
            int(args["id"]), frames, conn=args.get("conn"), times=None if times is None else int(times),
            then=args.get("then"), also_default=bool(args.get("also_default", False)))
        return {"rule": rule.number}

    def cmd_rules(self, args):
        with self.appliance.lock:
            return {"rules": [{"rule": r.number, "id": r.message_id, "fired": r.fired, "times": r.times}
                              for r in self.appliance.rules]}

    def cmd_clear_rules(self, args):
        with self.appliance.lock:
            self.appliance.rules.clear()
        return {}

    # Responders and life.

    def cmd_load(self, args):
        name = str(args["module"])
        if not name.isidentifier():
            raise core.CommandError("a module name is an identifier")
        try:
            module = importlib.import_module(name)
        except ImportError as error:
            raise core.CommandError("cannot load %s: %s" % (name, error))
        before = len(self.appliance.responders)
        module.install(self.appliance)
        for responder in self.appliance.responders[before:]:
            self.add_responder_commands(responder)
        return {"responders": [r.name for r in self.appliance.responders]}

    def cmd_quit(self, args):
        self.running = False
        return {}
