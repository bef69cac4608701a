/*
 * Shows the program's message boxes, or hands each request to a test handler when one is set. Ask
 * first cuts the text with BoxText, so a handler and a real box get the same text. A real box is
 * owned by OwnerFor's window and kept above the program's stays-on-top windows before it runs
 * modally.
 */
#include "platform/Dialogs.h"

#include "platform/DialogOwner.h"

#include <QMessageBox>
#include <QStringList>

namespace Dialogs {
namespace {
// Empty until SetHandlerForTesting sets one; Ask tests it to choose between the handler and a real
// box.
Handler &handler()
{
    static Handler h;
    return h;
}

// The lines of the box a line of `length` characters fills.
int linesFilled(qsizetype length)
{
    // Rounds up, with at least one line: 0 characters fill 1 line, 80 fill 1, and 81 fill 2.
    return int(qMax<qsizetype>(1, (length + BoxLineChars - 1) / BoxLineChars));
}

} // namespace

QString BoxText(const QString &text)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    QStringList kept;
    int linesLeft = MaxBoxLines;
    qsizetype charsLeft = MaxBoxChars;
    bool cut = false;
    for (const QString &line : lines) {
        const qsizetype length = line.size();
        // A line is kept whole only while both the line budget and the character budget allow it.
        if (linesFilled(length) <= linesLeft && length <= charsLeft) {
            kept.append(line);
            linesLeft -= linesFilled(length);
            charsLeft -= length;
            continue;
        }
        // The part of the line that still fits, if any.
        const qsizetype part = qMin<qsizetype>(qsizetype(linesLeft) * BoxLineChars, charsLeft);
        if (part > 0)
            kept.append(line.left(part));
        cut = true;
        break;
    }
    // When nothing was cut, the text is returned as given, with no note added.
    if (!cut)
        return text;
    kept.append(QString::fromLatin1(ShortenedNote));
    return kept.join(QLatin1Char('\n'));
}

Answer Ask(QWidget *parent, const Request &asked)
{
    Request request = asked;
    request.text = BoxText(asked.text);
    if (handler())
        return handler()(request);

    QMessageBox box(OwnerFor(parent));
    box.setTextFormat(Qt::PlainText);
    box.setText(request.text);
    box.setWindowTitle(request.caption);
    switch (request.icon) {
    case Icon::Information: box.setIcon(QMessageBox::Information); break;
    case Icon::Warning: box.setIcon(QMessageBox::Warning); break;
    case Icon::Question: box.setIcon(QMessageBox::Question); break;
    case Icon::Critical: box.setIcon(QMessageBox::Critical); break;
    }
    switch (request.buttons) {
    case Buttons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case Buttons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case Buttons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    }
    KeepAboveProgramWindows(&box);
    switch (box.exec()) {
    case QMessageBox::Ok: return Answer::Ok;
    case QMessageBox::Cancel: return Answer::Cancel;
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    // A box closed without a button press, for example with Escape, lands here.
    default: return Answer::Closed;
    }
}

void Notice(QWidget *parent, const QString &text)
{
    Ask(parent, Request{text, QStringLiteral("Vistrella"), Buttons::Ok, Icon::Information});
}

void SetHandlerForTesting(Handler h)
{
    handler() = std::move(h);
}

} // namespace Dialogs

void ReportFailure(const QString &message)
{
    Dialogs::Ask(nullptr, {message, QStringLiteral("Vistrella"), Dialogs::Buttons::Ok, Dialogs::Icon::Critical});
}
