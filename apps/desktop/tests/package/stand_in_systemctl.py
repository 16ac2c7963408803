#!/usr/bin/env python3
"""A stand-in for `systemctl --user` in the package tests.

Every call is logged to $STAND_IN_SYSTEMCTL_LOG. Without $STAND_IN_SOCKET_LISTEN
there is no user manager, as in a session without systemd. With it, the user
manager knows ferrowin-cloud.socket listening at that address, and starting the
socket does what systemd does: bind and listen at once, then run the service
unit's command ($STAND_IN_SERVICE_EXEC, its ExecStart) with the socket handed
over, detached from the caller, its output in $STAND_IN_SERVICE_LOG and its pid
in $STAND_IN_SERVICE_PID.
"""
import os
import shlex
import socket
import sys

SOCKET_UNIT = "ferrowin-cloud.socket"
FIRST_PASSED_DESCRIPTOR = 3


def start_socket(listen):
    host, port = listen.rsplit(":", 1)
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind((host, int(port)))
    listener.listen(128)
    pid = os.fork()
    if pid == 0:
        os.setsid()
        if listener.fileno() == FIRST_PASSED_DESCRIPTOR:
            os.set_inheritable(FIRST_PASSED_DESCRIPTOR, True)
        else:
            os.dup2(listener.fileno(), FIRST_PASSED_DESCRIPTOR)
        log = os.open(os.environ["STAND_IN_SERVICE_LOG"], os.O_WRONLY | os.O_CREAT | os.O_APPEND)
        null = os.open(os.devnull, os.O_RDONLY)
        os.dup2(null, 0)
        os.dup2(log, 1)
        os.dup2(log, 2)
        os.closerange(FIRST_PASSED_DESCRIPTOR + 1, 1024)
        env = dict(os.environ, LISTEN_FDS="1", LISTEN_PID=str(os.getpid()))
        argv = shlex.split(os.environ["STAND_IN_SERVICE_EXEC"])
        os.execve(argv[0], argv, env)
    with open(os.environ["STAND_IN_SERVICE_PID"], "w") as out:
        out.write(str(pid))


def main(args):
    with open(os.environ["STAND_IN_SYSTEMCTL_LOG"], "a") as log:
        log.write(" ".join(args) + "\n")
    listen = os.environ.get("STAND_IN_SOCKET_LISTEN")
    if not listen:
        print("Failed to connect to bus: No medium found", file=sys.stderr)
        return 1
    if args[:2] == ["--user", "show"] and args[-1] == SOCKET_UNIT:
        print("LoadState=loaded")
        print(f"Listen={listen} (Stream)")
        return 0
    if args == ["--user", "start", SOCKET_UNIT]:
        start_socket(listen)
        return 0
    print(f"stand-in systemctl: not expected: {' '.join(args)}", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
