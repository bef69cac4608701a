// Interpreting the engine's output: cutting it into lines and following what each says.
#include "engine/Core.h"

#include "engine/EngineCommandLine.h"
#include "engine/EngineHost.h"
#include "engine/EngineThreads.h"
#include "platform/LogMemo.h"

#include <algorithm>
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

// Whole seconds from what follows the colon of a status line: the blanks that align the
// number are skipped, a minus sign stands for "before the start", and every digit counts
// up to the decimal point (long films pass 9,999 s).
int statusSeconds(const QByteArray &afterColon)
{
    constexpr int kMostDigits = 9;   // keeps the value inside an int
    int value = 0;
    int digits = 0;
    for (char c : afterColon) {
        if (c == '-')
            return -1;
        if (c >= '0' && c <= '9') {
            if (digits < kMostDigits)
                value = value * 10 + (c - '0');
            ++digits;
            continue;
        }
        if (c == ' ' && digits == 0)
            continue;
        break;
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
const QByteArray kAudioAnswer("ANS_switch_audio=");
const QByteArray kAudioTrack("ID_AUDIO_TRACK=");
// "Video attribute 'saturation' is not supported by selected vo & vd."
const QByteArray kAttribute("Video attribute '");
const QByteArray kNotSupported("' is not supported");
// The engine's words when no video output takes the picture; it then plays the sound.
const QByteArray kNoVideoOutput[] = {"Error opening/initializing the selected video_out (-vo) device",
                                     "FATAL: Cannot initialize video driver",
                                     "FATAL: Could not initialize video filters (-vf) or video output (-vo)"};

// The whole number that starts the text; -1 when it does not start with a digit.
int leadingNumber(const QByteArray &text)
{
    int value = -1;
    for (qsizetype i = 0; i < text.size() && i < 6; ++i) {
        const char c = text.at(i);
        if (c < '0' || c > '9')
            break;
        value = (value < 0 ? 0 : value * 10) + (c - '0');
    }
    return value;
}

// Left in the pending text after a chunk that ended in a carriage return.
constexpr char kCarriageReturnMark = '\0';

} // namespace

void Core::SplitOutputLines(QByteArray &pendingText)
{
    SplitOutputLines(pendingText, pendingText.size());
}

void Core::SplitOutputLines(QByteArray &pendingText, qsizetype newBytes)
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
    // A line without an end grows by a chunk at a time: only the new bytes can end it.
    const qsizetype scanFrom = std::max(lineStart, pendingText.size() - std::max<qsizetype>(newBytes, 0));
    const char *data = pendingText.constData();
    const qsizetype size = pendingText.size();
    qsizetype consumed = lineStart;
    bool endsInCarriageReturn = false;
    for (qsizetype i = scanFrom; i < size; ++i) {
        const char c = data[i];
        if (c != '\r' && c != '\n')
            continue;
        const qsizetype length = i - lineStart;
        if (length > kLongestLine)
            NoteCutLine();
        QByteArray line(data + lineStart, std::min(length, kLongestLine));
        endsInCarriageReturn = c == '\r' && i + 1 == size;
        if (c == '\r' && i + 1 < size && data[i + 1] == '\n')
            ++i;
        lineStart = i + 1;
        consumed = lineStart;
        lineCutNoted_ = false;
        HandleEngineLine(std::move(line));
        // A handler may have replaced the buffer's storage; keep reading from it.
        data = pendingText.constData();
    }
    if (endsInCarriageReturn) {
        pendingText = QByteArray(1, kCarriageReturnMark);
        return;
    }
    pendingText.remove(0, consumed);
    // An endless line keeps its start and nothing more, so neither memory nor the time
    // spent on it grows with what the engine writes.
    if (pendingText.size() > kLongestLine) {
        NoteCutLine();
        pendingText.truncate(kLongestLine);
    }
}

void Core::NoteCutLine()
{
    if (lineCutNoted_)
        return;
    lineCutNoted_ = true;
    // Said before the line itself, and after the repeats that came before it.
    FlushRepeatCount();
    Log(QStringLiteral("(the next engine line is longer than ") + QString::number(kLongestLine)
        + QStringLiteral(" bytes: only its start is kept)"));
}

void Core::SplitRunOutput(QByteArray &pendingText, qsizetype newBytes, const std::shared_ptr<EngineRun> &run)
{
    if (run != latestRun_) {
        // A newer run exists: this output is no part of what the window shows now.
        pendingText.clear();
        return;
    }
    lineRun_ = run;
    SplitOutputLines(pendingText, newBytes);
    lineRun_.reset();
}

void Core::HandleEngineLine(QByteArray line)
{
    // Lines of a run that has already ended are only logged: its end has been shown,
    // and nothing it says may move the window again.
    const bool ended = lineRun_ && lineRun_ != engineProcess;
    HandleLine(std::move(line), ended ? LineUse::LogOnly : LineUse::Follow);
}

