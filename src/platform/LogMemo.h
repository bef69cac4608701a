#pragma once
#include <QObject>
#include <QStringList>

// The lines of the log window's memo. The memo is the log: it has no limit of its own
// and lives only in memory. Kept apart from the view so that the engine can write at
// full speed while the window is hidden; the view catches up when it is shown.
class LogMemo : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    void Clear();
    void SetText(const QString &text);   // replaces every line with the lines of text
    void Append(const QString &line);
    QString LastLine() const;            // empty when there are no lines
    void ReplaceLastLine(const QString &line);

    const QStringList &Lines() const { return lines_; }
    int LineCount() const { return lines_.size(); }
    QString Text() const { return lines_.join(QLatin1Char('\n')); }

signals:
    // Something else than an append happened: the view must be rebuilt.
    void reset();
    // Lines were appended at the end.
    void appended();

private:
    QStringList lines_;
};
