// The menu's lists: where each screen's list comes from (the service, a feed, a file of
// this computer), the request for it, and its answer read into the menu's entries.
#include "flash/MenuNavigator.h"

#include "platform/OutsideAddress.h"
#include "platform/TextDecoding.h"

#include <QFile>
#include <QQmlEngine>
#include <QQmlPropertyMap>

#include <algorithm>

namespace {

const QString kList = QStringLiteral("list");
const QByteArray kRequestContentType = "text/xml; charset=UTF-8";
const QByteArray kFeedContentType = "text/plain;charset=UTF-8";

} // namespace

// With reading_ set to None, answerArrived ignores any answer that still comes in for the
// cancelled request.
void TMenuNavigator::cancelRequest()
{
    fetch_->cancel();
    reading_ = Reading::None;
}

QUrl TMenuNavigator::listUrl(const QString &name) const
{
    // A name that LocalOrWebUrl turns into a URL is used as it is; otherwise it is taken relative
    // to folder_. For a local folder a slash is added first, so folder /menu and usertv.xml give
    // /menu/usertv.xml; a remote folder is resolved by URL rules.
    const QUrl absolute = LocalOrWebUrl(name);
    if (!absolute.isEmpty())
        return absolute;
    if (folder_.isLocalFile()) {
        QString folder = folder_.toLocalFile();
        if (!folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('/');
        return QUrl::fromLocalFile(folder + name);
    }
    return folder_.resolved(QUrl(name));
}

QList<MenuRecord> TMenuNavigator::websiteRecords() const
{
    // This is the fixed list behind Browse Websites. Each record's filename is the key that
    // WebsiteLevel later reads, and its picture is logoUrl plus that key plus .jpg, e.g.
    // logos/joox.jpg.
    const QString logos = site("logoUrl");
    const auto record = [&](const QString &title, const char *which, const char *note) {
        MenuRecord r;
        r.title = title;
        r.filename = QString::fromLatin1(which);
        r.picture = logos + r.filename + QStringLiteral(".jpg");
        r.note = QString::fromLatin1(note);
        return r;
    };
    return {record(site("jooxLabel"), "joox", "Website"), record(QStringLiteral("Podnix"), "podnix", "Website"),
            record(QStringLiteral("Dailymotion Rss"), "dailymotion", "RSS feed"),
            record(QStringLiteral("Youtube Rss"), "youtube", "RSS feed")};
}

void TMenuNavigator::load(const Source &source, const Restore *restore)
{
    // Any earlier request is cancelled first, and loadSerial goes up once for every load, so each
    // new list gets its own serial.
    cancelRequest();
    ++loadSerial_;
    emit loadSerialChanged();
    items_->clear();
    setTopIndex(0);
    setHighlight(0);
    emit listCleared();
    // The restore is copied rather than kept as a pointer: callers such as back pass the address
    // of a local, and a network answer arrives after they have returned.
    restorePending_ = restore != nullptr;
    pendingRestore_ = restore ? *restore : Restore();
    if (source.type == Source::Type::Websites) {
        // The website list needs no reading and is filled at once, without the network.
        fill(websiteRecords(), false, false, restore);
        return;
    }
    // Uses the QML engine's network manager when the navigator lives in one.
    if (QQmlEngine *engine = qmlEngine(this))
        fetch_->setNetwork(engine->networkAccessManager());

    switch (source.type) {
    case Source::Type::Request:
        // loadingNote_ is set before setView, since its change is announced by viewChanged.
        loadingNote_ = QStringLiteral("Asking the video service");
        setView(QStringLiteral("loading"));
        reading_ = Reading::Service;
        // The request fields go to requestUrl as a UTF-8 body; the result comes back through
        // answerArrived or requestFailed.
        fetch_->post(QUrl(site("requestUrl")), MenuRequestBody(source.fields).toUtf8(), kRequestContentType,
                     requestTimeoutMs());
        break;
    case Source::Type::Feed:
        loadingNote_ = QStringLiteral("Reading the feed");
        setView(QStringLiteral("loading"));
        reading_ = Reading::Feed;
        // A feed is fetched with an empty POST body.
        fetch_->post(QUrl(source.url), QByteArray(), kFeedContentType, requestTimeoutMs());
        break;
    case Source::Type::File: {
        const QUrl url = listUrl(source.url);
        const bool local = url.isLocalFile();
        loadingNote_ = local ? QStringLiteral("Reading your list") : QStringLiteral("Fetching the playlist");
        setView(QStringLiteral("loading"));
        // A local file is read at once, so its restore pointer is used directly. A remote one
        // remembers its root element for when the answer arrives.
        if (local) {
            readLocalList(url.toLocalFile(), source, restore);
        } else {
            reading_ = Reading::List;
            readingRoot_ = source.root;
            fetch_->get(url, requestTimeoutMs());
        }
        break;
    }
    default:
        break;
    }
}

void TMenuNavigator::readLocalList(const QString &path, const Source &source, const Restore *restore)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        showNoData();
        return;
    }
    // The byte size is checked before reading, allowing three bytes a character plus three; after
    // decoding, the text itself is held to kMaxAnswer characters.
    if (file.size() > 3 * TMenuFetch::kMaxAnswer + 3) {
        showError(QStringLiteral("large"));
        return;
    }
    const QString text = DecodeText(file.readAll());
    // A file that cannot be opened or decodes to nothing shows this screen's no-data message, not
    // an error.
    if (text.isEmpty()) {
        showNoData();
        return;
    }
    if (text.size() > TMenuFetch::kMaxAnswer) {
        showError(QStringLiteral("large"));
        return;
    }
    const MenuAnswer answer = ReadListFile(text, source.root);
    // Local records are filled as not from outside, so their pictures may be local files, and they
    // are never reportable.
    if (answer.outcome != MenuAnswer::Outcome::Records)
        showNoData();
    else
        fill(answer.records, false, false, restore);
}

