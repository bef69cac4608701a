#pragma once
// A key press that reaches a window the way the user's does: through the X server, as an
// event the window system hands the program. A wait that holds user input back leaves
// such a press queued until it ends (a posted or sent event would slip past it), so the
// time a press takes to arrive is the time the program held its input.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QWidget>
#include <QWindow>

#include <functional>

#include <xcb/xcb.h>

#include <cstring>

class WindowInput : public QObject
{
public:
    WindowInput()
    {
        connection_ = xcb_connect(nullptr, nullptr);
        qApp->installEventFilter(this);
    }
    ~WindowInput() override
    {
        qApp->removeEventFilter(this);
        if (connection_)
            xcb_disconnect(connection_);
    }
    WindowInput(const WindowInput &) = delete;
    WindowInput &operator=(const WindowInput &) = delete;

    bool ready() const { return connection_ && !xcb_connection_has_error(connection_); }

    // Sends a key press ("a") to window's X window, from a connection of its own; when
    // it arrives, onArrival runs (at that moment, while whatever held it may still run).
    void press(QWidget *window, std::function<void()> onArrival = {})
    {
        onArrival_ = std::move(onArrival);
        arrived_ = false;
        xcb_key_press_event_t event;
        std::memset(&event, 0, sizeof event);
        event.response_type = XCB_KEY_PRESS;
        event.detail = 38; // "a" in the server's default key map
        event.time = XCB_CURRENT_TIME;
        event.root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        event.event = xcb_window_t(window->window()->winId());
        event.same_screen = 1;
        xcb_send_event(connection_, 0, event.event, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
        xcb_flush(connection_);
        sent_.start();
    }
    bool arrived() const { return arrived_; }
    // Milliseconds between the press and its arrival.
    qint64 heldMs() const { return heldMs_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && qobject_cast<QWindow *>(watched) && sent_.isValid() && !arrived_) {
            arrived_ = true;
            heldMs_ = sent_.elapsed();
            if (onArrival_)
                onArrival_();
        }
        return false;
    }

private:
    xcb_connection_t *connection_ = nullptr;
    std::function<void()> onArrival_;
    QElapsedTimer sent_;
    bool arrived_ = false;
    qint64 heldMs_ = -1;
};
