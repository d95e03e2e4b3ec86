/*
 * Runs a private Xvfb server as a child process and holds an Xlib connection to it, through which
 * windows are found by title and their size, position, pixels and the pointer's image are read.
 * Keys, pointer moves, clicks and property reads go through xdotool and xprop, each run as a shell
 * command with DISPLAY set to the session's display. The constructor must have learnt the display
 * and opened the connection before any other member is used. The destructor closes the connection,
 * then ends and reaps the server.
 */
#include "tests/support/x_session.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <vector>

namespace testing_support {

namespace {

// The connection is held as void*; this casts it back to the Display* it is.
Display* as_display(void* connection) {
    return static_cast<Display*>(connection);
}

// The program's windows come and go while the session looks at them: a window listed by
// the server can be gone by the time its attributes are asked for. Such an error is no
// fault of the test (the caller sees the failed request); Xlib's own handler would end
// the test's process. Other errors are told.
int forgive_vanished_windows(Display* display, XErrorEvent* error) {
    // Returning 0 from an Xlib error handler lets the process carry on.
    if (error->error_code == BadWindow || error->error_code == BadDrawable) return 0;
    std::array<char, 256> text{};
    XGetErrorText(display, error->error_code, text.data(), static_cast<int>(text.size()));
    std::fprintf(stderr, "X error: %s (request %d)\n", text.data(), static_cast<int>(error->request_code));
    return 0;
}

}  // namespace

void end_with_parent() {
    // The setting is cleared in a forked child but kept across exec, so calling it in the child
    // before execlp makes it cover the server. It fires when the parent thread exits.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
}

bool eventually(const std::function<bool()>& done, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        // done() is checked before the deadline, so a condition met just as time runs out still
        // counts; polls are 50 ms apart.
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

std::string XSession::missing() {
    // command -v fails when the program is not on PATH, and std::system then returns a nonzero
    // status.
    if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) return "Xvfb is not installed (Debian package xvfb)";
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) return "xdotool is not installed";
    return "";
}

