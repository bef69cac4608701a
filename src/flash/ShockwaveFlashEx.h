#pragma once
#include <QMenu>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWidget>
#include <QString>
#include <QVariantMap>

class QQmlContext;
class QQmlComponent;
class QQmlPropertyMap;

// What a scene sees of its host, as the context property "host":
// - host.vars: the scene's variables, text values the host sets and reads by name
//   (SetVariable, GetVariable); the scene acts on a command variable once it is set and
//   sets it back to its idle value;
// - host.variableSet(name): the host has just set a variable; the scene reacts to it
//   rather than looking at its variables on a clock;
// - host.fsCommand(command, argument): a command from the scene to the host;
// - host.playing: false once the host has stopped the scene (its clocks should halt);
// - keep(name, value), kept(name) (from C++): values kept across loads of the control.
// Each load gets its own bridge; once the scene is unloaded its commands go nowhere.
class TMovieBridge : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *vars READ vars CONSTANT)
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)
public:
    explicit TMovieBridge(QObject *parent = nullptr);

    QObject *vars() const;
    QQmlPropertyMap *variables() const { return vars_; }
    // A variable set by the host: stored, then announced with variableSet.
    void setVariable(const QString &name, const QString &value);
    bool playing() const { return playing_; }
    void setPlaying(bool playing);
    // Cuts the scene off: no more commands, clocks stopped.
    void detach();

    Q_INVOKABLE void fsCommand(const QString &command, const QString &argument);

    // Values the host keeps for its scenes (the menu's place): kept by one scene, found
    // by the next one loaded in the same control.
    void keep(const QString &name, const QVariant &value);
    QVariant kept(const QString &name) const { return kept_.value(name); }
    void setKept(const QVariantMap &values) { kept_ = values; }

signals:
    void command(const QString &command, const QString &argument);
    void keptChanged(const QString &name, const QVariant &value);
    void playingChanged();
    void variableSet(const QString &name);

private:
    QQmlPropertyMap *vars_;
    QVariantMap kept_;
    bool playing_ = true;
    bool attached_ = true;
};

// The movie host control: shows a scene (a QML file, loaded by path) and keeps the
// operations and events of the Flash control it stands in for. Mouse messages are
// examined before the scene gets them: the host learns of presses, releases, moves and
// clicks, a right click opens the owner's popup menu, and LockMouseClick keeps clicks
// from the scene.
//
// Besides "host" the scene finds "sites": the addresses it contacts (the request
// service, the logo folder, the feeds, the sites' home addresses) taken from the host
// settings in force when it is loaded, plus any value given with setSceneSetting.
class TShockwaveFlashEx : public QQuickWidget
{
    Q_OBJECT
    Q_PROPERTY(QString Movie READ Movie WRITE setMovie)
    Q_PROPERTY(QString FlashVars READ FlashVars WRITE setFlashVars)
    Q_PROPERTY(bool Menu READ Menu WRITE setMenu)
    Q_PROPERTY(bool LockMouseClick READ LockMouseClick WRITE setLockMouseClick)
public:
    explicit TShockwaveFlashEx(QWidget *parent = nullptr);
    ~TShockwaveFlashEx() override;

    // Loads the scene at a local path; writing it again restarts it from the start.
    // Anything but a local file (a web address) is not loaded: the control stays empty.
    QString Movie() const { return movie_; }
    void setMovie(const QString &path);

    // name=value pairs joined by "&", percent-encoded; the next loaded scene finds them
    // set as variables.
    QString FlashVars() const { return flashVars_; }
    void setFlashVars(const QString &text);

    // Stops the running scene's clocks; it stays on show until the next load.
    void Stop();

    void SetVariable(const QString &name, const QString &value);
    // The variable's value as text; empty when it is not set or no scene runs.
    QString GetVariable(const QString &name) const;

    // Whether right presses reach the scene (a scene's own menu); false by default.
    bool Menu() const { return menu_; }
    void setMenu(bool on) { menu_ = on; }

    bool LockMouseClick() const { return lockMouseClick_; }
    void setLockMouseClick(bool on) { lockMouseClick_ = on; }

    // Whether keys the scene leaves unused end here rather than going on to the parent
    // widgets (whose own keys, such as the window's transport keys, they would work).
    bool KeepsUnusedKeys() const { return keepsUnusedKeys_; }
    void setKeepsUnusedKeys(bool on) { keepsUnusedKeys_ = on; }

    // The menu a right click over the control opens; set by the owner.
    QMenu *PopupMenu() const { return popupMenu_; }
    void setPopupMenu(QMenu *menu) { popupMenu_ = menu; }

    // 0 while a scene loads, 4 once it runs; stays 0 when it could not be loaded.
    int ReadyState() const { return readyState_; }

    // The running scene's root item (null when none).
    QQuickItem *scene() const { return item_; }

    // A value the next loaded scene finds in "sites" (replacing the setting's own).
    void setSceneSetting(const QString &name, const QVariant &value);
    // What a scene loaded now would find in "sites".
    QVariantMap sceneSettings() const;

    // Parses a FlashVars text: pairs split at "&", name and value at the first "=",
    // both percent-decoded; empty pairs are skipped.
    static QList<QPair<QString, QString>> ParseFlashVars(const QString &text);

signals:
    void fsCommand(const QString &command, const QString &argument);
    void readyStateChange(int newState);
    void OnMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void OnMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void OnMouseMove(Qt::KeyboardModifiers shift, int x, int y);
    void OnClick();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void unload();
    void createScene();
    void setReadyState(int state);

    QString movie_;
    QString flashVars_;
    bool menu_ = false;
    bool lockMouseClick_ = false;
    bool keepsUnusedKeys_ = false;
    bool pressed_ = false;
    int readyState_ = 0;
    QPointer<QMenu> popupMenu_;
    QVariantMap settingOverrides_;
    QVariantMap kept_;  // what the scenes keep across loads

    // The running scene and what was made for it; all of it goes at the next load.
    QObject *holder_ = nullptr;
    TMovieBridge *bridge_ = nullptr;
    QQmlContext *context_ = nullptr;
    QQmlComponent *component_ = nullptr;
    QPointer<QQuickItem> item_;
};
