/*
 * Drives the menu's navigation with a stack of MenuLevel values in levels_, always starting with
 * the home level; each opened screen is entered from that stack and its list loaded. User actions
 * (activate, back, select, the wheel and highlight moves) push or pop levels, move topIndex_ and
 * highlight_ within the list, or send commands to the host's fsCommand. The host's CMDLoadHD
 * variable is watched through TMovieBridge and acted on later from the event loop. Error and
 * no-data states go through showMessage, which cancels any request and empties the list before
 * setView.
 */
#include "flash/MenuNavigator.h"

#include "flash/ShockwaveFlashEx.h"
#include "platform/Dialogs.h"
#include "platform/OutsideAddress.h"

#include <QQmlEngine>
#include <QQmlPropertyMap>

#include <algorithm>

namespace {

const QString kHome = QStringLiteral("home");
const QString kList = QStringLiteral("list");
const QByteArray kRequestContentType = "text/xml; charset=UTF-8";

} // namespace

TMenuNavigator::TMenuNavigator(QObject *parent)
    : QObject(parent)
    , items_(new TMenuItemModel(this))
    , fetch_(new TMenuFetch(this))
{
    // counterText depends on both the count and the highlight, so a change to either re-announces
    // it.
    connect(items_, &TMenuItemModel::countChanged, this, &TMenuNavigator::countChanged);
    connect(this, &TMenuNavigator::countChanged, this, &TMenuNavigator::counterChanged);
    connect(this, &TMenuNavigator::highlightChanged, this, &TMenuNavigator::counterChanged);
    connect(fetch_, &TMenuFetch::answered, this, &TMenuNavigator::answerArrived);
    connect(fetch_, &TMenuFetch::failed, this, &TMenuNavigator::requestFailed);
    // From here on levels_ is never empty: back stops at one level, and showHome and
    // openLocalContent keep the first one, so levels_.last() is valid everywhere.
    levels_.append(HomeLevel());
}

TMenuNavigator::~TMenuNavigator() = default;

// ---------------------------------------------------------------- settings

void TMenuNavigator::setHost(QObject *host)
{
    // The old host's variable connection is dropped whatever the new host is. A host that is not a
    // TMovieBridge still gets commands but is not watched for variables.
    if (host_ == host)
        return;
    disconnect(hostVariables_);
    host_ = host;
    if (auto *bridge = qobject_cast<TMovieBridge *>(host))
        hostVariables_ = connect(bridge, &TMovieBridge::variableSet, this, &TMenuNavigator::hostVariableSet);
    emit hostChanged();
    // Checks CMDLoadHD once, for a value the host set before it was given.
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
    // A missing, zero or negative requestTimeoutMs gives 20 seconds.
    return ms > 0 ? ms : 20000;
}

QString TMenuNavigator::counterText() const
{
    // This is shown only when the list is longer than the three items on show; highlight 3 of 13
    // rows reads "4 of 13".
    return count() > kVisibleItems ? QStringLiteral("%1 of %2").arg(highlight_ + 1).arg(count()) : QString();
}

// ---------------------------------------------------------------- the host

void TMenuNavigator::sendCommand(const QString &command, const QString &argument)
{
    // The call is direct, so the host has acted on the command when this returns; without a host
    // nothing is sent.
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
    // The variable is set back to "0" before Local Content opens, so each "1" is acted on once.
    vars->insert(QStringLiteral("CMDLoadHD"), QStringLiteral("0"));
    openLocalContent();
}

// ---------------------------------------------------------------- navigation

void TMenuNavigator::showHome()
{
    cancelRequest();
    // Only the home level is kept; the request in flight was cancelled first, so its answer cannot
    // fill home.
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
    // The crumbs are the titles between home and the screen on show: levels home, Featured, Music,
    // Rock give "Featured › Music".
    for (qsizetype k = 1; k + 1 < levels_.size(); ++k)
        path << levels_.at(k).title;
    crumbs_ = path.join(QStringLiteral("  \u203a  "));
    emit screenChanged();
    keepPlace();
}

void TMenuNavigator::openLevel(const Level &next)
{
    // The current list's place is kept on its level before the new one goes on top, so back can
    // restore it.
    levels_.last().topIndex = topIndex_;
    levels_.last().highlight = highlight_;
    levels_.append(next);
    enter(next, next.source, nullptr);
}

