#!/usr/bin/env python3
"""Launches a program and reports, from the X server, when its window appears
and when its events are drawn: for a peer app the bench cannot instrument.

  signed-in-start-x11.py COLOUR PIXELS LEFT -- PROGRAM [ARGS...]

COLOUR is #rrggbb, the colour the program draws its events in; PIXELS how many
pixels of it make a drawn week; LEFT the share of the window's width, from its
left edge, that is not looked at (a sidebar listing the same events). Prints, as `name: value` lines:
  pid: the program's process id
  exec_epoch_ns: just before the program is started
  window_mapped_epoch_ns: the X server mapped a top-level window whose
    _NET_WM_PID is the program's
  week_painted_epoch_ns: the first capture of that window (right of LEFT)
    holding PIXELS pixels of COLOUR (captures follow each other back to back)
The program keeps running; the caller ends it. Only libX11 is needed, through
ctypes, so the bench runs without Python bindings for X.
"""
import ctypes
import ctypes.util
import select
import subprocess
import sys
import time

MAP_NOTIFY = 19
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
Z_PIXMAP = 2
ALL_PLANES = 0xFFFFFFFF


class XMapEvent(ctypes.Structure):
    _fields_ = [
        ("type", ctypes.c_int),
        ("serial", ctypes.c_ulong),
        ("send_event", ctypes.c_int),
        ("display", ctypes.c_void_p),
        ("event", ctypes.c_ulong),
        ("window", ctypes.c_ulong),
        ("override_redirect", ctypes.c_int),
    ]


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xmap", XMapEvent), ("pad", ctypes.c_long * 24)]


class XImage(ctypes.Structure):
    _fields_ = [
        ("width", ctypes.c_int),
        ("height", ctypes.c_int),
        ("xoffset", ctypes.c_int),
        ("format", ctypes.c_int),
        ("data", ctypes.POINTER(ctypes.c_char)),
        ("byte_order", ctypes.c_int),
        ("bitmap_unit", ctypes.c_int),
        ("bitmap_bit_order", ctypes.c_int),
        ("bitmap_pad", ctypes.c_int),
        ("depth", ctypes.c_int),
        ("bytes_per_line", ctypes.c_int),
        ("bits_per_pixel", ctypes.c_int),
    ]


class XWindowAttributes(ctypes.Structure):
    _fields_ = [
        ("x", ctypes.c_int),
        ("y", ctypes.c_int),
        ("width", ctypes.c_int),
        ("height", ctypes.c_int),
        ("pad", ctypes.c_long * 32),
    ]


ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)


def load_x11():
    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
    x11.XConnectionNumber.argtypes = [ctypes.c_void_p]
    x11.XPending.argtypes = [ctypes.c_void_p]
    x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(XEvent)]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XGetWindowProperty.argtypes = [
        ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
        ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
        ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
        ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p),
    ]
    x11.XFree.argtypes = [ctypes.c_void_p]
    x11.XSetErrorHandler.argtypes = [ERROR_HANDLER]
    x11.XGetWindowAttributes.argtypes = [
        ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(XWindowAttributes)]
    x11.XGetImage.restype = ctypes.POINTER(XImage)
    x11.XGetImage.argtypes = [
        ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
        ctypes.c_uint, ctypes.c_ulong, ctypes.c_int,
    ]
    return x11


def window_pid(x11, display, window, atom):
    kind = ctypes.c_ulong()
    fmt = ctypes.c_int()
    count = ctypes.c_ulong()
    after = ctypes.c_ulong()
    data = ctypes.c_void_p()
    status = x11.XGetWindowProperty(display, window, atom, 0, 1, 0, 0, ctypes.byref(kind),
                                    ctypes.byref(fmt), ctypes.byref(count), ctypes.byref(after),
                                    ctypes.byref(data))
    if status != 0 or not data.value:
        return None
    pid = ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))[0] if count.value else None
    x11.XFree(data)
    return pid


def colour_pixels(x11, display, window, needle, left):
    attrs = XWindowAttributes()
    if not x11.XGetWindowAttributes(display, window, ctypes.byref(attrs)):
        return 0
    x = int(attrs.width * left)
    if attrs.width - x <= 0 or attrs.height <= 0:
        return 0
    image = x11.XGetImage(display, window, x, 0, attrs.width - x, attrs.height, ALL_PLANES,
                          Z_PIXMAP)
    if not image:
        return 0
    img = image.contents
    size = img.bytes_per_line * img.height
    data = ctypes.string_at(img.data, size)
    # XDestroyImage is a macro: free the data and the structure as it would.
    x11.XFree(img.data)
    x11.XFree(image)
    return data.count(needle)


def main():
    args = sys.argv[1:]
    if len(args) < 5 or args[3] != "--":
        sys.exit(__doc__)
    colour, pixels, left, command = args[0], int(args[1]), float(args[2]), args[4:]
    r, g, b = (int(colour[i:i + 2], 16) for i in (1, 3, 5))
    needle = bytes([b, g, r])  # a 32-bit little-endian TrueColor pixel: B, G, R, pad
    x11 = load_x11()
    # A window may go away or be resized while it is read: such errors are
    # skipped rather than ending the probe (Xlib's default handler exits).
    ignore = ERROR_HANDLER(lambda _display, _error: 0)
    x11.XSetErrorHandler(ignore)
    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit("signed-in-start-x11: cannot open the display")
    root = x11.XDefaultRootWindow(display)
    net_wm_pid = x11.XInternAtom(display, b"_NET_WM_PID", 0)
    x11.XSelectInput(display, root, SUBSTRUCTURE_NOTIFY_MASK)
    x11.XFlush(display)

    begin = time.time_ns()
    child = subprocess.Popen(command, stdin=subprocess.DEVNULL)
    print(f"pid: {child.pid}\nexec_epoch_ns: {begin}", flush=True)

    fd = x11.XConnectionNumber(display)
    event = XEvent()
    window = None
    while window is None:
        if child.poll() is not None:
            sys.exit(f"signed-in-start-x11: {command[0]} ended ({child.returncode}) before its window")
        if not x11.XPending(display):
            select.select([fd], [], [], 0.5)
            continue
        x11.XNextEvent(display, ctypes.byref(event))
        if event.type != MAP_NOTIFY or event.xmap.override_redirect:
            continue
        if window_pid(x11, display, event.xmap.window, net_wm_pid) == child.pid:
            window = event.xmap.window
            print(f"window_mapped_epoch_ns: {time.time_ns()}", flush=True)
    x11.XSelectInput(display, root, 0)

    while colour_pixels(x11, display, window, needle, left) < pixels:
        if child.poll() is not None:
            sys.exit(f"signed-in-start-x11: {command[0]} ended before it drew its events")
        while x11.XPending(display):
            x11.XNextEvent(display, ctypes.byref(event))
    print(f"week_painted_epoch_ns: {time.time_ns()}", flush=True)
    # Stay, so the caller's end of the program is not raced by ours.
    child.wait()


if __name__ == "__main__":
    main()
