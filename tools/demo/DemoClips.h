#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// A demo clip as it goes into the program folder's lists: a file on this computer.
struct DemoClip
{
    QString path;                    // absolute path of the clip
    std::optional<QString> picture;  // absolute path of its thumbnail, when there is one
    QString title;
};

// The clips of a service feed (RSS with media:player and media:thumbnail) that are in
// mediaFolder: each item's player address is matched to the file of the same name there.
// Items without a title, with an address whose name is no plain file name, or whose file
// is missing are left out; a thumbnail whose file is missing gives no picture.
QList<DemoClip> ClipsInFeed(const QByteArray &feed, const QString &mediaFolder);