void TMenuNavigator::answerArrived(const QString &text)
{
    // The kind of reading is taken and reading_ cleared first, so this answer is read once, by the
    // reading that asked for it. restoring stays null unless the load was given a restore.
    const Reading reading = reading_;
    reading_ = Reading::None;
    const Restore restore = pendingRestore_;
    const Restore *restoring = restorePending_ ? &restore : nullptr;
    switch (reading) {
    case Reading::Service: {
        const MenuAnswer answer = ReadServiceAnswer(text);
        switch (answer.outcome) {
        case MenuAnswer::Outcome::Unreadable:
            showError(QStringLiteral("unreadable"));
            break;
        case MenuAnswer::Outcome::Foreign:
            showError(QStringLiteral("foreign"));
            break;
        case MenuAnswer::Outcome::Nothing:
            // When the service gives a reason for having nothing, it is shown in the message.
            showMessage(QStringLiteral("nodata"), QStringLiteral("Nothing to show here"),
                        answer.reason.isEmpty()
                            ? QStringLiteral("The video service has nothing for this list.")
                            : QStringLiteral("The video service has nothing for this list (%1).").arg(answer.reason));
            break;
        case MenuAnswer::Outcome::Records:
            // Service rows may be reported when the level on top is reportable; every answer from
            // the network counts as from outside.
            fill(answer.records, levels_.last().reportable, true, restoring);
            break;
        }
        break;
    }
    case Reading::Feed: {
        const MenuAnswer answer = ReadFeed(text);
        // An unreadable feed is an error; a readable one with no records gets the empty-feed
        // message.
        if (answer.outcome == MenuAnswer::Outcome::Unreadable)
            showError(QStringLiteral("unreadable"));
        else if (answer.outcome != MenuAnswer::Outcome::Records)
            showMessage(QStringLiteral("nodata"), QStringLiteral("This feed is empty"),
                        QStringLiteral("There are no videos in it right now."));
        else
            fill(answer.records, false, true, restoring);
        break;
    }
    case Reading::List: {
        // A remote list is read against the root element that load remembered; any outcome other
        // than records or unreadable shows the screen's no-data message.
        const MenuAnswer answer = ReadListFile(text, readingRoot_);
        if (answer.outcome == MenuAnswer::Outcome::Unreadable)
            showError(QStringLiteral("unreadable"));
        else if (answer.outcome != MenuAnswer::Outcome::Records)
            showNoData();
        else
            fill(answer.records, false, true, restoring);
        break;
    }
    case Reading::None:
        break;
    }
}

