// Splits a virtual X server's one screen into two monitors side by side (the window
// system's monitor records, as a desktop with two monitors reports them), speaking the
// X protocol over the server's local socket. No helper program is needed.
#pragma once
#include <QByteArray>
#include <QLocalSocket>
#include <QString>
#include <QtEndian>

namespace twomonitors {

inline QByteArray pad4(QByteArray b)
{
    while (b.size() % 4)
        b.append('\0');
    return b;
}

inline void put16(QByteArray &b, quint16 v) { b.append(reinterpret_cast<const char *>(&v), 2); }
inline void put32(QByteArray &b, quint32 v) { b.append(reinterpret_cast<const char *>(&v), 4); }
inline quint16 get16(const QByteArray &b, int at) { return qFromLittleEndian<quint16>(b.constData() + at); }
inline quint32 get32(const QByteArray &b, int at) { return qFromLittleEndian<quint32>(b.constData() + at); }

class Connection
{
public:
    bool open(int display)
    {
        socket_.connectToServer(QStringLiteral("/tmp/.X11-unix/X%1").arg(display));
        if (!socket_.waitForConnected(5000))
            return false;
        QByteArray setup("l\0", 2);
        put16(setup, 11);
        put16(setup, 0);
        put16(setup, 0);
        put16(setup, 0);
        put16(setup, 0);
        socket_.write(setup);
        const QByteArray head = read(8);
        if (head.size() < 8 || head.at(0) != 1)
            return false;
        const QByteArray body = read(int(get16(head, 6)) * 4);
        const int vendorLength = get16(body, 16);
        const int formats = quint8(body.at(21));
        const int screenAt = 32 + ((vendorLength + 3) / 4) * 4 + formats * 8;
        root_ = get32(body, screenAt);
        return true;
    }

    // A request with a reply; the reply's first 32 bytes and what follows.
    QByteArray request(const QByteArray &r)
    {
        socket_.write(r);
        for (;;) {
            QByteArray reply = read(32);
            if (reply.size() < 32)
                return {};
            if (reply.at(0) == 0)   // an error
                return {};
            if (reply.at(0) != 1)   // an event: skipped
                continue;
            return reply + read(int(get32(reply, 4)) * 4);
        }
    }

    void send(const QByteArray &r)
    {
        socket_.write(r);
        socket_.waitForBytesWritten(5000);
    }

    quint32 root() const { return root_; }

    quint32 atom(const QByteArray &name)
    {
        const QByteArray reply = request(namedRequest(16, name));   // InternAtom
        return reply.size() >= 12 ? get32(reply, 8) : 0;
    }

    int extension(const QByteArray &name)
    {
        const QByteArray reply = request(namedRequest(98, name));   // QueryExtension
        return reply.size() >= 10 && reply.at(8) ? quint8(reply.at(9)) : -1;
    }

private:
    // A request whose only argument is a name: opcode, length, the name padded to 4.
    static QByteArray namedRequest(quint8 opcode, const QByteArray &name)
    {
        QByteArray r;
        r.append(char(opcode));
        r.append('\0');
        put16(r, quint16(2 + (name.size() + 3) / 4));
        put16(r, quint16(name.size()));
        put16(r, 0);
        r += pad4(name);
        return r;
    }

    QByteArray read(int n)
    {
        QByteArray out;
        while (out.size() < n) {
            if (socket_.bytesAvailable() == 0 && !socket_.waitForReadyRead(5000))
                break;
            out += socket_.read(n - out.size());
        }
        return out;
    }

    QLocalSocket socket_;
    quint32 root_ = 0;
};

// The monitors the server lists now, or -1.
inline int CountMonitors(Connection &x, int randr)
{
    QByteArray r;
    r.append(char(randr));
    r.append(char(42));   // GetMonitors
    put16(r, 3);
    put32(r, x.root());
    r.append(char(1));
    r.append(QByteArray(3, '\0'));
    const QByteArray reply = x.request(r);
    return reply.size() >= 16 ? int(get32(reply, 12)) : -1;
}

// The screen is split at `split`: a primary monitor left of it and a second one right.
inline bool SplitIntoTwoMonitors(int display, int split, int width, int height, int secondHeight)
{
    Connection x;
    if (!x.open(display))
        return false;
    const int randr = x.extension("RANDR");
    if (randr < 0)
        return false;
    {   // version 1.5, which has monitors
        QByteArray r;
        r.append(char(randr));
        r.append(char(0));
        put16(r, 3);
        put32(r, 1);
        put32(r, 5);
        if (x.request(r).isEmpty())
            return false;
    }
    // The screen's one output belongs to the first monitor, so it is not listed apart.
    quint32 output = 0;
    {
        QByteArray r;
        r.append(char(randr));
        r.append(char(8));   // GetScreenResources
        put16(r, 2);
        put32(r, x.root());
        const QByteArray reply = x.request(r);
        if (reply.size() < 32)
            return false;
        const int crtcs = get16(reply, 16);
        const int outputs = get16(reply, 18);
        if (outputs > 0 && reply.size() >= 32 + crtcs * 4 + 4)
            output = get32(reply, 32 + crtcs * 4);
    }
    const auto monitor = [&](const QByteArray &name, bool primary, int left, int w, int h, bool withOutput) {
        QByteArray r;
        r.append(char(randr));
        r.append(char(43));   // SetMonitor
        put16(r, quint16(8 + (withOutput ? 1 : 0)));
        put32(r, x.root());
        put32(r, x.atom(name));
        r.append(char(primary ? 1 : 0));
        r.append(char(0));
        put16(r, withOutput ? 1 : 0);
        put16(r, quint16(left));
        put16(r, 0);
        put16(r, quint16(w));
        put16(r, quint16(h));
        put32(r, quint32(w * 254 / 960));
        put32(r, quint32(h * 254 / 960));
        if (withOutput)
            put32(r, output);
        x.send(r);
    };
    monitor("LEFT", true, 0, split, height, output != 0);
    monitor("RIGHT", false, split, width - split, secondHeight, false);
    return CountMonitors(x, randr) == 2;
}

inline int CountMonitors(int display)
{
    Connection x;
    if (!x.open(display))
        return -1;
    const int randr = x.extension("RANDR");
    return randr < 0 ? -1 : CountMonitors(x, randr);
}

} // namespace twomonitors
