// What a device reaches of the machine it belongs to (the host, the VGA, the direct
// access), as a link that stays with the device: a copy of the device starts unlinked,
// and an assignment of another's state keeps the link it had. A snapshot's copy of a
// device thus reaches nothing, and a machine that restores a snapshot goes on with its
// own host and its own devices.
#pragma once

namespace platform {

template <typename T>
class Link {
public:
    Link() = default;
    explicit Link(T* to) : to_(to) {}
    Link(const Link&) {}
    Link& operator=(const Link&) { return *this; }

    void connect(T* to) { to_ = to; }
    T* get() const { return to_; }
    T* operator->() const { return to_; }

private:
    T* to_ = nullptr;
};

}  // namespace platform
