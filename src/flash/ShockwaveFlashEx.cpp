#include "flash/ShockwaveFlashEx.h"

#include "flash/MenuNavigator.h"

#include "platform/ProgramError.h"
#include "settings/SiteHosts.h"
#include "platform/Dialogs.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlPropertyMap>
#include <QQuickItem>
#include <QUrl>

#include <exception>

namespace {

// The types the scenes import are known before the first scene is compiled.
QWidget *registerSceneTypes(QWidget *parent)
{
    RegisterMenuSceneTypes();
    return parent;
}

// How long the menu waits for an answer of the service or a feed.
constexpr int kRequestTimeoutMs = 20000;

// Everything made for one load of a scene; deleting it takes the scene away, the item
// before the context it was created in.
class SceneParts : public QObject
{
public:
    explicit SceneParts(QObject *parent)
        : QObject(parent)
    {
    }
    ~SceneParts() override { delete item; }

    QPointer<QQuickItem> item;
};

// A path (absolute or relative to the working folder) or an address.
QUrl movieUrl(const QString &path)
{
    if (path.contains(QStringLiteral("://")))
        return QUrl(path);
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
}

QString percentDecoded(const QString &text)
{
    return QUrl::fromPercentEncoding(text.toUtf8());
}

} // namespace

// ---------------------------------------------------------------- the bridge

TMovieBridge::TMovieBridge(QObject *parent)
    : QObject(parent)
    , vars_(new QQmlPropertyMap(this))
{
}

QObject *TMovieBridge::vars() const
{
    return vars_;
}

void TMovieBridge::setPlaying(bool playing)
{
    if (playing_ == playing)
        return;
    playing_ = playing;
    emit playingChanged();
}

void TMovieBridge::setVariable(const QString &name, const QString &value)
{
    vars_->insert(name, value);
    // The map tells only of changes made by the scene itself; the host's are told here.
    if (attached_)
        emit variableSet(name);
}

void TMovieBridge::keep(const QString &name, const QVariant &value)
{
    if (!attached_)
        return;
    kept_.insert(name, value);
    emit keptChanged(name, value);
}

void TMovieBridge::detach()
{
    attached_ = false;
    setPlaying(false);
}

void TMovieBridge::fsCommand(const QString &command, const QString &argument)
{
    if (!attached_)
        return;
    // The handler runs to its end before the scene goes on (the scene relies on that,
    // e.g. it reloads a list right after asking for a deletion). A failure in it must
    // not unwind through the script engine: it is reported here and the scene goes on.
    try {
        emit this->command(command, argument);
    } catch (const ProgramError &error) {
        ReportFailure(error.message());
    } catch (const std::exception &error) {
        ReportFailure(QString::fromLocal8Bit(error.what()));
    }
}

// ---------------------------------------------------------------- the control

TShockwaveFlashEx::TShockwaveFlashEx(QWidget *parent)
    : QQuickWidget(registerSceneTypes(parent))
{
    // The host opens its own menu on the right release; no context menu event may
    // reach this control or travel on to its parents.
    setContextMenuPolicy(Qt::PreventContextMenu);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setClearColor(Qt::black);
}

TShockwaveFlashEx::~TShockwaveFlashEx()
{
    delete holder_;
    holder_ = nullptr;
}

