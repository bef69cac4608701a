#include "flash/MenuNavigator.h"

#include "flash/ShockwaveFlashEx.h"
#include "platform/Dialogs.h"
#include "platform/OutsideAddress.h"
#include "platform/TextDecoding.h"

#include <QFile>
#include <QQmlEngine>
#include <QQmlPropertyMap>

#include <algorithm>

namespace {

const QString kHome = QStringLiteral("home");
const QString kList = QStringLiteral("list");
const QByteArray kRequestContentType = "text/xml; charset=UTF-8";
const QByteArray kFeedContentType = "text/plain;charset=UTF-8";

} // namespace

TMenuNavigator::TMenuNavigator(QObject *parent)
    : QObject(parent)
    , items_(new TMenuItemModel(this))
    , fetch_(new TMenuFetch(this))
{
    connect(items_, &TMenuItemModel::countChanged, this, &TMenuNavigator::countChanged);
    connect(this, &TMenuNavigator::countChanged, this, &TMenuNavigator::counterChanged);
    connect(this, &TMenuNavigator::highlightChanged, this, &TMenuNavigator::counterChanged);
    connect(fetch_, &TMenuFetch::answered, this, &TMenuNavigator::answerArrived);
    connect(fetch_, &TMenuFetch::failed, this, &TMenuNavigator::requestFailed);
    levels_.append(HomeLevel());
}

TMenuNavigator::~TMenuNavigator() = default;

// ---------------------------------------------------------------- settings

void TMenuNavigator::setHost(QObject *host)
{
    if (host_ == host)
        return;
    disconnect(hostVariables_);
    host_ = host;
    if (auto *bridge = qobject_cast<TMovieBridge *>(host))
        hostVariables_ = connect(bridge, &TMovieBridge::variableSet, this, &TMenuNavigator::hostVariableSet);
    emit hostChanged();
    hostVariableSet(QStringLiteral("CMDLoadHD"));
}

void TMenuNavigator::hostVariableSet(const QString &name)
{
    // Later, not inside the host's SetVariable: the host goes on with its own work first,
    // as it did when the menu looked at its variables on the next frame.
    if (name == QLatin1String("CMDLoadHD"))
        QMetaObject::invokeMethod(this, &TMenuNavigator::takeHostCommand, Qt::QueuedConnection);
}

void TMenuNavigator::setSites(const QVariantMap &sites)
{
    sites_ = sites;
    emit sitesChanged();
}

void TMenuNavigator::setFolder(const QUrl &folder)
{
    if (folder_ == folder)
        return;
    folder_ = folder;
    emit folderChanged();
}

QString TMenuNavigator::site(const char *name) const
{
    return sites_.value(QString::fromLatin1(name)).toString();
}

int TMenuNavigator::requestTimeoutMs() const
{
    const int ms = sites_.value(QStringLiteral("requestTimeoutMs")).toInt();
    return ms > 0 ? ms : 20000;
}

QString TMenuNavigator::counterText() const
{
    return count() > kVisibleItems ? QStringLiteral("%1 of %2").arg(highlight_ + 1).arg(count()) : QString();
}

// ---------------------------------------------------------------- the host

void TMenuNavigator::sendCommand(const QString &command, const QString &argument)
{
    if (host_)
        QMetaObject::invokeMethod(host_, "fsCommand", Qt::DirectConnection, Q_ARG(QString, command),
                                  Q_ARG(QString, argument));
}

void TMenuNavigator::takeHostCommand()
{
    // A stopped scene acts on nothing.
    if (!host_ || host_->property("playing") == QVariant(false))
        return;
    auto *vars = qobject_cast<QQmlPropertyMap *>(host_->property("vars").value<QObject *>());
    if (!vars || vars->value(QStringLiteral("CMDLoadHD")).toString() != QLatin1String("1"))
        return;
    vars->insert(QStringLiteral("CMDLoadHD"), QStringLiteral("0"));
    openLocalContent();
}

// ---------------------------------------------------------------- navigation

void TMenuNavigator::showHome()
{
    cancelRequest();
    levels_ = {levels_.first()};
    setScreen(levels_.first());
    items_->clear();
    emit listCleared();
    setTopIndex(0);
    setHighlight(0);
    setView(kHome);
}

