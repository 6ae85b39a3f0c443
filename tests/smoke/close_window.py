#!/usr/bin/python3
"""Asks X windows to close, as a window manager's close button does (WM_DELETE_WINDOW).

Usage: close_window.py WINDOW_ID...   (DISPLAY names the X server)
Exit code: 0 when the request reached at least one window, 2 when every window was already gone
(BadWindow: the caller looks the window up again and retries), 1 when the display cannot be opened.
"""
import ctypes
import sys

BAD_WINDOW = 3
CLIENT_MESSAGE = 33


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]


class XErrorEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("display", ctypes.c_void_p), ("resourceid", ctypes.c_ulong),
                ("serial", ctypes.c_ulong), ("error_code", ctypes.c_ubyte), ("request_code", ctypes.c_ubyte),
                ("minor_code", ctypes.c_ubyte)]


ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.POINTER(XErrorEvent))


def main():
    windows = [int(w) for w in sys.argv[1:]]
    x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(XEvent)]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x11.XSetErrorHandler.argtypes = [ERROR_HANDLER]
    x11.XSetErrorHandler.restype = ctypes.c_void_p

    # The window can be destroyed between the caller's look-up and this request (the program
    # replaces its first window while it creates its renderer); Xlib's default handler would end
    # this process, so the error is recorded per window instead.
    gone = set()

    def on_error(_display, error):
        if error.contents.error_code == BAD_WINDOW:
            gone.add(error.contents.resourceid)
        else:
            print(f"X error {error.contents.error_code} (request {error.contents.request_code})", file=sys.stderr)
        return 0

    handler = ERROR_HANDLER(on_error)
    x11.XSetErrorHandler(handler)
    display = x11.XOpenDisplay(None)
    if not display:
        print("cannot open the display", file=sys.stderr)
        return 1
    protocols = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
    delete = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    for window in windows:
        event = XEvent()
        event.xclient.type = CLIENT_MESSAGE
        event.xclient.window = window
        event.xclient.message_type = protocols
        event.xclient.format = 32
        event.xclient.data[0] = delete
        event.xclient.data[1] = 0  # CurrentTime
        x11.XSendEvent(display, window, 0, 0, ctypes.byref(event))
    x11.XSync(display, 0)
    x11.XCloseDisplay(display)
    reached = [w for w in windows if w not in gone]
    print("close request sent to " + (" ".join(map(str, reached)) if reached else "no window (all gone)"))
    return 0 if reached else 2


if __name__ == "__main__":
    sys.exit(main())
