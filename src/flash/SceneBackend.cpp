/*
 * Chooses the scene graph's renderer, software or OpenGL, from a setting and from what the machine
 * reports. ProbeGraphics gathers the drivers behind the render nodes, whether the X server offers
 * direct rendering, and whether the environment forces software. HasHardwareRenderer picks OpenGL
 * only when software is not forced, direct rendering is offered and some render node has a
 * hardware driver. ApplySceneBackend reads the setting, probes and hands the result to
 * QQuickWindow, which must happen before the first scene window is created.
 */
#include "flash/SceneBackend.h"

#include "settings/SettingsFile.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <xcb/xcb.h>

namespace {

// Kernel drivers of render nodes that have no graphics processor behind them.
bool isSoftwareDriver(const QString &driver)
{
    static const QStringList software{QStringLiteral("vgem"), QStringLiteral("vkms")};
    // An empty name, from a node whose driver link could not be read, also counts as software.
    return driver.isEmpty() || software.contains(driver);
}

QStringList renderNodeDrivers()
{
    QStringList drivers;
    const QDir drm(QStringLiteral("/sys/class/drm"));
    const QStringList nodes = drm.entryList({QStringLiteral("renderD*")}, QDir::Dirs | QDir::System);
    for (const QString &node : nodes) {
        const QFileInfo link(drm.filePath(node) + QStringLiteral("/device/driver"));
        // The driver's name is the last part of the device/driver link's target.
        drivers << QFileInfo(link.symLinkTarget()).fileName();
    }
    return drivers;
}

bool xServerHasExtension(xcb_connection_t *connection, const char *name)
{
    const xcb_query_extension_cookie_t cookie =
        xcb_query_extension(connection, uint16_t(qstrlen(name)), name);
    xcb_query_extension_reply_t *reply = xcb_query_extension_reply(connection, cookie, nullptr);
    const bool present = reply && reply->present;
    // xcb_query_extension_reply waits for the server's answer; a failed request gives no reply and
    // counts as absent.
    free(reply);
    return present;
}

bool displayRendersDirect()
{
    auto *app = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = app ? app->connection() : nullptr;
    // Without an X11 connection, as on other display servers, direct rendering counts as absent,
    // and the automatic choice falls to software.
    if (!connection)
        return false;
    return xServerHasExtension(connection, "DRI3") || xServerHasExtension(connection, "DRI2");
}

bool softwareForced()
{
    const QByteArray always = qgetenv("LIBGL_ALWAYS_SOFTWARE").trimmed();
    // Any value except empty, "0" or "false" (in any letter case) forces software, so "1" and
    // "yes" both do.
    if (!always.isEmpty() && always != "0" && always.compare("false", Qt::CaseInsensitive) != 0)
        return true;
    const QByteArray gallium = qgetenv("GALLIUM_DRIVER").trimmed().toLower();
    return gallium == "llvmpipe" || gallium == "softpipe" || gallium == "swr";
}

} // namespace

bool HasHardwareRenderer(const GraphicsFacts &facts)
{
    if (facts.softwareForced || !facts.displayRendersDirect)
        return false;
    for (const QString &driver : facts.renderNodeDrivers)
        if (!isSoftwareDriver(driver))
            return true;
    return false;
}

SceneBackend ChooseSceneBackend(const QString &setting, const GraphicsFacts &facts)
{
    const QString value = setting.trimmed().toLower();
    if (value == QLatin1String("software"))
        return SceneBackend::Software;
    if (value == QLatin1String("opengl"))
        return SceneBackend::OpenGL;
    // Any other value, such as the default "auto" or a misspelling, leaves the choice to the
    // probe; " OpenGL " matches above after trimming and lowering.
    return HasHardwareRenderer(facts) ? SceneBackend::OpenGL : SceneBackend::Software;
}

GraphicsFacts ProbeGraphics()
{
    GraphicsFacts facts;
    facts.renderNodeDrivers = renderNodeDrivers();
    facts.displayRendersDirect = displayRendersDirect();
    facts.softwareForced = softwareForced();
    return facts;
}

void SetSceneBackend(SceneBackend backend)
{
    // The choice takes effect only for scene windows created after this call.
    QQuickWindow::setGraphicsApi(backend == SceneBackend::Software ? QSGRendererInterface::Software
                                                                   : QSGRendererInterface::OpenGL);
}

SceneBackend ApplySceneBackend(const TIniFile &settings)
{
    const QString setting =
        settings.ReadString(QStringLiteral("main"), QLatin1String(kSceneBackendKey), QStringLiteral("auto"));
    const SceneBackend backend = ChooseSceneBackend(setting, ProbeGraphics());
    SetSceneBackend(backend);
    return backend;
}
