#pragma once
#include <QObject>
#include <QStringList>

// The lines of the log window's memo. The memo is the log and lives only in memory.
// Kept apart from the view so that the engine can write at full speed while the window
// is hidden; the view catches up when it is shown. It keeps the newest lines: once it
// holds more than its limits, the oldest lines go and its first line says how many.
class LogMemo : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMostLines = 20000;
    static constexpr qsizetype kMostCharacters = 4 * 1024 * 1024;

    using QObject::QObject;

    void Clear();
    void SetText(const QString &text);   // replaces every line with the lines of text
    void Append(const QString &line);
    QString LastLine() const;            // empty when there are no lines
    void ReplaceLastLine(const QString &line);

    // Lower limits (tests); a limit is never below 4 lines.
    void SetLimits(int lines, qsizetype characters);

    const QStringList &Lines() const { return lines_; }
    int LineCount() const { return lines_.size(); }
    QString Text() const { return lines_.join(QLatin1Char('\n')); }
    // How many of the oldest lines were dropped since the memo was last cleared or set.
    qint64 DroppedLines() const { return dropped_; }

signals:
    // Something else than an append happened: the view must be rebuilt.
    void reset();
    // Lines were appended at the end.
    void appended();

private:
    bool OverLimits() const;
    void DropOldest();

    QStringList lines_;
    qsizetype characters_ = 0;   // of all lines together
    qint64 dropped_ = 0;          // while > 0, the first line says so
    int mostLines_ = kMostLines;
    qsizetype mostCharacters_ = kMostCharacters;
};
