// Test support on a real display: the top-level windows of another process,
// waiting, and the window manager's close request.
#pragma once

#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

// Last in any file: the X headers define macros that clash with others.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

// The top-level window named `name` of process `pid` (its _NET_WM_PID), 0
// when there is none.
inline Window WINDOW_OF(Display* d, const std::string& name, pid_t pid) {
  Atom netpid = XInternAtom(d, "_NET_WM_PID", False);
  Window root = DefaultRootWindow(d), parent, *kids = nullptr;
  unsigned n = 0;
  Window found = 0;
  if (!XQueryTree(d, root, &root, &parent, &kids, &n)) return 0;
  for (unsigned i = 0; i < n && found == 0; i++) {
    char* wn = nullptr;
    if (!XFetchName(d, kids[i], &wn) || !wn) continue;
    const bool named = name == wn;
    XFree(wn);
    if (!named) continue;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, kids[i], netpid, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data) {
      if (count == 1 && *reinterpret_cast<unsigned long*>(data) == static_cast<unsigned long>(pid))
        found = kids[i];
      XFree(data);
    }
  }
  if (kids) XFree(kids);
  return found;
}

// Windows of the other process may go while they are looked at.
inline int IGNORE_X_ERROR(Display*, XErrorEvent*) { return 0; }

inline bool WAIT_FOR(const std::function<bool()>& cond, int ms) {
  for (int t = 0; t < ms; t += 20) {
    if (cond()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return cond();
}

// The window manager's close request (WM_DELETE_WINDOW) to a window.
inline void REQUEST_CLOSE(Display* d, Window target) {
  Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False);
  Atom del = XInternAtom(d, "WM_DELETE_WINDOW", False);
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = target;
  ev.xclient.message_type = protocols;
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = static_cast<long>(del);
  ev.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, target, False, NoEventMask, &ev);
  XFlush(d);
}
