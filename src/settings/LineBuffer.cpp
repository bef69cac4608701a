/*
 * Keeps a list file as lines that never hold a break: LoadFromFile decodes the file with
 * DecodeText and splits it with splitLines, the edit methods change lines_ in place, and
 * SaveToFile joins them through Text and writes the result as UTF-8 with WriteWholeFile. Add and
 * Replace split their input as well, so Count always equals the number of lines Text produces.
 */
#include "settings/LineBuffer.h"

#include "platform/ProgramError.h"
#include "platform/TextDecoding.h"
#include "platform/WholeFileWrite.h"

#include <QDir>
#include <QFile>

namespace {

const QString LineEnd = QStringLiteral("\r\n");

// Splits at CR LF, LF or CR. A break at the very end does not start an empty line.
QStringList splitLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        // CR LF is one break. Skipping the LF stops it from ending a second, empty line, so
        // "a\r\nb" gives two lines, not three.
        if (c == u'\r' && i + 1 < size && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    // Text after the last break is a line of its own. When the text ends in a break, start equals
    // size and nothing is added, so "a\n" gives one line.
    if (start < size)
        lines.append(text.mid(start));
    return lines;
}

} // namespace

void TLineBuffer::LoadFromFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ProgramError(QStringLiteral("Cannot open file \"%1\". %2")
                               .arg(QDir::toNativeSeparators(path), file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw ProgramError(QStringLiteral("Cannot read file \"%1\". %2")
                               .arg(QDir::toNativeSeparators(path), file.errorString()));
    // lines_ is assigned only after the open and the read have both succeeded.
    lines_ = splitLines(DecodeText(bytes));
}

bool TLineBuffer::SaveToFile(const QString &path) const
{
    QString text = Text();
    // A U+FEFF in front would go out as a byte-order mark, which the files never carry
    // and every reader drops as one (a file read with two marks keeps the second).
    qsizetype marks = 0;
    while (marks < text.size() && text.at(marks) == QChar(0xFEFF))
        ++marks;
    // Only marks at the very start are removed: two leading marks both go, while one further in
    // stays.
    text.remove(0, marks);
    return WriteWholeFile(path, text.toUtf8());
}

QString TLineBuffer::Text() const
{
    qsizetype size = 0;
    // The 2 is for the CR LF after each line, so the reserve covers the whole text.
    for (const QString &line : lines_)
        size += line.size() + 2;
    QString text;
    text.reserve(size);
    for (const QString &line : lines_) {
        text += line;
        text += LineEnd;
    }
    return text;
}

bool TLineBuffer::Contains(const QString &piece) const
{
    for (const QString &line : lines_) {
        if (line.contains(piece))
            return true;
    }
    return false;
}

void TLineBuffer::ReplaceInLines(const QString &from, const QString &to)
{
    for (QString &line : lines_) {
        if (line.contains(from))
            line.replace(from, to);
    }
}

void TLineBuffer::SetText(const QString &text)
{
    lines_ = splitLines(text);
}

void TLineBuffer::Add(const QString &line)
{
    const QStringList parts = splitLines(line);
    // splitLines of an empty text yields no lines at all.
    if (parts.isEmpty())
        lines_.append(QString()); // an empty line is still a line
    else
        lines_.append(parts);
}

void TLineBuffer::Delete(int i)
{
    if (i >= 0 && i < lines_.size())
        lines_.removeAt(i);
}

void TLineBuffer::Replace(int i, const QString &line)
{
    if (i < 0 || i >= lines_.size())
        return;
    const QStringList parts = splitLines(line);
    if (parts.isEmpty()) {
        lines_[i] = QString();
        return;
    }
    // The first part takes line i's place and the rest are inserted after it, so every later index
    // shifts by parts.size() - 1.
    lines_[i] = parts.first();
    for (qsizetype p = 1; p < parts.size(); ++p)
        lines_.insert(i + p, parts.at(p));
}

void TLineBuffer::Clear()
{
    lines_.clear();
}

int TLineBuffer::Count() const
{
    return int(lines_.size());
}

QString TLineBuffer::Line(int i) const
{
    return (i >= 0 && i < lines_.size()) ? lines_.at(i) : QString();
}