void TMenuNavigator::enter(const Level &target, const Source &source, const Restore *restore)
{
    setScreen(target);
    // A level whose screen is home is shown by showHome instead of being loaded.
    if (target.screen == kHome) {
        showHome();
        return;
    }
    load(source, restore);
}

void TMenuNavigator::back()
{
    // At home there is nothing to go back to.
    if (levels_.size() <= 1)
        return;
    const Level leaving = levels_.takeLast();
    const Level previous = levels_.last();
    // Leaving a category of the featured tree asks the service for its parent's list.
    Source source = previous.source;
    // Otherwise the previous level's own source is read again, with its kept top and highlight.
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
    // Entry 4 only sends "options"; numbers outside 0 to 4 do nothing.
    if (entry == 4)
        sendCommand(QStringLiteral("options"), QStringLiteral("0"));
    else if (entry >= 0 && entry < 4)
        openLevel(HomeEntryLevel(entry));
}

void TMenuNavigator::openLocalContent()
{
    cancelRequest();
    // Whatever was open is dropped, so Local Content sits directly above home.
    levels_ = {levels_.first()};
    openLevel(HomeEntryLevel(3));
}

void TMenuNavigator::activate(int i)
{
    if (!items_->contains(i))
        return;
    const MenuRow r = items_->row(i);
    // Rows are dispatched by the kind fill gave them. Website rows open their website or feed,
    // User TV rows their playlist, and categories their level (inside a site when the list on show
    // is a site's). Any other row with an address is played.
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
    // The host gets the address, picture and title joined by "||"; a row without an address sends
    // nothing.
    if (!r.filename.isEmpty())
        sendCommand(QStringLiteral("download"), r.filename + QStringLiteral("||") + r.picture + QStringLiteral("||") + r.title);
}

void TMenuNavigator::removeEntry(int i)
{
    if (!items_->contains(i))
        return;
    // The command depends on the screen: delurl on User TV and delharddisk elsewhere, with the row
    // number as the argument.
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
    // A row is reported at most once: once setThanked has marked it, later calls return here.
    if (!r.canReport || r.thanked)
        return;
    MenuRequestFields fields;
    // The report carries the row's id as the dead field and goes to the same requestUrl as list
    // requests.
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
    // Reads the top level's list again from the start, with no restore.
    load(levels_.last().source, nullptr);
}

void TMenuNavigator::select(int deadSpotIndex)
{
    // Enter acts by view: on home it opens the highlighted entry. On a list, the dead-link spot
    // under the pointer wins over the highlighted row. On an error it retries, and loading and
    // nodata ignore it.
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
    // An unchanged value emits nothing.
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
    // The top is clamped to 0 through count minus 3, and the highlight is pulled into the three
    // rows on show: top 5 with highlight 2 moves the highlight to 5.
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
    // Wheel turns add up: 90 then 90 makes 180, which is one step with 60 left over. A positive
    // turn lowers the top, a negative one raises it.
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
        // Home has five entries, 0 to 4; views other than home and list ignore the keys.
        setHighlight(std::clamp(highlight_ + step, 0, 4));
        return;
    }
    if (view_ != kList)
        return;
    setHighlight(std::clamp(highlight_ + step, 0, std::max(0, count() - 1)));
    // The list scrolls only as far as needed to keep the highlight on show: moving from row 2 to 3
    // with top 0 scrolls to top 1.
    if (highlight_ < topIndex_)
        scrollTo(highlight_);
    else if (highlight_ > topIndex_ + kVisibleItems - 1)
        scrollTo(highlight_ - (kVisibleItems - 1));
}

// ---------------------------------------------------------------- states

void TMenuNavigator::showNoData()
{
    // The no-data text depends on the screen: local, usertv, or any other list.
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
    // An unknown kind shows the network texts.
    const auto text = texts.value(kind, texts.value(QStringLiteral("network")));
    showMessage(QStringLiteral("error"), QString::fromLatin1(text.first), QString::fromLatin1(text.second));
}

void TMenuNavigator::showMessage(const QString &state, const QString &headline, const QString &text)
{
    // Any request still in flight is cancelled and the list emptied before the state is shown.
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
    // An index outside the list gives an empty map.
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
    // Registration runs once, however often this is called.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    qmlRegisterType<TMenuNavigator>("Vistrella.Menu", 1, 0, "MenuNavigator");
    qmlRegisterUncreatableType<TMenuItemModel>("Vistrella.Menu", 1, 0, "MenuItemModel",
                                               QStringLiteral("The navigator makes its own list"));
}
