#pragma once
#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QUrl>

// One row of a menu list, ready to show: the record's fields plus what the view draws
// from them (the title on one line, the picture and logo addresses, the duration text,
// the stars).
struct MenuRow
{
    QString kind;           // "normal", "site", "online", "usertv", "hd"
    QString title;
    QString filename;
    QString picture;
    QString note;
    QString durationText;   // "3:25", empty without a duration
    QString durationValue;  // seconds, "NaN" without a duration
    QString rating;
    QString itemId;
    QString site;
    bool isCategory = false;
    bool canReport = false;
    bool thanked = false;
    // The row came from outside (the video service, a feed, an online playlist): its
    // address may only lead to the internet.
    bool fromOutside = false;
    // for the view
    QString titleLine;
    QString filenameLine;
    QUrl pictureUrl;
    QUrl logoUrl;
    QString stars;
};

// The items of the list on show, for a ListView; the roles carry the MenuRow names.
class TMenuItemModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        KindRole = Qt::UserRole + 1,
        TitleRole,
        FilenameRole,
        PictureRole,
        NoteRole,
        DurationTextRole,
        DurationValueRole,
        RatingRole,
        ItemIdRole,
        SiteRole,
        IsCategoryRole,
        CanReportRole,
        ThankedRole,
        TitleLineRole,
        FilenameLineRole,
        PictureUrlRole,
        LogoUrlRole,
        StarsRole,
    };

    explicit TMenuItemModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(rows_.size()); }
    const MenuRow &row(int i) const { return rows_.at(i); }
    bool contains(int i) const { return i >= 0 && i < rows_.size(); }

    void setRows(QList<MenuRow> rows);
    void clear();
    void setThanked(int i);

signals:
    void countChanged();

private:
    QList<MenuRow> rows_;
};
