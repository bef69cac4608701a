// The engine's command line: arguments quoted and joined split back into the same
// arguments, the whole command line built for a start splits into the argument vector it
// stands for, splitting any text follows the documented rule (checked against a plain
// reading of that rule), and the log's wrapping of the command line loses nothing.
//
// Input: the text, read as UTF-8. The first check takes it whole; the others cut it at
// its zero bytes into arguments.
#include "FuzzCheck.h"
#include "engine/EngineCommandLine.h"

#include <cstdint>

namespace {

// The rule as the header states it, read one character at a time: blanks and tabs
// separate, double quotes group, 2n backslashes before a quote give n and the quote
// toggles grouping, 2n+1 give n and a literal quote; other backslashes are themselves.
QStringList splitByTheRule(const QString &line)
{
    QStringList args;
    QString current;
    bool started = false;
    bool grouped = false;
    int pendingBackslashes = 0;
    const auto flushBackslashes = [&] {
        current += QString(pendingBackslashes, QLatin1Char('\\'));
        pendingBackslashes = 0;
    };
    for (const QChar c : line) {
        if (c == QLatin1Char('\\')) {
            started = true;
            ++pendingBackslashes;
            continue;
        }
        if (c == QLatin1Char('"')) {
            started = true;
            const bool literal = pendingBackslashes % 2 == 1;
            current += QString(pendingBackslashes / 2, QLatin1Char('\\'));
            pendingBackslashes = 0;
            if (literal)
                current += c;
            else
                grouped = !grouped;
            continue;
        }
        flushBackslashes();
        if (!grouped && (c == QLatin1Char(' ') || c == QLatin1Char('\t'))) {
            if (started)
                args.append(current);
            current.clear();
            started = false;
            continue;
        }
        started = true;
        current += c;
    }
    flushBackslashes();
    if (started)
        args.append(current);
    return args;
}

QString joinQuoted(const QStringList &args, QString (*quote)(const QString &))
{
    QStringList quoted;
    for (const QString &arg : args)
        quoted.append(quote(arg));
    return quoted.join(QLatin1Char(' '));
}

void checkSplit(const QString &text)
{
    const QStringList args = SplitCommandLine(text);
    FUZZ_CHECK(args == splitByTheRule(text));
    // An argument holds a blank or a tab only where quotes grouped it.
    if (!text.contains(QLatin1Char('"'))) {
        for (const QString &arg : args)
            FUZZ_CHECK(!arg.contains(QLatin1Char(' ')) && !arg.contains(QLatin1Char('\t')) && !arg.isEmpty());
    }
    // What splitting gave, quoted again, splits the same.
    FUZZ_CHECK(SplitCommandLine(joinQuoted(args, QuoteAlways)) == args);
}

void checkQuoteRoundTrip(const QStringList &args)
{
    FUZZ_CHECK(SplitCommandLine(joinQuoted(args, QuoteAlways)) == args);
    // QuoteArgument leaves a plain argument as it is; the empty one is no argument.
    QStringList present;
    for (const QString &arg : args) {
        if (!arg.isEmpty())
            present.append(arg);
        const QString quoted = QuoteArgument(arg);
        const bool plain = !arg.contains(QLatin1Char(' ')) && !arg.contains(QLatin1Char('\t'))
                        && !arg.contains(QLatin1Char('"'));
        FUZZ_CHECK(plain == (quoted == arg));
    }
    FUZZ_CHECK(SplitCommandLine(joinQuoted(args, QuoteArgument)) == present);
}

// A start's command line: the program folder, font, subtitle and media parts come from
// outside; the engine gets them back as the arguments they are.
void checkEngineCommandLine(const QStringList &parts)
{
    EngineLaunchValues values;
    values.programFolder = parts.value(0, QStringLiteral("/opt/vistrella/"));
    if (values.programFolder.isEmpty())
        values.programFolder = QStringLiteral("/");
    const QString font = parts.value(1);
    if (!font.isEmpty())
        values.fontArgument = QStringLiteral(" -font ") + QuoteArgument(font);
    values.subtitle = parts.size() > 2;
    values.subtitlePath = parts.value(2);
    const QString media = parts.value(3, QStringLiteral("movie.avi"));
    values.mediaArgument = QuoteArgument(media);
    values.audioTrackId = parts.size() % 3 - 1;

    const QStringList args = SplitCommandLine(BuildEngineCommandLine(values));
    FUZZ_CHECK(!args.isEmpty());
    FUZZ_CHECK(args.first() == values.programFolder + EngineRelativePath());
    const qsizetype fontAt = args.indexOf(QStringLiteral("-font"));
    if (!font.isEmpty())
        FUZZ_CHECK(fontAt > 0 && args.value(fontAt + 1) == font);
    if (values.subtitle) {
        const qsizetype subAt = args.indexOf(QStringLiteral("-sub"), fontAt >= 0 ? fontAt + 2 : 1);
        FUZZ_CHECK(subAt > 0 && args.value(subAt + 1) == values.subtitlePath);
    }
    // The media name follows the end of the options, whatever it starts with.
    if (!IsDeviceMediaArgument(values.mediaArgument)) {
        if (media.isEmpty()) {
            FUZZ_CHECK(args.last() == QStringLiteral("--"));
        } else {
            FUZZ_CHECK(args.size() >= 2 && args.at(args.size() - 2) == QStringLiteral("--"));
            FUZZ_CHECK(args.last() == media);
        }
    }
}

// The log shows the command line in pieces cut at blanks: joined again with a blank
// they give the line (a blank at its very end may go), and a piece is longer than 71
// characters only where no blank allowed a cut.
void checkWrap(const QString &text)
{
    QString rest = text;
    QStringList pieces;
    while (!rest.isEmpty()) {
        const qsizetype before = rest.size();
        pieces.append(WrapLogText(rest));
        FUZZ_CHECK(rest.size() < before);
    }
    const QString joined = pieces.join(QLatin1Char(' '));
    FUZZ_CHECK(joined == text || joined + QLatin1Char(' ') == text);
    for (const QString &piece : pieces)
        FUZZ_CHECK(piece.size() <= 71 || !piece.contains(QLatin1Char(' ')));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    checkSplit(text);
    checkWrap(text);
    const QStringList parts = text.split(QChar(0));
    checkQuoteRoundTrip(parts);
    checkEngineCommandLine(parts);
    return 0;
}