void TMenuNavigator::setScreen(const Level &level)
{
    screen_ = level.screen;
    title_ = level.title;
    note_ = level.note;
    QStringList path;
    for (qsizetype k = 1; k + 1 < levels_.size(); ++k)
        path << levels_.at(k).title;
    crumbs_ = path.join(QStringLiteral("  \u203a  "));
    emit screenChanged();
    keepPlace();
}

void TMenuNavigator::openLevel(const Level &next)
{
    levels_.last().topIndex = topIndex_;
    levels_.last().highlight = highlight_;
    levels_.append(next);
    enter(next, next.source, nullptr);
}

void TMenuNavigator::enter(const Level &target, const Source &source, const Restore *restore)
{
    setScreen(target);
    if (target.screen == kHome) {
        showHome();
        return;
    }
    load(source, restore);
}

void TMenuNavigator::back()
{
    if (levels_.size() <= 1)
        return;
    const Level leaving = levels_.takeLast();
    const Level previous = levels_.last();
    // Leaving a category of the featured tree asks the service for its parent's list.
    Source source = previous.source;
    if (!leaving.categoryId.isEmpty()) {
        source = Source();
        source.type = Source::Type::Request;
        source.fields.parent = leaving.categoryId;
    }
    const Restore restore{previous.topIndex, previous.highlight};
    enter(previous, source, &restore);
}

void TMenuNavigator::openHomeEntry(int entry)
{
    if (entry == 4)
        sendCommand(QStringLiteral("options"), QStringLiteral("0"));
    else if (entry >= 0 && entry < 4)
        openLevel(HomeEntryLevel(entry));
}

void TMenuNavigator::openLocalContent()
{
    cancelRequest();
    levels_ = {levels_.first()};
    openLevel(HomeEntryLevel(3));
}

void TMenuNavigator::activate(int i)
{
    if (!items_->contains(i))
        return;
    const MenuRow r = items_->row(i);
    if (r.kind == QLatin1String("online")) {
        openLevel(WebsiteLevel(r.filename, r.title, sites_));
    } else if (r.kind == QLatin1String("usertv")) {
        if (!r.filename.isEmpty())
            openLevel(PlaylistLevel(r.titleLine, r.filename));
    } else if (r.isCategory) {
        if (!r.itemId.isEmpty())
            openLevel(CategoryLevel(r.titleLine, r.itemId, levels_.last().screen == QLatin1String("site")));
    } else if (!r.filename.isEmpty()) {
        // A list from the network may not have the player open files of this computer.
        if (r.fromOutside && !IsOutsideAddressAllowed(r.filename)) {
            Dialogs::Notice(nullptr, OutsideAddressRefusal(r.filename));
            return;
        }
        // The menu comes back to this list, this row lit, once the clip is over.
        setHighlight(i);
        keepPlace(i);
        sendCommand(QStringLiteral("playItem"), r.filename);
        sendCommand(QStringLiteral("playDurationString"), r.durationText);
        sendCommand(QStringLiteral("playDuration"), r.durationValue);
    }
}

void TMenuNavigator::download(int i)
{
    if (!items_->contains(i))
        return;
    const MenuRow &r = items_->row(i);
    if (!r.filename.isEmpty())
        sendCommand(QStringLiteral("download"), r.filename + QStringLiteral("||") + r.picture + QStringLiteral("||") + r.title);
}

void TMenuNavigator::removeEntry(int i)
{
    if (!items_->contains(i))
        return;
    sendCommand(screen_ == QLatin1String("usertv") ? QStringLiteral("delurl") : QStringLiteral("delharddisk"),
                QString::number(i));
    // The host has dealt with it by now: read the list again, staying where we were.
    const Restore restore{topIndex_, highlight_};
    load(levels_.last().source, &restore);
}

void TMenuNavigator::reportDead(int i)
{
    if (!items_->contains(i))
        return;
    const MenuRow &r = items_->row(i);
    if (!r.canReport || r.thanked)
        return;
    MenuRequestFields fields;
    fields.dead = r.itemId;
    fetch_->postAside(QUrl(site("requestUrl")), MenuRequestBody(fields).toUtf8(), kRequestContentType);
    items_->setThanked(i);
}

void TMenuNavigator::addEntry()
{
    sendCommand(screen_ == QLatin1String("usertv") ? QStringLiteral("urlwizard") : QStringLiteral("addlocal"),
                QString());
}

