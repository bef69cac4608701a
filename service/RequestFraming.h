#pragma once
#include <QByteArray>
#include <QByteArrayView>

// Follows the requests on one connection as their bytes arrive, before the HTTP server
// reads them: where a head starts and ends, what body it announces and where that body
// ends. The head is kept whole until it ends (up to kMaxHeadBytes), so a header split over
// several reads is judged as one. A head that announces a body over kMaxBodyBytes, or one
// of unknown length, is refused: the HTTP server would keep the whole body in memory. So is
// a head whose first line is not a request line (the HTTP server would drop it unanswered).
class RequestFraming
{
public:
    static constexpr qint64 kMaxBodyBytes = 1024 * 1024;
    // A shared playlist is uploaded in the query of a GET (up to 256 KB, about three times
    // that once percent-encoded), so a head may be large, but not without bound.
    static constexpr qsizetype kMaxHeadBytes = 2 * 1024 * 1024;

    enum class Phase {
        Between,  // no byte of a request yet: a new connection, or one kept alive
        Head,     // part of a head has come
        Body,     // the head is whole; its body is still coming
    };

    struct Refusal
    {
        int status = 0;  // 0: nothing refused
        QByteArray reason;
    };

    struct Progress
    {
        int started = 0;    // requests whose first byte came in these bytes
        int completed = 0;  // requests whose last byte came in these bytes
        Refusal refusal;    // set: stop reading, answer and close
    };

    // The bytes that came since the last call.
    Progress feed(QByteArrayView bytes);

    Phase phase() const { return phase_; }
    // The last whole head asked for the connection to be closed after its answer
    // ("Connection: close", or HTTP/1.0 without "keep-alive").
    bool wantsClose() const { return wantsClose_; }
    // The first line of the request under way, as far as it has come (for log lines).
    QByteArray requestLine() const;

private:
    Refusal judge(QByteArrayView head);

    Phase phase_ = Phase::Between;
    QByteArray head_;
    qint64 bodyLeft_ = 0;
    bool wantsClose_ = false;
};
