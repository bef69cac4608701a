#pragma once
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Makes one command-line argument out of an outside text (a path or an address).
// Text without a blank, tab or double quote is returned unchanged; otherwise it is put
// in double quotes with embedded quotes escaped and the backslashes before a quote
// doubled, so that SplitCommandLine gives it back as exactly one argument.
QString QuoteArgument(const QString &text);

// The subtitle path is always quoted, whatever it holds.
QString QuoteAlways(const QString &text);

// Splits a command line into its arguments by the same rule QuoteArgument writes:
// blanks and tabs separate, double quotes group, 2n backslashes before a quote give n
// and the quote toggles grouping, 2n+1 give n and a literal quote.
QStringList SplitCommandLine(const QString &commandLine);

// Removes and returns the next log line of a long text: lines are cut at a blank so
// that none is longer than 71 characters where a blank allows it.
QString WrapLogText(QString &text);

// Whole seconds as h:mm:ss ("0:00:00" for 0 and below).
QString FormatSeconds(qint64 seconds);

// Everything the engine's command line is made of at one start.
struct EngineLaunchValues {
    QString programFolder;       // with trailing separator
    int displayIndex = 0;        // selected entry of the display list, may be -1
    quint64 windowId = 0;        // native window of the video surface
    QString fontArgument;        // " -font <path>" or empty
    bool subtitle = false;       // subtitle ticked and its file exists
    QString subtitlePath;
    QString subtitleCodepage;    // the engine's name of the file's character set
    bool noSubtitles = false;    // the user chose none: the media's own are not shown either
    QString priorityName;        // "belownormal", "normal", "abovenormal", "high"
    int audioTrackId = -1;
    int subtitleTrackId = -1;
    int aspectMode = 0;          // 0 automatic, 1 4:3, 2 16:9
    int cache = 2;               // 1..10
    int fill = 15;               // 1..100
    int brightness = 0;
    int contrast = 0;
    int saturation = 0;
    QString mediaArgument;
};

// True for the disc forms of a media argument ("-dvd-device <folder> dvd://", "dvd://...",
// "vcd://..."); every other argument names one file or address.
bool IsDeviceMediaArgument(const QString &argument);

// The engine's path inside the program folder.
QString EngineRelativePath();

// The whole command line as text: this is what the log shows, and it is split back
// into the engine's argument vector with SplitCommandLine.
QString BuildEngineCommandLine(const EngineLaunchValues &values);
