#pragma once
#include <QString>
#include <QStringList>

// The invisible multi-line text control through which the main window and the wizard
// edit the list files: a list of lines, loaded from and saved to a whole file.
//
// On disk every line ends with CR LF (the last one too) and there is no byte-order mark
// (a U+FEFF at the very start of the text is not written).
// Reading accepts CR LF, a lone LF or a lone CR as a line end.
//
// Encoding: text is read with DecodeText (UTF-8, and Windows-1252 for the lines of the
// earlier Windows program) and always written back as UTF-8, the encoding the list files
// declare. So a file that held both ends up all UTF-8, every character as it was read:
// nothing turns into a replacement mark or a control character on the way.
class TLineBuffer
{
public:
    // Replaces the buffer with the lines of the file. Throws ProgramError with the
    // file name and the reason when the file cannot be read; the buffer is then unchanged.
    void LoadFromFile(const QString &path);

    // Writes every line followed by CR LF into a temporary file beside path and renames
    // it over path, so a failed save leaves the old file as it was. False on failure.
    bool SaveToFile(const QString &path) const;

    // The whole text: every line followed by CR LF.
    QString Text() const;
    // Replaces the buffer with the lines of text (CR LF, LF or CR end a line; a break
    // at the very end does not start another, empty line).
    void SetText(const QString &text);

    // Whether a piece without line breaks occurs in some line.
    bool Contains(const QString &piece) const;
    // Replaces every occurrence of a piece without line breaks by a text without them.
    void ReplaceInLines(const QString &from, const QString &to);

    // Appends one line. A text holding line breaks becomes several lines, as in a
    // text control, so the buffer always matches the file it saves.
    void Add(const QString &line);
    // Removes line i; an index that does not exist does nothing.
    void Delete(int i);
    // Overwrites line i (line breaks in it give several lines); an index that does
    // not exist does nothing.
    void Replace(int i, const QString &line);
    void Clear();

    int Count() const;
    // Line i, or an empty text when there is no line i.
    QString Line(int i) const;

private:
    QStringList lines_;
};
