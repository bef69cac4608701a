// Interpreting the engine's output: cutting it into lines and following what each says.
#include "engine/Core.h"

#include "engine/EngineCommandLine.h"
#include "engine/EngineHost.h"
#include "windows/LogMemo.h"

#include <cmath>

namespace {

bool isBlankOrControl(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return u <= 0x20 || u == 0x7F;
}

QByteArray trimmed(const QByteArray &line)
{
    qsizetype begin = 0;
    qsizetype end = line.size();
    while (begin < end && isBlankOrControl(line.at(begin)))
        ++begin;
    while (end > begin && isBlankOrControl(line.at(end - 1)))
        --end;
    return line.mid(begin, end - begin);
}

// A whole decimal number, all of the text; false when it is not one.
bool parseWhole(const QByteArray &text, int &value)
{
    bool ok = false;
    value = text.toInt(&ok, 10);
    return ok;
}

// Seconds from the four characters after the colon of a status line.
int statusSeconds(const QByteArray &four)
{
    int value = 0;
    for (char c : four) {
        if (c == '-')
            return -1;
        if (c >= '0' && c <= '9')
            value = value * 10 + (c - '0');
    }
    return value;
}

const QByteArray kCacheFill("Cache fill");
const QByteArray kPercentAnswer("ANS_PERCENT_POSITION=");
const QByteArray kAudioId("ID_AUDIO_ID=");
const QByteArray kSubtitleId("ID_SUBTITLE_ID=");
const QByteArray kVideoOut("VO: [");
const QByteArray kArrow(" => ");
const QByteArray kNoVideo("Video: no video");
const QByteArray kStarting("Starting playback...");
const QByteArray kLength("ID_LENGTH=");

// Left in the pending text after a chunk that ended in a carriage return.
constexpr char kCarriageReturnMark = '\0';

} // namespace

void Core::SplitOutputLines(QByteArray &pendingText)
{
    // The engine ends a status line with a lone carriage return and starts the next
    // message with a line feed, in separate writes, so a carriage return + line feed is
    // often cut between two chunks. A line ended by a carriage return at the very end of
    // a chunk is handled at once, and a mark left in the pending text lets a line feed
    // at the start of the next chunk complete that same line end instead of ending an
    // empty line. The mark is a zero byte: the reader cuts every chunk at its first zero
    // byte, so pending text from the engine never holds one.
    qsizetype lineStart = 0;
    if (pendingText.startsWith(kCarriageReturnMark)) {
        if (pendingText.size() == 1)
            return;   // nothing new yet: the mark waits for the next chunk
        lineStart = pendingText.at(1) == '\n' ? 2 : 1;
    }
    const char *data = pendingText.constData();
    const qsizetype size = pendingText.size();
    qsizetype consumed = lineStart;
    bool endsInCarriageReturn = false;
    for (qsizetype i = lineStart; i < size; ++i) {
        const char c = data[i];
        if (c != '\r' && c != '\n')
            continue;
        QByteArray line(data + lineStart, i - lineStart);
        endsInCarriageReturn = c == '\r' && i + 1 == size;
        if (c == '\r' && i + 1 < size && data[i + 1] == '\n')
            ++i;
        lineStart = i + 1;
        consumed = lineStart;
        HandleEngineLine(std::move(line));
        // A handler may have replaced the buffer's storage; keep reading from it.
        data = pendingText.constData();
    }
    if (endsInCarriageReturn)
        pendingText = QByteArray(1, kCarriageReturnMark);
    else
        pendingText.remove(0, consumed);
}

void Core::HandleEngineLine(QByteArray line)
{
    // 1. Status line: the position in whole seconds; never logged.
    if (line.size() > 7) {
        qsizetype colon = -1;
        if (line.startsWith("A:") || line.startsWith("V:"))
            colon = 1;
        else if (line.startsWith("\nA:") || line.startsWith("\nV:"))
            colon = 2;
        if (colon >= 0) {
            const int seconds = statusSeconds(line.mid(colon + 1, 4));
            if (seconds != secondsPosition) {
                secondsPosition = seconds;
                if (host_)
                    host_->ShowEnginePosition();
            }
            return;
        }
    }

    // 2.
    line = trimmed(line);

    // 3. Buffering progress.
    if (line.size() >= 18 && line.at(10) == ':' && line.at(17) == '%' && line.startsWith(kCacheFill)) {
        const qsizetype colon = line.indexOf(':');
        const QString shown = QStringLiteral("buffering: ")
                            + QString::fromLatin1(line.mid(colon + 2, 4)) + QLatin1Char('%');
        if (host_)
            host_->SetStatusText(shown);
        if (log_ && log_->LastLine().startsWith(QLatin1String("Cache fill:")))
            log_->ReplaceLastLine(QString::fromUtf8(line));
        return;
    }

    // 4. The answer to "get_percent_pos".
    if (line.startsWith(kPercentAnswer)) {
        int percent = 0;
        if (parseWhole(line.mid(kPercentAnswer.size(), 4), percent) && percent >= 0 && percent <= 100) {
            percentPosition = percent;
            if (host_)
                host_->ShowEngineProgress();
        }
        return;
    }

    // 5. Repeated lines are counted, not logged.
    if (!line.isEmpty() && line == lastLogLine) {
        ++repeatCount;
        return;
    }
    if (repeatCount == 1)
        LogBytes(lastLogLine);
    else if (repeatCount > 1)
        Log(QStringLiteral("(last message repeated ") + QString::number(repeatCount) + QStringLiteral(" times)"));
    lastLogLine = line;
    repeatCount = 0;
    LogBytes(line);

    // 6. Track announcements: "ID_AUDIO_ID=1" also matches inside "ID_AUDIO_ID=12".
    if (host_ && (line.contains(kAudioId) || line.contains(kSubtitleId))) {
        for (int k = 1; k <= 5; ++k) {
            const QByteArray digit = QByteArray::number(k);
            if (line.contains(kAudioId + digit))
                host_->ShowTrackItem(true, k);
            if (line.contains(kSubtitleId + digit))
                host_->ShowTrackItem(false, k);
        }
    }

    // 7. Video size, no video, start of playback, length.
    if (line.startsWith(kVideoOut)) {
        const qsizetype arrow = line.indexOf(kArrow);
        if (arrow >= 0) {
            const qsizetype start = arrow + kArrow.size();
            const qsizetype blank = line.indexOf(' ', start);
            if (blank >= 0) {
                const QByteArray size = line.mid(start, blank - start);
                const qsizetype x = size.indexOf('x');
                int width = 0;
                int height = 0;
                if (x >= 0 && parseWhole(size.left(x), width) && parseWhole(size.mid(x + 1, 5), height)
                    && width >= 16 && width <= 4095 && height >= 16 && height <= 4095) {
                    videoWidth = width;
                    videoHeight = height;
                    if (host_)
                        host_->LayoutVideo();
                    SetState(esPlaying);
                    return;
                }
            }
        }
    }
    if (line == kNoVideo) {
        hasVideo = false;
        return;
    }
    if (line == kStarting) {
        if (host_)
            host_->LayoutVideo();
        if (!hasVideo)
            SetState(esPlaying);
        return;
    }
    if (line.startsWith(kLength)) {
        bool ok = false;
        const double seconds = line.mid(kLength.size(), 10).toDouble(&ok);
        if (ok && std::isfinite(seconds) && std::fabs(seconds) < 1e15)
            durationText = FormatSeconds(static_cast<qint64>(std::nearbyint(seconds)));
    }
}