void TMenuNavigator::retry()
{
    load(levels_.last().source, nullptr);
}

void TMenuNavigator::select(int deadSpotIndex)
{
    if (view_ == kHome)
        openHomeEntry(highlight_);
    else if (view_ == kList && deadSpotIndex >= 0)
        reportDead(deadSpotIndex);
    else if (view_ == kList)
        activate(highlight_);
    else if (view_ == QLatin1String("error"))
        retry();
}

// ---------------------------------------------------------------- scrolling

void TMenuNavigator::setHighlight(int highlight)
{
    if (highlight_ == highlight)
        return;
    highlight_ = highlight;
    emit highlightChanged();
}

void TMenuNavigator::setTopIndex(int top)
{
    if (topIndex_ == top)
        return;
    topIndex_ = top;
    emit topIndexChanged();
}

void TMenuNavigator::scrollTo(int top)
{
    const int lastTop = std::max(0, count() - kVisibleItems);
    setTopIndex(std::clamp(top, 0, lastTop));
    emit scrolled(true);
    if (highlight_ < topIndex_)
        setHighlight(topIndex_);
    else if (highlight_ > topIndex_ + kVisibleItems - 1)
        setHighlight(std::min(count() - 1, topIndex_ + kVisibleItems - 1));
}

void TMenuNavigator::wheel(int angle)
{
    wheelRest_ += angle;
    const int steps = wheelRest_ / 120;  // towards zero: a part of a notch waits for the rest
    if (steps != 0) {
        wheelRest_ -= steps * 120;
        scrollTo(topIndex_ - steps);
    }
}

void TMenuNavigator::moveHighlight(int step)
{
    if (view_ == kHome) {
        setHighlight(std::clamp(highlight_ + step, 0, 4));
        return;
    }
    if (view_ != kList)
        return;
    setHighlight(std::clamp(highlight_ + step, 0, std::max(0, count() - 1)));
    if (highlight_ < topIndex_)
        scrollTo(highlight_);
    else if (highlight_ > topIndex_ + kVisibleItems - 1)
        scrollTo(highlight_ - (kVisibleItems - 1));
}

// ---------------------------------------------------------------- loading a list

void TMenuNavigator::cancelRequest()
{
    fetch_->cancel();
    reading_ = Reading::None;
}