void Core::HandleLine(QByteArray line, LineUse use)
{
    const bool follow = use == LineUse::Follow;
    // 1. Status line: the position in whole seconds; never logged.
    if (line.size() > 7) {
        qsizetype colon = -1;
        if (line.startsWith("A:") || line.startsWith("V:"))
            colon = 1;
        else if (line.startsWith("\nA:") || line.startsWith("\nV:"))
            colon = 2;
        if (colon >= 0) {
            if (!follow)
                return;
            const int seconds = statusSeconds(line.mid(colon + 1));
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

    // What the line tells about a failure to open the media (before playback began).
    if (lineRun_ && !playbackReported_ && lineRun_->failure == EngineFailure::None)
        lineRun_->failure = FailureShownBy(line);

    // 3. Buffering progress.
    if (line.size() >= 18 && line.at(10) == ':' && line.at(17) == '%' && line.startsWith(kCacheFill)) {
        if (!follow)
            return;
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
        if (!follow)
            return;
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
    FlushRepeatCount();
    lastLogLine = line;
    LogBytes(line);
    if (!follow)
        return;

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
    FollowTrackLine(line);
    FollowPictureLine(line);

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
                    AskCurrentAudioTrackOnce();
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
        if (!hasVideo) {
            SetState(esPlaying);
            AskCurrentAudioTrackOnce();
        }
        return;
    }
    if (line.startsWith(kLength)) {
        bool ok = false;
        const double seconds = line.mid(kLength.size(), 10).toDouble(&ok);
        if (ok && std::isfinite(seconds) && std::fabs(seconds) < 1e15)
            durationText = FormatSeconds(static_cast<qint64>(std::nearbyint(seconds)));
    }
}

void Core::FollowTrackLine(const QByteArray &line)
{
    // The first audio track gets its item too once there is a choice: the engine
    // numbers the tracks of some files from 0.
    const qsizetype announced = line.indexOf(kAudioId);
    if (announced >= 0) {
        const int id = leadingNumber(line.mid(announced + kAudioId.size()));
        if (id >= 0 && !announcedAudioIds_.contains(id)) {
            announcedAudioIds_.append(id);
            if (host_ && announcedAudioIds_.contains(0) && announcedAudioIds_.size() == 2)
                host_->ShowTrackItem(true, 0);
        }
    }
    const qsizetype subtitle = line.indexOf(kSubtitleId);
    if (subtitle >= 0) {
        const int id = leadingNumber(line.mid(subtitle + kSubtitleId.size()));
        if (id >= 0 && !announcedSubtitleIds_.contains(id))
            announcedSubtitleIds_.append(id);
    }
    // Which track plays: the answer to the question at the start of playback, and the
    // engine's report after each switch (which the next restart keeps).
    int current = -1;
    const bool switched = line.startsWith(kAudioTrack);
    if (switched)
        current = leadingNumber(line.mid(kAudioTrack.size()));
    else if (line.startsWith(kAudioAnswer))
        current = leadingNumber(line.mid(kAudioAnswer.size()));
    if (current < 0)
        return;
    currentAudioTrack = current;
    if (switched)
        audioTrackId = current;
    if (host_)
        host_->ShowCurrentAudioTrack(current);
}

void Core::FollowPictureLine(const QByteArray &line)
{
    for (const QByteArray &words : kNoVideoOutput) {
        if (line.startsWith(words) && !pictureFailed_) {
            pictureFailed_ = true;
            emit pictureCannotBeShown();
            return;
        }
    }
    if (!line.startsWith(kAttribute))
        return;
    const qsizetype end = line.indexOf(kNotSupported, kAttribute.size());
    if (end < 0)
        return;
    const QString property = QString::fromLatin1(line.mid(kAttribute.size(), end - kAttribute.size()));
    if (property.isEmpty() || unsupportedPicture_.contains(property))
        return;
    unsupportedPicture_.append(property);
    if (playbackReported_)
        emit pictureUnsupported(unsupportedPicture_);
}

void Core::FlushRepeatCount()
{
    if (repeatCount == 1)
        LogBytes(lastLogLine);
    else if (repeatCount > 1)
        Log(QStringLiteral("(last message repeated ") + QString::number(repeatCount) + QStringLiteral(" times)"));
    repeatCount = 0;
}

void Core::AskCurrentAudioTrackOnce()
{
    if (playbackReported_)
        return;
    playbackReported_ = true;
    // What the output of this video cannot apply replaces what an earlier run found.
    if (hasVideo)
        emit pictureUnsupported(unsupportedPicture_);
    if (!announcedAudioIds_.isEmpty())
        SendEngineCommand(QStringLiteral("get_property switch_audio"));
}
