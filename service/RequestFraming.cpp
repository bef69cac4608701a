/*
 * Splits the bytes of one connection into requests as they arrive. feed() gathers a head in head_
 * until headEnd() finds its empty line. judge() then checks the head and sets bodyLeft_ and
 * wantsClose_, and feed() counts the body down without keeping it. phase_ goes from Between to
 * Head, to Body when a body is announced, and back to Between, so a kept-alive connection frames
 * one request after another. A refusal returns from feed() at once.
 */
#include "RequestFraming.h"

#include <QList>

namespace {

// Where the head ends (just past its empty line) from position `from` on, or -1. Bare
// line feeds end lines as well, as the HTTP server takes them.
qsizetype headEnd(const QByteArray &bytes, qsizetype from)
{
    const qsizetype size = bytes.size();
    // Each line feed is tried as the first of the pair. In "GET / HTTP/1.1\r\n\r\n" the feed at 15
    // has "\r\n" at 16 and 17 after it, so 18 is returned.
    for (qsizetype i = bytes.indexOf('\n', from); i >= 0; i = bytes.indexOf('\n', i + 1)) {
        if (i + 1 < size && bytes.at(i + 1) == '\n')
            return i + 2;
        if (i + 2 < size && bytes.at(i + 1) == '\r' && bytes.at(i + 2) == '\n')
            return i + 3;
    }
    return -1;
}

bool isDigits(QByteArrayView text)
{
    if (text.isEmpty())
        return false;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// "METHOD target HTTP/1.x"
bool isRequestLine(QByteArrayView line)
{
    const qsizetype first = line.indexOf(' ');
    const qsizetype last = line.lastIndexOf(' ');
    // first <= 0 refuses a line with no space, or one that starts with a space. last <= first + 1
    // refuses a single space, or an empty target between two adjacent ones.
    if (first <= 0 || last <= first + 1)
        return false;
    for (const char c : line.first(first)) {
        if (!((c >= 'A' && c <= 'Z') || c == '-' || c == '_'))
            return false;
    }
    if (line.sliced(first + 1, last - first - 1).contains(' '))
        return false;
    const QByteArrayView version = line.sliced(last + 1);
    return version == "HTTP/1.1" || version == "HTTP/1.0";
}

bool hasToken(QByteArrayView value, QByteArrayView token)
{
    // Items between commas are compared trimmed and case-blind, so "Keep-Alive, Upgrade" holds
    // "keep-alive".
    for (QByteArrayView item : value.toByteArray().split(',')) {
        if (item.trimmed().compare(token, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

RequestFraming::Progress RequestFraming::feed(QByteArrayView bytes)
{
    Progress progress;
    qsizetype at = 0;
    while (at < bytes.size()) {
        if (phase_ == Phase::Body) {
            // Body bytes are only counted, never stored.
            const qint64 taken = qMin<qint64>(bodyLeft_, bytes.size() - at);
            bodyLeft_ -= taken;
            at += taken;
            if (bodyLeft_ == 0) {
                phase_ = Phase::Between;
                ++progress.completed;
            }
            continue;
        }
        if (phase_ == Phase::Between) {
            // Empty lines before a request line are allowed and start nothing.
            if (bytes.at(at) == '\r' || bytes.at(at) == '\n') {
                ++at;
                continue;
            }
            phase_ = Phase::Head;
            head_.clear();
            ++progress.started;
        }
        const qsizetype had = head_.size();
        const QByteArrayView rest = bytes.sliced(at);
        // head_ never grows past kMaxHeadBytes + 3 bytes, however much arrives. Only a head still
        // open at that size is refused below.
        head_.append(rest.first(qMin(rest.size(), kMaxHeadBytes + 3 - had)));
        // A read may end inside the end sequence. After "\r\n\r", the next read's "\n" completes
        // it, and the first feed of the pair then lies at had - 2.
        const qsizetype end = headEnd(head_, qMax<qsizetype>(0, had - 2));
        if (end < 0) {
            if (head_.size() > kMaxHeadBytes) {
                progress.refusal = {431, "request head too large\n"};
                return progress;
            }
            at = bytes.size();
            continue;
        }
        // end - had of this read's bytes were head. The rest, body or a next request, is handled
        // in the loop's next turn, after the truncate drops it from head_.
        at += end - had;
        head_.truncate(end);
        progress.refusal = judge(head_);
        if (progress.refusal.status != 0)
            return progress;
        // A judged head ends in a line feed, so indexOf finds one. A carriage return before it is
        // left for requestLine() to trim.
        head_.truncate(qMax<qsizetype>(0, head_.indexOf('\n')));  // the request line is kept for logs
        if (bodyLeft_ > 0) {
            phase_ = Phase::Body;
        } else {
            phase_ = Phase::Between;
            ++progress.completed;
        }
    }
    return progress;
}

QByteArray RequestFraming::requestLine() const
{
    const qsizetype end = head_.indexOf('\n');
    return (end < 0 ? head_ : head_.left(end)).trimmed();
}

RequestFraming::Refusal RequestFraming::judge(QByteArrayView head)
{
    bodyLeft_ = 0;
    bool lengthSeen = false;
    const qsizetype lineEnd = head.indexOf('\n');
    // lineEnd is never -1 here, as feed() passes only a head that ends in a line feed.
    const QByteArrayView requestLine = head.first(lineEnd).trimmed();
    if (!isRequestLine(requestLine))
        return {400, "not an HTTP request line\n"};
    const bool oldVersion = requestLine.endsWith("HTTP/1.0");
    wantsClose_ = oldVersion;
    // start > 0 ends the loop once indexOf gave -1. The empty lines at the end fall to the colon
    // test and are skipped.
    for (qsizetype start = head.indexOf('\n') + 1; start > 0 && start < head.size();) {
        qsizetype end = head.sliced(start).indexOf('\n');
        end = end < 0 ? head.size() : start + end;
        const QByteArrayView line = head.sliced(start, end - start);
        start = end + 1;
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArrayView name = line.first(colon).trimmed();
        const QByteArrayView value = line.sliced(colon + 1).trimmed();
        if (name.compare("content-length", Qt::CaseInsensitive) == 0) {
            if (!isDigits(value))
                return {400, "a bad Content-Length\n"};
            // More than 12 digits counts as too large without converting, which keeps toLongLong
            // from overflowing. "1048577" is kMaxBodyBytes + 1 and gets 413.
            const qint64 length = value.size() > 12 ? kMaxBodyBytes + 1 : value.toLongLong();
            if (length > kMaxBodyBytes)
                return {413, "request body too large\n"};
            // Two lengths that differ would let the reader and the server part the bytes
            // differently.
            if (lengthSeen && length != bodyLeft_)
                return {400, "two different Content-Lengths\n"};
            lengthSeen = true;
            bodyLeft_ = length;
        } else if (name.compare("transfer-encoding", Qt::CaseInsensitive) == 0
                   && value.toByteArray().toLower().contains("chunked")) {
            return {411, "a request body needs a Content-Length\n"};
        } else if (name.compare("connection", Qt::CaseInsensitive) == 0) {
            // close wins over keep-alive. keep-alive matters only for HTTP/1.0, as HTTP/1.1 starts
            // with wantsClose_ false.
            if (hasToken(value, "close"))
                wantsClose_ = true;
            else if (oldVersion && hasToken(value, "keep-alive"))
                wantsClose_ = false;
        }
    }
    return {};
}
