// A private X server for the window's tests (Xvfb), and what a test does with a
// window there: find it by its title, read its size and title, press keys and hold
// the mouse's button (with xdotool, as a user's hand would), and close it as a window manager does.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

// Polls until `done` says yes or `limit` has passed; says which. A guard against a
// hang, not a measure of speed.
bool eventually(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(60));

// For a child process: it is ended when the test that started it ends, however that
// ends, so that no server or window outlives its test.
void end_with_parent();

class XSession {
public:
    // Why the window's tests cannot run here (no Xvfb, no xdotool), or empty.
    static std::string missing();

    // Starts Xvfb with a screen of this size on a display of its own.
    XSession(int width, int height);
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    // ":N", for DISPLAY.
    const std::string& display() const { return display_; }

    // The first mapped top-level window whose title begins with `title`.
    std::optional<unsigned long> find_window(const std::string& title) const;
    std::string title(unsigned long window) const;
    // Width and height.
    std::pair<int, int> size(unsigned long window) const;
    // Where the window's top left corner is on the screen.
    std::pair<int, int> position(unsigned long window) const;
    // The window's pixels, a row at a time: the sum of each row's red, green and blue.
    std::vector<int> row_light(unsigned long window) const;
    // Presses keys the way xdotool names them ("alt+Return", "F12", "c"), with the
    // keyboard's focus on the window.
    bool press(unsigned long window, const std::string& keys) const;
    // Moves the pointer to (x, y) in the window, as a hand on a mouse would.
    bool move_pointer(unsigned long window, int x, int y) const;
    // Moves the pointer to (x, y) in the window and holds the left button there for
    // `seconds`, as a hand's click does.
    bool hold_button(unsigned long window, int x, int y, double seconds) const;
    // Whether the pointer shows nothing where it is (every pixel of its image clear).
    bool pointer_invisible() const;
    // A window's property as xprop prints it ("WM_CLASS(STRING) = ..."), or empty.
    std::string xprop(unsigned long window, const std::string& property) const;
    // Asks the window to close, as a window manager's close button does.
    void close(unsigned long window) const;

private:
    int pid_ = -1;
    std::string display_;
    void* connection_ = nullptr;  // the test's own connection, an X Display*
};

}  // namespace testing_support