QList<QPair<QString, QString>> TShockwaveFlashEx::ParseFlashVars(const QString &text)
{
    QList<QPair<QString, QString>> pairs;
    const QStringList parts = text.split(QLatin1Char('&'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        const qsizetype equals = part.indexOf(QLatin1Char('='));
        const QString name = percentDecoded(equals < 0 ? part : part.left(equals));
        const QString value = equals < 0 ? QString() : percentDecoded(part.mid(equals + 1));
        if (!name.isEmpty())
            pairs.append({name, value});
    }
    return pairs;
}

void TShockwaveFlashEx::setFlashVars(const QString &text)
{
    flashVars_ = text;
}

void TShockwaveFlashEx::setSceneSetting(const QString &name, const QVariant &value)
{
    settingOverrides_.insert(name, value);
}

QVariantMap TShockwaveFlashEx::sceneSettings() const
{
    const SiteHosts &hosts = Hosts();
    QVariantMap settings;
    settings.insert(QStringLiteral("requestUrl"), hosts.MenuRequestUrl);
    settings.insert(QStringLiteral("logoUrl"), hosts.SiteLogoUrl);
    settings.insert(QStringLiteral("dailymotionFeedUrl"), hosts.DailymotionFeedUrl);
    settings.insert(QStringLiteral("youTubeFeedUrl"), hosts.YouTubeFeedUrl);
    settings.insert(QStringLiteral("gubaFeedUrl"), hosts.GubaFeedUrl);
    settings.insert(QStringLiteral("jooxLabel"), hosts.JooxDomain);
    settings.insert(QStringLiteral("jooxHome"), QStringLiteral("http://www.") + hosts.JooxDomain + QLatin1Char('/'));
    settings.insert(QStringLiteral("podnixHome"), QStringLiteral("http://") + hosts.PodnixHost + QLatin1Char('/'));
    settings.insert(QStringLiteral("requestTimeoutMs"), kRequestTimeoutMs);
    for (auto it = settingOverrides_.cbegin(); it != settingOverrides_.cend(); ++it)
        settings.insert(it.key(), it.value());
    return settings;
}

void TShockwaveFlashEx::setReadyState(int state)
{
    readyState_ = state;
    emit readyStateChange(state);
}

void TShockwaveFlashEx::unload()
{
    if (!holder_)
        return;
    bridge_->detach();
    if (item_) {
        item_->setVisible(false);
        item_->setParentItem(nullptr);
    }
    // Later, not now: the old scene may be the one whose command led here, and its
    // script is still running.
    holder_->deleteLater();
    holder_ = nullptr;
    bridge_ = nullptr;
    context_ = nullptr;
    component_ = nullptr;
    item_ = nullptr;
}

void TShockwaveFlashEx::setMovie(const QString &path)
{
    movie_ = path;
    unload();
    setReadyState(0);

    const QUrl url = movieUrl(path);
    if (path.isEmpty() || !url.isLocalFile())
        return;  // a scene is program code: only our own files are run

    // A fresh context per load and no cached compilation: nothing of an earlier scene,
    // nor of an earlier version of the file, survives.
    QQmlEngine *qmlEngine = engine();
    qmlEngine->clearComponentCache();

    auto *parts = new SceneParts(this);
    holder_ = parts;
    context_ = new QQmlContext(qmlEngine->rootContext(), parts);
    bridge_ = new TMovieBridge(parts);
    for (const auto &[name, value] : ParseFlashVars(flashVars_))
        bridge_->variables()->insert(name, value);
    connect(bridge_, &TMovieBridge::command, this, &TShockwaveFlashEx::fsCommand);
    bridge_->setKept(kept_);
    connect(bridge_, &TMovieBridge::keptChanged, this,
            [this](const QString &name, const QVariant &value) { kept_.insert(name, value); });
    context_->setContextProperty(QStringLiteral("host"), bridge_);
    context_->setContextProperty(QStringLiteral("sites"), sceneSettings());

    component_ = new QQmlComponent(qmlEngine, url, QQmlComponent::PreferSynchronous, parts);
    if (component_->isLoading()) {
        QQmlComponent *loading = component_;
        connect(loading, &QQmlComponent::statusChanged, this, [this, loading] {
            if (loading == component_ && !loading->isLoading())
                createScene();
        });
        return;
    }
    createScene();
}

void TShockwaveFlashEx::createScene()
{
    if (!component_->isReady()) {
        qWarning().noquote() << "The scene" << movie_ << "could not be loaded:" << component_->errorString();
        return;
    }
    QObject *object = component_->beginCreate(context_);
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item) {
        component_->completeCreate();
        delete object;
        qWarning().noquote() << "The scene" << movie_ << "has no visual root item";
        return;
    }
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    static_cast<SceneParts *>(holder_)->item = item;
    item_ = item;
    item->setParentItem(quickWindow()->contentItem());
    item->setSize(size());
    component_->completeCreate();
    item->forceActiveFocus();
    setReadyState(4);
}

