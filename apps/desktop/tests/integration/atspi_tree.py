#!/usr/bin/env python3
"""The accessibility tree one process shows on the AT-SPI bus, for the host's tests.

usage: atspi_tree.py PID [MAX_NODES]

Prints one JSON object a line, "depth", "role" and "name", for each node under
the application whose process is PID, depth first, the application itself at
depth 0; nothing when no such application is registered (yet). The walk stops
after MAX_NODES nodes (default 5000). A node that goes away while it is read
(the page re-renders) is skipped with what lies under it.
"""
import json
import sys

import pyatspi


def walk(node, depth, out, limit):
    if len(out) >= limit:
        return
    try:
        role = node.getRoleName()
        name = node.name or ""
        count = node.childCount
    except Exception:  # the node went away meanwhile
        return
    out.append({"depth": depth, "role": role, "name": name})
    for i in range(count):
        try:
            child = node.getChildAtIndex(i)
        except Exception:
            continue
        if child is not None:
            walk(child, depth + 1, out, limit)


def main():
    pid = int(sys.argv[1])
    limit = int(sys.argv[2]) if len(sys.argv) > 2 else 5000
    desktop = pyatspi.Registry.getDesktop(0)
    out = []
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        try:
            if app is None or app.get_process_id() != pid:
                continue
        except Exception:
            continue
        walk(app, 0, out, limit)
    for node in out:
        print(json.dumps(node, ensure_ascii=False))


if __name__ == "__main__":
    main()
