#!/usr/bin/env python3
"""A fake timing appliance for the tests: listens on a loopback port, speaks
the stream protocol and whatever responder modules are loaded, records every
frame it receives, and does what its control channel tells it (README.md).

    fake_appliance.py [--port N] [--host 127.0.0.1]... [--namespaced] [--config JSON] [--module NAME]...

Its first line on standard output is {"event": "ready", "port": N, "pid": P}
(or {"event": "error", "error": text}, and exit status 2); then one answer per
control request read from standard input. It ends on "quit" or when standard
input closes, so it never outlives the test that started it.
"""

import argparse
import io
import json
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import control  # noqa: E402
import core  # noqa: E402

# Responder modules loaded at start, one per service; each has install(appliance).
DEFAULT_MODULES = ["stream_protocol"]
# The other responder modules, loaded with --module NAME.
MODULES = ["appliance_manager", "decoder_manager", "track_manager", "timing_manager", "beacon_manager",
           "graphics_manager"]


class _Registry:
    """Takes the responders of the modules for --help; nothing listens."""

    def __init__(self):
        self.responders = []

    def register(self, responder):
        self.responders.append(responder)


def describe():
    """The modules and every setting, one line each, for --help."""
    # Help only tells: the login key is not read.
    os.environ.pop("KESTRO_LOGIN_KEY", None)
    registry = _Registry()
    for name in DEFAULT_MODULES + MODULES:
        __import__(name).install(registry)
    modules = [(name, r) for name, r in zip(DEFAULT_MODULES + MODULES, registry.responders)]
    width = max(len(k) for _, r in modules for k in r.setting_help) + 2
    lines = ["modules (--module NAME; %s is always loaded):" % ", ".join(DEFAULT_MODULES)]
    lines += ["  %-*s %s" % (width, name, r.summary) for name, r in modules]
    lines += ["", "settings (--config '{\"key\": value, ...}', or the control command configure):", "  core:"]
    lines += ["    %-*s %s" % (width - 2, k, v) for k, v in core.FakeAppliance.CORE_SETTING_HELP.items()]
    for name, r in modules:
        lines.append("  %s:" % name)
        lines += ["    %-*s %s" % (width - 2, k, v) for k, v in r.setting_help.items()]
    lines += ["", "Control commands, one JSON object a line on standard input: README.md beside this file."]
    return "\n".join(lines)


class _Parser(argparse.ArgumentParser):
    def format_help(self):
        return super().format_help() + "\n" + describe() + "\n"


def main(argv=None):
    parser = _Parser(description="fake timing appliance for the tests")
    parser.add_argument("--host", action="append", default=[],
                        help="loopback address to listen on (again: one more address, same port)")
    parser.add_argument("--namespaced", action="store_true",
                        help="runs in a network namespace the test made: any of its addresses may be used")
    parser.add_argument("--port", type=int, default=0, help="port to listen on; 0 picks a free one")
    parser.add_argument("--config", default=None, help="settings as a JSON object, applied before ready")
    parser.add_argument("--module", action="append", default=[], help="another responder module to load")
    args = parser.parse_args(argv)

    out = sys.stdout
    try:
        appliance = core.FakeAppliance(port=args.port, hosts=args.host or ["127.0.0.1"], namespaced=args.namespaced)
        for name in DEFAULT_MODULES + args.module:
            __import__(name).install(appliance)
        ctl = control.Control(appliance, out)
        if args.config:
            settings = json.loads(args.config)
            ctl.cmd_configure({"settings": settings})
    except (OSError, ValueError, ImportError, core.CommandError) as error:
        out.write(json.dumps({"event": "error", "error": str(error)}) + "\n")
        out.flush()
        return 2

    appliance.start()
    ctl.write({"event": "ready", "port": appliance.port, "pid": os.getpid()})
    # Requests are ASCII JSON; a stray byte must not end the program.
    requests = io.TextIOWrapper(sys.stdin.buffer, encoding="utf-8", errors="replace")
    try:
        ctl.run(requests)
    except KeyboardInterrupt:
        pass
    finally:
        appliance.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