void TMenuNavigator::requestFailed(TMenuFetch::Failure failure)
{
    // Each failure kind maps to a showError key, and showMessage then also cancels the request.
    reading_ = Reading::None;
    switch (failure) {
    case TMenuFetch::Failure::Network:
        showError(QStringLiteral("network"));
        break;
    case TMenuFetch::Failure::Status:
        showError(QStringLiteral("status"));
        break;
    case TMenuFetch::Failure::Timeout:
        showError(QStringLiteral("timeout"));
        break;
    case TMenuFetch::Failure::TooLarge:
        showError(QStringLiteral("large"));
        break;
    }
}

void TMenuNavigator::fill(const QList<MenuRecord> &records, bool reportable, bool fromOutside,
                          const Restore *restore)
{
    // Every row takes the kind of the level on top, which activate later dispatches on. Only
    // normal, site and hd levels can hold categories, so User TV and website rows never are
    // categories.
    const QString kind = levels_.last().kind;
    const bool mayHaveCategories = kind == QLatin1String("normal") || kind == QLatin1String("site")
                                   || kind == QLatin1String("hd");
    const QString logos = site("logoUrl");
    QList<MenuRow> rows;
    rows.reserve(records.size());
    for (const MenuRecord &r : records) {
        MenuRow row;
        const std::optional<qint64> seconds = DurationSeconds(r.duration);
        row.kind = kind;
        row.title = r.title;
        row.filename = r.filename;
        row.picture = r.picture;
        row.note = r.note;
        row.durationText = DurationText(seconds);
        row.durationValue = DurationValue(seconds);
        row.rating = r.rating;
        row.itemId = r.id;
        row.site = r.site;
        // A record without an address is a category, except in a feed or the fixed lists.
        row.isCategory = !r.fromFeed && mayHaveCategories && r.filename.isEmpty();
        // A row can be reported only on a reportable level, and only with both an address and an
        // id.
        row.canReport = reportable && !r.filename.isEmpty() && !r.id.isEmpty();
        row.fromOutside = fromOutside;
        row.titleLine = OneLine(r.title);
        row.filenameLine = OneLine(r.filename);
        // User TV rows and categories get no picture URL.
        if (kind != QLatin1String("usertv") && !row.isCategory) {
            // Pictures from the network are fetched from there, never read from this computer.
            if (!fromOutside || IsOutsideAddressAllowed(r.picture))
                row.pictureUrl = LocalOrWebUrl(r.picture);
        }
        if (!row.isCategory)
            row.logoUrl = SiteLogoUrl(logos, r.site);
        row.stars = RatingStars(r.rating);
        rows.append(std::move(row));
    }
    items_->setRows(std::move(rows));
    // The restored place is clamped to the new list. With 10 rows and 3 on show, the last top is
    // 7, so a kept top of 9 becomes 7 and a highlight of 12 becomes 9; an empty list gives 0 for
    // both. This scroll is not animated.
    const int lastTop = std::max(0, count() - kVisibleItems);
    setTopIndex(restore ? std::clamp(restore->top, 0, lastTop) : 0);
    emit scrolled(false);
    setHighlight(restore ? std::clamp(restore->highlight, 0, std::max(0, count() - 1)) : 0);
    setView(kList);
}

