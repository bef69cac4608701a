#pragma once
#include <QString>
#include <QStringList>

class QQuickItem;
class TShockwaveFlashEx;

// Drives the menu scene as a user does: finds what is on show and clicks it with the
// mouse, waiting (generously) for items to appear and for the screen to settle.
class MenuDriver
{
public:
    explicit MenuDriver(TShockwaveFlashEx *control) : control_(control) {}

    QQuickItem *root() const;
    QString text(const char *name) const;
    // The titles of the list on show.
    QStringList titles() const;

    // The item of that name on show, searched below from (or the whole scene).
    QQuickItem *find(const QString &name, QQuickItem *from = nullptr) const;
    // As find, waiting for it to appear; null (with a warning) when it never does.
    QQuickItem *need(const QString &name, QQuickItem *from = nullptr) const;
    // The card of the entry with that title in the list on show.
    QQuickItem *card(const QString &title) const;
    // Clicks the item's centre once the screen has settled; false when it cannot.
    bool click(QQuickItem *item) const;

private:
    TShockwaveFlashEx *control_;
};
