#pragma once
// The list texts the wizard writes and the small steps its window tests share: entries and
// items as the program lays them out, the rows a list box shows, a click on a row.
#include <QByteArray>
#include <QList>
#include <QListWidget>
#include <QStringList>
#include <QTest>

#include "common/TestSupport.h"

namespace WizardLists {

inline const QByteArray Decl = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";

// Lines joined as the program writes them: each ends with CR LF.
inline QByteArray crlf(const QList<QByteArray> &lines)
{
    QByteArray text;
    for (const QByteArray &line : lines)
        text += line + "\r\n";
    return text;
}

inline QByteArray catalogueEntry(const QByteArray &filename, const QByteArray &title, const QByteArray &indent = "  ")
{
    return crlf({indent + "<Playlist>", "    <filename>" + filename + "</filename>",
                 "    <title>" + title + "</title>", "  </Playlist>"});
}

inline QByteArray item(const QByteArray &title, const QByteArray &filename, const QByteArray &picture,
                       const QByteArray &indent = "  ")
{
    return crlf({indent + "<item>", "    <title>" + title + "</title>", "    <filename>" + filename + "</filename>",
                 "    <picture>" + picture + "</picture>", "  </item>"});
}

inline QStringList shown(const QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts.append(list->item(i)->text());
    return texts;
}

// Clicks line row of a list box as the user does.
inline void clickRow(QListWidget *list, int row)
{
    QListWidgetItem *line = list->item(row);
    QVERIFY(line);
    list->scrollToItem(line);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(line).center());
}

} // namespace WizardLists

#define QVERIFY_WELL_FORMED(path)                                                                  \
    do {                                                                                           \
        const QString lintErrors = XmllintErrors(path);                                            \
        QVERIFY2(lintErrors.isEmpty(), qPrintable(lintErrors));                                    \
    } while (false)
