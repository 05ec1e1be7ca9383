// Spawns a program and reports, in milliseconds, how long it takes until one of its top-level
// windows is mapped, given the focus (there is no window manager to do that) and shows the
// expected caption. Event-driven, so the figure carries no polling delay.
//
// Usage: startup_probe CAPTION PROGRAM [ARGUMENT...]
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Listens for windows being mapped on the display, starts the program, and stops the clock once
// the program's window carries the wanted caption. A window is matched to the program by the
// process ID it publishes, and is then watched for changes to its title. The atoms here are shared
// by both property readers, so main must intern them before the event loop runs.
Atom NetWmName;
Atom NetWmPid;
Atom Utf8String;

bool WindowPid(Display *display, Window window, pid_t *pid)
{
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(display, window, NetWmPid, 0, 1, False, XA_CARDINAL, &type, &format,
            &count, &after, &data)
            != Success
        || !data) {
        return false;
    }
    // Xlib hands back 32-bit items as an array of longs, hence the read through unsigned long even
    // where that is 64 bits wide. On false, *pid is left untouched.
    const bool found = count == 1 && format == 32;
    if (found) {
        *pid = static_cast<pid_t>(*reinterpret_cast<unsigned long *>(data));
    }
    XFree(data);
    return found;
}

std::string WindowName(Display *display, Window window)
{
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char *data = nullptr;
    std::string name;
    // The length is in 32-bit units, so up to 4,096 bytes of the title are read. A window without
    // the property yields an empty string.
    if (XGetWindowProperty(display, window, NetWmName, 0, 1024, False, Utf8String, &type, &format,
            &count, &after, &data)
            == Success
        && data) {
        name.assign(reinterpret_cast<char *>(data), count);
        XFree(data);
    }
    return name;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s CAPTION PROGRAM [ARGUMENT...]\n", argv[0]);
        return 2;
    }
    const std::string caption = argv[1];
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "cannot open display\n");
        return 2;
    }
    NetWmName = XInternAtom(display, "_NET_WM_NAME", False);
    NetWmPid = XInternAtom(display, "_NET_WM_PID", False);
    Utf8String = XInternAtom(display, "UTF8_STRING", False);
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    // Makes the server take in the event selection before the program starts, so that even a very
    // quick first window is reported.
    XSync(display, False);

    // Taken before the fork, so process creation and exec count towards the figure.
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    // XNextEvent blocks without limit; if the caption never appears, or exec failed, SIGALRM ends
    // the probe after 60 seconds.
    alarm(60);

    Window watched = 0;
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapNotify && !watched) {
            pid_t pid = 0;
            // The window must belong to the forked process itself: one opened by a further child
            // has another ID and is passed over. The first match is kept.
            if (WindowPid(display, event.xmap.window, &pid) && pid == child) {
                watched = event.xmap.window;
                XSelectInput(display, watched, PropertyChangeMask);
                XSetInputFocus(display, watched, RevertToParent, CurrentTime);
                XSync(display, False);
                // Read only after property changes were selected: a caption set earlier is found
                // here, and one set later arrives as an event.
                if (WindowName(display, watched) == caption) {
                    break;
                }
            }
        } else if (event.type == PropertyNotify && event.xproperty.window == watched
            && event.xproperty.atom == NetWmName && WindowName(display, watched) == caption) {
            break;
        }
    }
    // Measured before the program is told to quit, so its shutdown is not included.
    const auto elapsed = std::chrono::steady_clock::now() - start;
    std::printf("%.1f\n", std::chrono::duration<double, std::milli>(elapsed).count());
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    XCloseDisplay(display);
    return 0;
}