XSession::XSession(int width, int height) {
    int ready[2];
    if (pipe(ready) != 0) throw std::runtime_error("no pipe for Xvfb");
    pid_ = fork();
    // In the child: keep only the pipe's write end, silence the server's output and become Xvfb.
    // -displayfd makes Xvfb choose a free display and write its number to that descriptor.
    if (pid_ == 0) {
        end_with_parent();
        ::close(ready[0]);
        const std::string fd = std::to_string(ready[1]);
        const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        // Reached only if execlp fails; _exit skips the exit handlers and stream flushes copied by
        // fork.
        _exit(127);
    }
    ::close(ready[1]);
    // Xvfb writes its display number once it takes connections.
    std::string number;
    // Once the parent has closed its write end, a server that dies before writing gives EOF here,
    // leaving the number empty.
    char c = 0;
    while (read(ready[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(ready[0]);
    if (number.empty()) throw std::runtime_error("Xvfb did not start");
    // Display number 3 gives ":3".
    display_ = ":" + number;
    connection_ = XOpenDisplay(display_.c_str());
    // Installed for the whole process, in place of Xlib's default handler, which exits on any
    // error.
    XSetErrorHandler(forgive_vanished_windows);
    if (connection_ == nullptr) throw std::runtime_error("cannot reach Xvfb at " + display_);
}

XSession::~XSession() {
    if (connection_) XCloseDisplay(as_display(connection_));
    // waitpid after SIGTERM reaps the server so no zombie stays.
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

std::string XSession::title(unsigned long window) const {
    // WM_NAME's bytes, of whatever type: a window may name itself in UTF-8 (SDL's
    // message boxes do), which XFetchName does not read.
    XTextProperty name{};
    std::string title;
    // With no WM_NAME the call fails or leaves value null, and the title stays empty.
    if (XGetWMName(as_display(connection_), window, &name) && name.value != nullptr) {
        // Only 8-bit data is taken, nitems bytes as they are; other formats give an empty title.
        if (name.format == 8) title.assign(reinterpret_cast<const char*>(name.value), name.nitems);
        XFree(name.value);
    }
    return title;
}

std::optional<unsigned long> XSession::find_window(const std::string& wanted) const {
    Display* display = as_display(connection_);
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // The root's children come in stacking order, bottom first, so the first match is the lowest
    // matching window.
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return std::nullopt;
    std::optional<unsigned long> found;
    for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes{};
        // A window gone since the query fails here, its error ignored by the handler, and is
        // skipped like any window that is not viewable.
        if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable) continue;
        // rfind at position 0 tests for a prefix: title "Demo window" matches "Demo".
        if (title(children[i]).rfind(wanted, 0) == 0) found = children[i];
    }
    // XQueryTree can give a null list when there are no children.
    if (children) XFree(children);
    return found;
}

std::pair<int, int> XSession::size(unsigned long window) const {
    XWindowAttributes attributes{};
    // A failed call leaves the zeroed attributes, so a vanished window reads as 0 by 0.
    XGetWindowAttributes(as_display(connection_), window, &attributes);
    return {attributes.width, attributes.height};
}

std::pair<int, int> XSession::position(unsigned long window) const {
    Display* display = as_display(connection_);
    int x = 0;
    int y = 0;
    Window child = 0;
    // The window's origin translated into root coordinates, through any parents' offsets.
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    return {x, y};
}

std::vector<int> XSession::row_light(unsigned long window) const {
    const auto [width, height] = size(window);
    std::vector<int> light;
    // For a zero-size or vanished window XGetImage fails and the result is empty.
    XImage* image = XGetImage(as_display(connection_), window, 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image == nullptr) return light;
    for (int y = 0; y < height; ++y) {
        int sum = 0;
        for (int x = 0; x < width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            // Reads the pixel as 8 bits each of red, green and blue from bit 16 down, the layout
            // of the 24-bit screen Xvfb was given. A white row 640 pixels wide sums to 640 * 765 =
            // 489600.
            sum += static_cast<int>((pixel >> 16 & 0xFF) + (pixel >> 8 & 0xFF) + (pixel & 0xFF));
        }
        light.push_back(sum);
    }
    XDestroyImage(image);
    return light;
}

bool XSession::press(unsigned long window, const std::string& keys) const {
    // The keyboard's focus on the window first, as a click on it would give.
    const std::string command = "DISPLAY=" + display_ + " xdotool windowfocus --sync " + std::to_string(window) +
                                " key " + keys + " >/dev/null 2>&1";
    // A failure of the shell or any nonzero exit from xdotool gives false.
    return std::system(command.c_str()) == 0;
}

// --window makes x and y relative to the window's top left corner.
bool XSession::move_pointer(unsigned long window, int x, int y) const {
    const std::string command = "DISPLAY=" + display_ + " xdotool mousemove --window " + std::to_string(window) + " " +
                                std::to_string(x) + " " + std::to_string(y) + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

bool XSession::hold_button(unsigned long window, int x, int y, double seconds) const {
    // One xdotool command chains move, press, sleep and release; std::to_string writes the seconds
    // with six decimals, as 0.250000.
    const std::string command = "DISPLAY=" + display_ + " xdotool mousemove --window " + std::to_string(window) + " " +
                                std::to_string(x) + " " + std::to_string(y) + " mousedown 1 sleep " +
                                std::to_string(seconds) + " mouseup 1 >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

bool XSession::pointer_invisible() const {
    XFixesCursorImage* image = XFixesGetCursorImage(as_display(connection_));
    // No cursor image counts as visible.
    if (image == nullptr) return false;
    bool clear = true;
    for (std::size_t i = 0; i < static_cast<std::size_t>(image->width) * image->height; ++i) {
        // Any pixel with nonzero alpha, the top byte of the ARGB value, makes the pointer visible;
        // a 0-by-0 image counts as clear.
        if ((image->pixels[i] >> 24) != 0) clear = false;
    }
    XFree(image);
    return clear;
}

std::string XSession::xprop(unsigned long window, const std::string& property) const {
    // 2>&1 folds xprop's errors into the text, so a bad window or property yields xprop's message
    // rather than nothing.
    std::string command = "DISPLAY=" + display_ + " xprop -id " + std::to_string(window) + " " + property + " 2>&1";
    std::string said;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        std::array<char, 4096> buffer{};
        // Reads until fread returns 0, at end of output or on error.
        for (std::size_t n; (n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) said.append(buffer.data(), n);
        pclose(pipe);
    }
    return said;
}

void XSession::close(unsigned long window) const {
    Display* display = as_display(connection_);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    // The ICCCM close request: a WM_PROTOCOLS client message carrying WM_DELETE_WINDOW, which the
    // client may act on or ignore.
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the event goes to the client that created the window. XFlush sends
    // it at once because nothing here waits on a reply.
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

}  // namespace testing_support
