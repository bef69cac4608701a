#pragma once
// Real input through the X server (XTest), as a person's click and key press arrive: it
// goes through the window system's queue, so a program that holds its input back gets it
// late. Loaded at run time so the tests need no X11 development files.
#include <QPoint>

#include <dlfcn.h>

class RealInput
{
public:
    RealInput()
    {
        x11_ = dlopen("libX11.so.6", RTLD_NOW);
        xtst_ = dlopen("libXtst.so.6", RTLD_NOW);
        if (!x11_ || !xtst_)
            return;
        openDisplay_ = reinterpret_cast<void *(*)(const char *)>(dlsym(x11_, "XOpenDisplay"));
        closeDisplay_ = reinterpret_cast<int (*)(void *)>(dlsym(x11_, "XCloseDisplay"));
        sync_ = reinterpret_cast<int (*)(void *, int)>(dlsym(x11_, "XSync"));
        keysymToKeycode_ = reinterpret_cast<unsigned char (*)(void *, unsigned long)>(dlsym(x11_, "XKeysymToKeycode"));
        motion_ = reinterpret_cast<int (*)(void *, int, int, int, unsigned long)>(dlsym(xtst_, "XTestFakeMotionEvent"));
        button_ = reinterpret_cast<int (*)(void *, unsigned, int, unsigned long)>(dlsym(xtst_, "XTestFakeButtonEvent"));
        key_ = reinterpret_cast<int (*)(void *, unsigned, int, unsigned long)>(dlsym(xtst_, "XTestFakeKeyEvent"));
        if (openDisplay_ && closeDisplay_ && sync_ && keysymToKeycode_ && motion_ && button_ && key_)
            display_ = openDisplay_(nullptr);
    }
    ~RealInput()
    {
        if (display_)
            closeDisplay_(display_);
        if (xtst_)
            dlclose(xtst_);
        if (x11_)
            dlclose(x11_);
    }
    RealInput(const RealInput &) = delete;
    RealInput &operator=(const RealInput &) = delete;

    bool available() const { return display_ != nullptr; }

    // A left click at a global position, then a press of the key "a"; returns once the X
    // server has turned them into events.
    void clickAndType(const QPoint &globalPosition)
    {
        motion_(display_, -1, globalPosition.x(), globalPosition.y(), 0);
        button_(display_, 1, 1, 0);
        button_(display_, 1, 0, 0);
        const unsigned char keycode = keysymToKeycode_(display_, 0x61 /* XK_a */);
        key_(display_, keycode, 1, 0);
        key_(display_, keycode, 0, 0);
        sync_(display_, 0);
    }

    // A left click at a global position; returns once the X server has taken it.
    void click(const QPoint &globalPosition)
    {
        motion_(display_, -1, globalPosition.x(), globalPosition.y(), 0);
        button_(display_, 1, 1, 0);
        button_(display_, 1, 0, 0);
        sync_(display_, 0);
    }

    // The pointer to a global position, then a press and release of the key with that
    // X key symbol (0xff54 Down); it reaches whichever window has the keyboard then.
    void moveAndPressKey(const QPoint &globalPosition, unsigned long keysym)
    {
        motion_(display_, -1, globalPosition.x(), globalPosition.y(), 0);
        const unsigned char keycode = keysymToKeycode_(display_, keysym);
        key_(display_, keycode, 1, 0);
        key_(display_, keycode, 0, 0);
        sync_(display_, 0);
    }

private:
    void *x11_ = nullptr;
    void *xtst_ = nullptr;
    void *display_ = nullptr;
    void *(*openDisplay_)(const char *) = nullptr;
    int (*closeDisplay_)(void *) = nullptr;
    int (*sync_)(void *, int) = nullptr;
    unsigned char (*keysymToKeycode_)(void *, unsigned long) = nullptr;
    int (*motion_)(void *, int, int, int, unsigned long) = nullptr;
    int (*button_)(void *, unsigned, int, unsigned long) = nullptr;
    int (*key_)(void *, unsigned, int, unsigned long) = nullptr;
};
