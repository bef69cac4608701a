/*
 * Holds the rows of the menu list for a ListView, with each MenuRow field under its own role.
 * setRows swaps in the whole list and clear empties it, each with a model reset followed by
 * countChanged for the count property. setThanked changes one row and reports only that role.
 */
#include "flash/MenuItemModel.h"

TMenuItemModel::TMenuItemModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

int TMenuItemModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: any valid parent has no rows under it.
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant TMenuItemModel::data(const QModelIndex &index, int role) const
{
    // A row out of range and an unknown role both give an empty QVariant.
    if (!index.isValid() || !contains(index.row()))
        return QVariant();
    const MenuRow &r = rows_.at(index.row());
    switch (role) {
    case KindRole: return r.kind;
    case TitleRole: return r.title;
    case FilenameRole: return r.filename;
    case PictureRole: return r.picture;
    case NoteRole: return r.note;
    case DurationTextRole: return r.durationText;
    case DurationValueRole: return r.durationValue;
    case RatingRole: return r.rating;
    case ItemIdRole: return r.itemId;
    case SiteRole: return r.site;
    case IsCategoryRole: return r.isCategory;
    case CanReportRole: return r.canReport;
    case ThankedRole: return r.thanked;
    case TitleLineRole: return r.titleLine;
    case FilenameLineRole: return r.filenameLine;
    case PictureUrlRole: return r.pictureUrl;
    case LogoUrlRole: return r.logoUrl;
    case StarsRole: return r.stars;
    default: return QVariant();
    }
}

QHash<int, QByteArray> TMenuItemModel::roleNames() const
{
    // Views bind to these names, such as titleLine; renaming one breaks every view that uses it.
    return {
        {KindRole, "kind"},
        {TitleRole, "title"},
        {FilenameRole, "filename"},
        {PictureRole, "picture"},
        {NoteRole, "note"},
        {DurationTextRole, "durationText"},
        {DurationValueRole, "durationValue"},
        {RatingRole, "rating"},
        {ItemIdRole, "itemId"},
        {SiteRole, "site"},
        {IsCategoryRole, "isCategory"},
        {CanReportRole, "canReport"},
        {ThankedRole, "thanked"},
        {TitleLineRole, "titleLine"},
        {FilenameLineRole, "filenameLine"},
        {PictureUrlRole, "pictureUrl"},
        {LogoUrlRole, "logoUrl"},
        {StarsRole, "stars"},
    };
}

void TMenuItemModel::setRows(QList<MenuRow> rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
    // countChanged is emitted even when the new list has as many rows as the old one.
    emit countChanged();
}

void TMenuItemModel::clear()
{
    // Clearing a model that is already empty emits nothing, unlike setRows with an empty list.
    if (rows_.isEmpty())
        return;
    beginResetModel();
    rows_.clear();
    endResetModel();
    emit countChanged();
}

void TMenuItemModel::setThanked(int i)
{
    // An index out of range, or a row already thanked, changes nothing and emits no signal.
    if (!contains(i) || rows_[i].thanked)
        return;
    rows_[i].thanked = true;
    const QModelIndex at = index(i);
    emit dataChanged(at, at, {ThankedRole});
}