QUrl TMenuNavigator::listUrl(const QString &name) const
{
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
    cancelRequest();
    ++loadSerial_;
    emit loadSerialChanged();
    items_->clear();
    setTopIndex(0);
    setHighlight(0);
    emit listCleared();
    restorePending_ = restore != nullptr;
    pendingRestore_ = restore ? *restore : Restore();
    if (source.type == Source::Type::Websites) {
        fill(websiteRecords(), false, false, restore);
        return;
    }
    if (QQmlEngine *engine = qmlEngine(this))
        fetch_->setNetwork(engine->networkAccessManager());

    switch (source.type) {
    case Source::Type::Request:
        loadingNote_ = QStringLiteral("Asking the video service");
        setView(QStringLiteral("loading"));
        reading_ = Reading::Service;
        fetch_->post(QUrl(site("requestUrl")), MenuRequestBody(source.fields).toUtf8(), kRequestContentType,
                     requestTimeoutMs());
        break;
    case Source::Type::Feed:
        loadingNote_ = QStringLiteral("Reading the feed");
        setView(QStringLiteral("loading"));
        reading_ = Reading::Feed;
        fetch_->post(QUrl(source.url), QByteArray(), kFeedContentType, requestTimeoutMs());
        break;
    case Source::Type::File: {
        const QUrl url = listUrl(source.url);
        const bool local = url.isLocalFile();
        loadingNote_ = local ? QStringLiteral("Reading your list") : QStringLiteral("Fetching the playlist");
        setView(QStringLiteral("loading"));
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
    if (file.size() > 3 * TMenuFetch::kMaxAnswer + 3) {
        showError(QStringLiteral("large"));
        return;
    }
    const QString text = DecodeText(file.readAll());
    if (text.isEmpty()) {
        showNoData();
        return;
    }
    if (text.size() > TMenuFetch::kMaxAnswer) {
        showError(QStringLiteral("large"));
        return;
    }
    const MenuAnswer answer = ReadListFile(text, source.root);
    if (answer.outcome != MenuAnswer::Outcome::Records)
        showNoData();
    else
        fill(answer.records, false, false, restore);
}

void TMenuNavigator::answerArrived(const QString &text)
{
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
            showMessage(QStringLiteral("nodata"), QStringLiteral("Nothing to show here"),
                        answer.reason.isEmpty()
                            ? QStringLiteral("The video service has nothing for this list.")
                            : QStringLiteral("The video service has nothing for this list (%1).").arg(answer.reason));
            break;
        case MenuAnswer::Outcome::Records:
            fill(answer.records, levels_.last().reportable, true, restoring);
            break;
        }
        break;
    }
    case Reading::Feed: {
        const MenuAnswer answer = ReadFeed(text);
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
        row.canReport = reportable && !r.filename.isEmpty() && !r.id.isEmpty();
        row.fromOutside = fromOutside;
        row.titleLine = OneLine(r.title);
        row.filenameLine = OneLine(r.filename);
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
    const int lastTop = std::max(0, count() - kVisibleItems);
    setTopIndex(restore ? std::clamp(restore->top, 0, lastTop) : 0);
    emit scrolled(false);
    setHighlight(restore ? std::clamp(restore->highlight, 0, std::max(0, count() - 1)) : 0);
    setView(kList);
}

// ---------------------------------------------------------------- states

void TMenuNavigator::showNoData()
{
    if (screen_ == QLatin1String("local"))
        showMessage(QStringLiteral("nodata"), QStringLiteral("No videos yet"),
                    QStringLiteral("Videos you download or add with the button below appear here."));
    else if (screen_ == QLatin1String("usertv"))
        showMessage(QStringLiteral("nodata"), QStringLiteral("No playlists yet"),
                    QStringLiteral("Playlists you make in the playlist wizard appear here."));
    else
        showMessage(QStringLiteral("nodata"), QStringLiteral("This playlist is empty"),
                    QStringLiteral("There is nothing in it to play."));
}

void TMenuNavigator::showError(const QString &kind)
{
    static const QHash<QString, std::pair<const char *, const char *>> texts{
        {QStringLiteral("network"),
         {"Could not connect", "The server did not answer. Check your internet connection and try again."}},
        {QStringLiteral("status"), {"The server turned the request down", "It may be busy or gone. Try again later."}},
        {QStringLiteral("timeout"), {"No answer in time", "The server took too long to answer. Try again later."}},
        {QStringLiteral("unreadable"),
         {"Could not read the answer", "The server sent something that is not a list of videos."}},
        {QStringLiteral("foreign"),
         {"Could not read the answer", "The server sent a kind of list this menu does not know."}},
        {QStringLiteral("large"), {"The answer is too large", "The server sent more than this menu can show."}},
        {QStringLiteral("missing"), {"Could not open the list", "The file could not be read."}},
    };
    const auto text = texts.value(kind, texts.value(QStringLiteral("network")));
    showMessage(QStringLiteral("error"), QString::fromLatin1(text.first), QString::fromLatin1(text.second));
}

void TMenuNavigator::showMessage(const QString &state, const QString &headline, const QString &text)
{
    cancelRequest();
    items_->clear();
    message_ = headline;
    detail_ = text;
    setView(state);
}

void TMenuNavigator::setView(const QString &view)
{
    view_ = view;
    emit viewChanged();
    emit viewShown();
}

QStringList TMenuNavigator::titles() const
{
    QStringList all;
    all.reserve(count());
    for (int k = 0; k < count(); ++k)
        all << items_->row(k).title;
    return all;
}

QVariantMap TMenuNavigator::entry(int i) const
{
    if (!items_->contains(i))
        return {};
    const MenuRow &r = items_->row(i);
    return {{QStringLiteral("kind"), r.kind},
            {QStringLiteral("title"), r.title},
            {QStringLiteral("filename"), r.filename},
            {QStringLiteral("picture"), r.picture},
            {QStringLiteral("durationText"), r.durationText},
            {QStringLiteral("isCategory"), r.isCategory},
            {QStringLiteral("thanked"), r.thanked}};
}

void RegisterMenuSceneTypes()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    qmlRegisterType<TMenuNavigator>("Vistrella.Menu", 1, 0, "MenuNavigator");
    qmlRegisterUncreatableType<TMenuItemModel>("Vistrella.Menu", 1, 0, "MenuItemModel",
                                               QStringLiteral("The navigator makes its own list"));
}