void TShockwaveFlashEx::Stop()
{
    if (bridge_)
        bridge_->setPlaying(false);
}

void TShockwaveFlashEx::SetVariable(const QString &name, const QString &value)
{
    if (bridge_ && !name.isEmpty())
        bridge_->setVariable(name, value);
}

QString TShockwaveFlashEx::GetVariable(const QString &name) const
{
    if (!bridge_)
        return QString();
    const QVariant value = bridge_->variables()->value(name);
    return value.isValid() ? value.toString() : QString();
}

void TShockwaveFlashEx::keyPressEvent(QKeyEvent *event)
{
    QQuickWidget::keyPressEvent(event);
    if (keepsUnusedKeys_)
        event->accept();
}

void TShockwaveFlashEx::keyReleaseEvent(QKeyEvent *event)
{
    QQuickWidget::keyReleaseEvent(event);
    if (keepsUnusedKeys_)
        event->accept();
}

void TShockwaveFlashEx::resizeEvent(QResizeEvent *event)
{
    QQuickWidget::resizeEvent(event);
    if (item_)
        item_->setSize(size());
}

// ---------------------------------------------------------------- mouse handling
//
// First the host is told (OnMouseDown, OnMouseUp, OnClick, OnMouseMove, the popup menu),
// then the event is passed to the scene or swallowed:
// - a right press reaches the scene only when Menu is on;
// - left presses, releases and double clicks and right releases are swallowed while
//   LockMouseClick is on;
// - everything else passes.
// No mouse event goes on to the widgets underneath, as none leaves a Flash control: the
// host has its own events for them.

void TShockwaveFlashEx::mousePressEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    bool pass = true;
    if (event->button() == Qt::LeftButton) {
        emit OnMouseDown(Qt::LeftButton, event->modifiers(), at.x(), at.y());
        pressed_ = true;
        pass = !lockMouseClick_;
    } else if (event->button() == Qt::RightButton) {
        pressed_ = true;
        pass = menu_;
    }
    if (pass)
        QQuickWidget::mousePressEvent(event);
    // Never on to the widgets underneath: the host learns of it through the events above.
    event->accept();
}

void TShockwaveFlashEx::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    bool pass = true;
    if (event->button() == Qt::LeftButton) {
        emit OnMouseUp(Qt::LeftButton, event->modifiers(), at.x(), at.y());
        if (pressed_)
            emit OnClick();
        pressed_ = false;
        pass = !lockMouseClick_;
    } else if (event->button() == Qt::RightButton) {
        if (popupMenu_ && pressed_) {
            pressed_ = false;
            popupMenu_->popup(mapToGlobal(at));
        }
        pass = !lockMouseClick_;
    }
    if (pass)
        QQuickWidget::mouseReleaseEvent(event);
    event->accept();
}

void TShockwaveFlashEx::mouseDoubleClickEvent(QMouseEvent *event)
{
    bool pass = true;
    if (event->button() == Qt::LeftButton)
        pass = !lockMouseClick_;
    else if (event->button() == Qt::RightButton)
        pass = menu_;  // the second press of a right double click: a right press
    if (pass)
        QQuickWidget::mouseDoubleClickEvent(event);
    // The scene's, whether it used it or not: the widgets underneath (the video panel,
    // whose double click switches fullscreen) must not act on it a second time.
    event->accept();
}

void TShockwaveFlashEx::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    emit OnMouseMove(event->modifiers(), at.x(), at.y());
    QQuickWidget::mouseMoveEvent(event);
    // The host has had it through OnMouseMove.
    event->accept();
}
