#pragma once
// What the download suites share: a program folder with the download state as the main
// window sets it up, and the texts and bytes they compare with.
#include "common/TestSupport.h"
#include "downloads/DownloadForm.h"
#include "downloads/DownloadSession.h"
#include "platform/ProgramFolder.h"
#include "settings/ListFiles.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <functional>
#include <memory>

inline const QString kComplete = QStringLiteral("Download complete! The file can be found under Home -> Local Content.");

// The message of a finished download, naming the file it saved.
inline QString CompleteText(const QString &savedPath)
{
    return kComplete + QStringLiteral("\nSaved as %1.").arg(QDir::toNativeSeparators(savedPath));
}

// Bytes that show any slip: a position-dependent pattern.
inline QByteArray Pattern(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251) & 0xff);
    return bytes;
}

inline QByteArray JpegPicture()
{
    QImage image(16, 12, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

// A program folder with an empty Local Content list, a download window and the owner of
// the download state, as the main window sets them up.
struct Rig
{
    QTemporaryDir dir;
    QString program;
    QString folder;
    QString list;
    QStringList statuses;
    TdldForm window;
    std::unique_ptr<DownloadSession> session;

    Rig()
    {
        program = dir.path() + QLatin1Char('/');
        SetProgramFolderForTesting(dir.path());
        QDir().mkpath(program + QStringLiteral("data"));
        folder = program + QStringLiteral("data/downloads/");
        list = program + QStringLiteral("data/harddisk.xml");
        CreateLocalContentIfMissing(list);
        makeSession([this] { return folder; });
    }

    void makeSession(std::function<QString()> downloadFolder)
    {
        DownloadSession::Hooks hooks;
        hooks.downloadFolder = std::move(downloadFolder);
        hooks.showStatus = [this](const QString &text) { statuses << text; };
        session = std::make_unique<DownloadSession>(&window, std::move(hooks));
    }

    // What the "download" command does once the link has been checked.
    void start(const QString &address, const QString &title, const QString &picture = QStringLiteral("-"))
    {
        session->DownloadActive = true;
        session->setCancelRequested(false);
        session->Start({address, picture, title});
    }

    bool ended() const { return !session->workerAlive(); }
    QStringList savedFiles() const
    {
        return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    }
    QByteArray listText() const { return ReadFile(list); }
    QByteArray emptyList() const
    {
        return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<playlist>\r\n</playlist>\r\n";
    }
};

inline QByteArray EntryLines(const QString &path, const QString &picture, const QString &title)
{
    return ("  <item>\r\n    <filename>" + EscapeListValue(path) + "</filename>\r\n    <picture>"
            + EscapeListValue(picture) + "</picture>\r\n    <title>" + EscapeListValue(title)
            + "</title>\r\n  </item>\r\n")
        .toUtf8();
}

inline QByteArray ListWith(const QByteArray &entries)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<playlist>\r\n" + entries + "</playlist>\r\n";
}
