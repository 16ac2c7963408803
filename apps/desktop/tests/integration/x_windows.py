#!/usr/bin/env python3
"""The windows one process shows, for the host's tests.

usage: x_windows.py shown PID

Prints "ID WIDTH HEIGHT VISIBLE" for each top-level window whose _NET_WM_PID
is PID, that is mapped and viewable and whose title contains "Ferrowin";
nothing when there is none. VISIBLE is "X,Y,WIDTH,HEIGHT" on the screen of the
part a user sees, the window without the transparent margins that GTK draws
its own frame's shadow and resize borders in (the bounds of the opaque region
it publishes), or "-" while it has published none. Without a window manager every top-level window is a child of
the root, so only those are looked at, never the windows inside other
programs. Another program's window may go away while it is being looked at:
the X error that brings (BadWindow and the like) only skips that window.
"""
import ctypes
import sys

x11 = ctypes.CDLL("libX11.so.6")
Window = ctypes.c_ulong
Atom = ctypes.c_ulong


class XWindowAttributes(ctypes.Structure):
    _fields_ = [
        ("x", ctypes.c_int),
        ("y", ctypes.c_int),
        ("width", ctypes.c_int),
        ("height", ctypes.c_int),
        ("border_width", ctypes.c_int),
        ("depth", ctypes.c_int),
        ("visual", ctypes.c_void_p),
        ("root", Window),
        ("c_class", ctypes.c_int),
        ("bit_gravity", ctypes.c_int),
        ("win_gravity", ctypes.c_int),
        ("backing_store", ctypes.c_int),
        ("backing_planes", ctypes.c_ulong),
        ("backing_pixel", ctypes.c_ulong),
        ("save_under", ctypes.c_int),
        ("colormap", ctypes.c_ulong),
        ("map_installed", ctypes.c_int),
        ("map_state", ctypes.c_int),
        ("all_event_masks", ctypes.c_long),
        ("your_event_mask", ctypes.c_long),
        ("do_not_propagate_mask", ctypes.c_long),
        ("override_redirect", ctypes.c_int),
        ("screen", ctypes.c_void_p),
    ]


IS_VIEWABLE = 2
ANY_PROPERTY_TYPE = 0

ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XSetErrorHandler.argtypes = [ERROR_HANDLER]
x11.XSetErrorHandler.restype = ctypes.c_void_p
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XDefaultRootWindow.restype = Window
x11.XQueryTree.argtypes = [
    ctypes.c_void_p,
    Window,
    ctypes.POINTER(Window),
    ctypes.POINTER(Window),
    ctypes.POINTER(ctypes.POINTER(Window)),
    ctypes.POINTER(ctypes.c_uint),
]
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XInternAtom.restype = Atom
x11.XGetWindowProperty.argtypes = [
    ctypes.c_void_p,
    Window,
    Atom,
    ctypes.c_long,
    ctypes.c_long,
    ctypes.c_int,
    Atom,
    ctypes.POINTER(Atom),
    ctypes.POINTER(ctypes.c_int),
    ctypes.POINTER(ctypes.c_ulong),
    ctypes.POINTER(ctypes.c_ulong),
    ctypes.POINTER(ctypes.c_void_p),
]
x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(XWindowAttributes)]
x11.XFree.argtypes = [ctypes.c_void_p]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]


@ERROR_HANDLER
def ignore_error(_display, _event):
    return 0


def prop(display, window, atom, item_size):
    """The property's items as bytes (item_size 8) or integers (32); None if unset or gone."""
    kind, fmt, count, after, data = Atom(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
    status = x11.XGetWindowProperty(
        display, window, atom, 0, 1 << 16, 0, ANY_PROPERTY_TYPE,
        ctypes.byref(kind), ctypes.byref(fmt), ctypes.byref(count), ctypes.byref(after), ctypes.byref(data),
    )
    if status != 0 or not data.value:
        return None
    try:
        if fmt.value != item_size:
            return None
        if item_size == 8:
            return ctypes.string_at(data.value, count.value)
        # Xlib hands 32-bit items over as longs.
        return list(ctypes.cast(data.value, ctypes.POINTER(ctypes.c_long))[: count.value])
    finally:
        x11.XFree(data.value)


def shown(pid):
    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit("cannot open the display")
    x11.XSetErrorHandler(ignore_error)
    net_wm_pid = x11.XInternAtom(display, b"_NET_WM_PID", 0)
    net_wm_name = x11.XInternAtom(display, b"_NET_WM_NAME", 0)
    opaque_region = x11.XInternAtom(display, b"_NET_WM_OPAQUE_REGION", 0)
    wm_name = x11.XInternAtom(display, b"WM_NAME", 0)
    root, parent = Window(), Window()
    children, count = ctypes.POINTER(Window)(), ctypes.c_uint()
    if not x11.XQueryTree(
        display, x11.XDefaultRootWindow(display), ctypes.byref(root), ctypes.byref(parent),
        ctypes.byref(children), ctypes.byref(count),
    ):
        sys.exit("cannot list the top-level windows")
    windows = [children[i] for i in range(count.value)]
    if children:
        x11.XFree(children)
    for window in windows:
        if prop(display, window, net_wm_pid, 32) != [pid]:
            continue
        title = prop(display, window, net_wm_name, 8) or prop(display, window, wm_name, 8) or b""
        if b"Ferrowin" not in title:
            continue
        attributes = XWindowAttributes()
        if not x11.XGetWindowAttributes(display, window, ctypes.byref(attributes)):
            continue
        if attributes.map_state != IS_VIEWABLE:
            continue
        # Without a window manager the window's position is on the root.
        region = prop(display, window, opaque_region, 32)
        visible = "-"
        if region and len(region) % 4 == 0:
            boxes = [region[i : i + 4] for i in range(0, len(region), 4)]
            left = min(b[0] for b in boxes)
            top = min(b[1] for b in boxes)
            right = max(b[0] + b[2] for b in boxes)
            bottom = max(b[1] + b[3] for b in boxes)
            visible = f"{attributes.x + left},{attributes.y + top},{right - left},{bottom - top}"
        print(f"{window:#x} {attributes.width} {attributes.height} {visible}")
    x11.XCloseDisplay(display)


if len(sys.argv) == 3 and sys.argv[1] == "shown":
    shown(int(sys.argv[2]))
else:
    sys.exit(__doc__)
