// The engine's output as the reader hands it over: the same bytes give the same lines,
// the same log and the same reports to the window however the pipe cut them into
// chunks; the pending line and every handled line stay within the longest line kept,
// and a log with limits holds the newest lines of the full log, says how many older
// ones it dropped, and stays within its limits.
//
// Input: byte 0 picks how the second chunking cuts; byte 1 the log limits; bytes 2 and 3
// an optional line of about the longest length kept (byte 2 from 0xF0 up: from 8 bytes
// below that length to 7 above it), and where it goes; the rest is the engine's output.
#include "FuzzCheck.h"
#include "engine/Core.h"
#include "engine/EngineHost.h"
#include "platform/LogMemo.h"

#include <QCoreApplication>

#include <cstdint>
#include <memory>

#include "common/RecordingEngineHost.h"

namespace {

// What one reading of the output leaves behind.
struct Outcome {
    QStringList calls;
    QStringList log;
    qint64 dropped = 0;
    QByteArray pending;
    QString state;
};

// Cuts the text into the chunks of one reading.
using Chunker = std::function<qsizetype(qsizetype offset)>;

struct Limits {
    int lines = LogMemo::kMostLines;
    qsizetype characters = LogMemo::kMostCharacters;
    bool bounded = false;
};

QString stateOf(const Core &core)
{
    return QStringLiteral("%1|%2|%3|%4x%5|%6|%7|%8|%9|")
               .arg(int(core.engineState))
               .arg(core.secondsPosition)
               .arg(core.percentPosition)
               .arg(core.videoWidth)
               .arg(core.videoHeight)
               .arg(core.hasVideo)
               .arg(core.durationText)
               .arg(core.currentAudioTrack)
               .arg(core.audioTrackId)
           + QString::number(core.repeatCount) + QLatin1Char('|') + QString::fromLatin1(core.lastLogLine.toHex());
}

void checkLogBounds(const LogMemo &log, const Limits &limits)
{
    if (!limits.bounded)
        return;
    FUZZ_CHECK(log.LineCount() <= limits.lines);
    qsizetype characters = 0;
    for (const QString &line : log.Lines())
        characters += line.size();
    // Only the newest line is kept whatever its length (with the note before it).
    FUZZ_CHECK(characters <= limits.characters || log.LineCount() <= 2);
}

Outcome read(const QByteArray &text, const Chunker &nextChunk, const Limits &limits)
{
    LogMemo log;
    if (limits.bounded)
        log.SetLimits(limits.lines, limits.characters);
    Outcome outcome;
    {
        auto core = std::make_unique<Core>();
        RecordingHost host(core.get());
        core->SetHost(&host);
        core->SetLog(&log);
        core->engineState = esOpening;
        core->durationText = QStringLiteral("0:00:00");
        QByteArray pending;
        for (qsizetype offset = 0; offset < text.size();) {
            const qsizetype length = std::min(std::max<qsizetype>(nextChunk(offset), 1), text.size() - offset);
            pending.append(text.constData() + offset, length);
            core->SplitOutputLines(pending, length);
            offset += length;
            // What waits for its line end never outgrows the longest line kept (or is the
            // one-byte mark of a carriage return at a chunk's end).
            FUZZ_CHECK(pending.size() <= Core::kLongestLine);
            checkLogBounds(log, limits);
        }
        outcome.calls = host.calls;
        outcome.pending = pending;
        outcome.state = stateOf(*core);
        core.reset();   // before its host goes
    }
    outcome.log = log.Lines();
    outcome.dropped = log.DroppedLines();
    return outcome;
}

// The pending text means the same line start whether or not a carriage return mark
// stands for an ended line.
QByteArray unfinishedLine(QByteArray pending)
{
    if (pending.startsWith('\0'))
        pending.remove(0, 1);
    return pending;
}

// A small deterministic generator for chunk sizes.
struct Sizes {
    quint32 state;
    qsizetype most;
    qsizetype next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return 1 + qsizetype(state % quint32(most));
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4)
        return 0;
    const uint8_t chunking = data[0];
    const uint8_t limitsByte = data[1];
    const uint8_t longLine = data[2];
    const uint8_t longLineAt = data[3];

    // The reader cuts every chunk at its first zero byte: the text it hands over never
    // holds one.
    QByteArray text(reinterpret_cast<const char *>(data + 4), qsizetype(size - 4));
    text.replace('\0', QByteArray());
    // Rarely (they are slow to read): a line of about the longest length kept.
    if (longLine >= 0xF0) {
        const qsizetype at = text.size() * longLineAt / 256;
        const qsizetype length = Core::kLongestLine - 0xF8 + longLine;
        text.insert(at, QByteArray(length, 'x'));
    }

    // The whole text at once, with a log without practical limits: the reference.
    const Outcome whole = read(text, [&](qsizetype) { return text.size(); }, Limits{});

    // Chunks of sizes the input picks, and the reader's own buffer size or single bytes,
    // each with a small log.
    Limits small;
    small.bounded = true;
    small.lines = 4 + (limitsByte & 0x0F) * 3;
    small.characters = 4 + (limitsByte >> 4) * 97;
    Sizes sizes{quint32(chunking) * 2654435761u + 1u, chunking < 128 ? 16 : 1500};
    const Outcome cut = read(text, [&](qsizetype) { return sizes.next(); }, small);
    const qsizetype steady = text.size() <= 8192 ? 1 : 1024;
    const Outcome even = read(text, [&](qsizetype) { return steady; }, small);

    for (const Outcome *other : {&cut, &even}) {
        FUZZ_CHECK(other->calls == whole.calls);
        FUZZ_CHECK(other->state == whole.state);
        FUZZ_CHECK(unfinishedLine(other->pending) == unfinishedLine(whole.pending));
    }
    // Both small logs hold the same lines.
    FUZZ_CHECK(cut.log == even.log);
    FUZZ_CHECK(cut.dropped == even.dropped);

    // A line is never longer than the longest kept.
    for (const QString &line : whole.log)
        FUZZ_CHECK(line.size() <= Core::kLongestLine);

    // The small log is the newest part of the full one, after a note of what it dropped.
    FUZZ_CHECK(whole.dropped == 0);
    QStringList kept = cut.log;
    if (cut.dropped > 0) {
        FUZZ_CHECK(!kept.isEmpty());
        FUZZ_CHECK(kept.first() == QStringLiteral("(%1 older lines were dropped)").arg(cut.dropped));
        kept.removeFirst();
    }
    FUZZ_CHECK(cut.dropped + kept.size() == whole.log.size());
    FUZZ_CHECK(kept == whole.log.mid(whole.log.size() - kept.size()));
    return 0;
}
