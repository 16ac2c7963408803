#!/usr/bin/env python3
"""Real pointer input for the host's tests, through the X server's XTEST
extension: the events reach GTK exactly as a mouse's would.

usage: xtest_pointer.py click X Y COUNT | key X Y KEYSYM... | serve

"key" moves the pointer over X Y (without a window manager the keyboard
follows the pointer), presses the named keys in order and releases them in
reverse, as a chord such as Control_L comma.

"serve" reads steps from standard input, one a line ("move X Y", "down",
"up"), and answers each with "ok" once the X server has it, so a test can
wait for the page between the steps of a drag.
"""
import ctypes
import sys
import time

x11 = ctypes.CDLL("libX11.so.6")
xtst = ctypes.CDLL("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
x11.XStringToKeysym.restype = ctypes.c_ulong
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XKeysymToKeycode.restype = ctypes.c_ubyte

display = x11.XOpenDisplay(None)
if not display:
    sys.exit("cannot open the display")


def move(x, y):
    xtst.XTestFakeMotionEvent(display, -1, int(x), int(y), 0)
    x11.XFlush(display)
    time.sleep(0.03)


def button(down):
    xtst.XTestFakeButtonEvent(display, 1, 1 if down else 0, 0)
    x11.XFlush(display)


def key(name, down):
    code = x11.XKeysymToKeycode(display, x11.XStringToKeysym(name.encode()))
    if not code:
        sys.exit(f"no key code for {name}")
    xtst.XTestFakeKeyEvent(display, code, 1 if down else 0, 0)
    x11.XFlush(display)
    time.sleep(0.03)


command = sys.argv[1]
if command == "serve":
    for line in sys.stdin:
        step = line.split()
        if step[0] == "move":
            xtst.XTestFakeMotionEvent(display, -1, int(step[1]), int(step[2]), 0)
        elif step[0] in ("down", "up"):
            xtst.XTestFakeButtonEvent(display, 1, 1 if step[0] == "down" else 0, 0)
        else:
            sys.exit(f"unknown step {line.strip()}")
        x11.XSync(display, 0)
        print("ok", flush=True)
    x11.XCloseDisplay(display)
    sys.exit(0)
if command == "key":
    x, y, names = int(sys.argv[2]), int(sys.argv[3]), sys.argv[4:]
    move(x, y)
    for name in names:
        key(name, True)
    for name in reversed(names):
        key(name, False)
    time.sleep(0.3)
    x11.XCloseDisplay(display)
    sys.exit(0)
args = [int(a) for a in sys.argv[2:]]
if command == "click":
    x, y, count = args
    move(x, y)
    for _ in range(count):
        button(True)
        time.sleep(0.02)
        button(False)
        time.sleep(0.08)
else:
    sys.exit(__doc__)
time.sleep(0.3)
x11.XCloseDisplay(display)
