// The scenes' rendering backend: the choice from the setting and the machine's graphics,
// and the setting in vistrella.ini reaching the scene windows.
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTemporaryDir>
#include <QTest>

#include "flash/SceneBackend.h"
#include "flash/ShockwaveFlashEx.h"
#include "settings/SettingsFile.h"

Q_DECLARE_METATYPE(SceneBackend)

namespace {

GraphicsFacts facts(const QStringList &drivers, bool direct, bool forced = false)
{
    GraphicsFacts f;
    f.renderNodeDrivers = drivers;
    f.displayRendersDirect = direct;
    f.softwareForced = forced;
    return f;
}

const GraphicsFacts kGpu = facts({QStringLiteral("i915")}, true);
const GraphicsFacts kNoGpu = facts({}, false);

} // namespace

class TestSceneBackend : public QObject
{
    Q_OBJECT
private slots:
    void choice_data();
    void choice();
    void settingReachesTheScene_data();
    void settingReachesTheScene();
    void probeHonoursForcedSoftware();
};

void TestSceneBackend::choice_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<GraphicsFacts>("machine");
    QTest::addColumn<SceneBackend>("expected");

    // The explicit values hold whatever the machine has.
    QTest::newRow("software on a GPU") << "software" << kGpu << SceneBackend::Software;
    QTest::newRow("opengl without a GPU") << "opengl" << kNoGpu << SceneBackend::OpenGL;
    QTest::newRow("case and blanks") << "  OpenGL " << kNoGpu << SceneBackend::OpenGL;
    QTest::newRow("Software capitalised") << "Software" << kGpu << SceneBackend::Software;

    // Automatic: OpenGL only where a graphics processor draws for this display.
    QTest::newRow("auto, GPU") << "auto" << kGpu << SceneBackend::OpenGL;
    QTest::newRow("auto, no render node") << "auto" << kNoGpu << SceneBackend::Software;
    QTest::newRow("auto, GPU but a virtual display")
        << "auto" << facts({QStringLiteral("amdgpu")}, false) << SceneBackend::Software;
    QTest::newRow("auto, only a virtual render node")
        << "auto" << facts({QStringLiteral("vgem")}, true) << SceneBackend::Software;
    QTest::newRow("auto, a virtual and a real node")
        << "auto" << facts({QStringLiteral("vkms"), QStringLiteral("nouveau")}, true) << SceneBackend::OpenGL;
    QTest::newRow("auto, software forced by the environment")
        << "auto" << facts({QStringLiteral("i915")}, true, true) << SceneBackend::Software;

    // Not set, or a value the program does not know: as automatic.
    QTest::newRow("empty, GPU") << "" << kGpu << SceneBackend::OpenGL;
    QTest::newRow("empty, no GPU") << "" << kNoGpu << SceneBackend::Software;
    QTest::newRow("unknown, GPU") << "vulkan" << kGpu << SceneBackend::OpenGL;
    QTest::newRow("unknown, no GPU") << "fast" << kNoGpu << SceneBackend::Software;
}

void TestSceneBackend::choice()
{
    QFETCH(QString, setting);
    QFETCH(GraphicsFacts, machine);
    QFETCH(SceneBackend, expected);
    QCOMPARE(ChooseSceneBackend(setting, machine), expected);
}

// The value in the real settings file sets the process-wide backend, and the scene window
// draws with it. Qt fixes the backend at its first use in a process, so one value is
// tried here: the other is the same call with the other argument.
void TestSceneBackend::settingReachesTheScene_data()
{
    QTest::addColumn<QString>("iniText");
    QTest::addColumn<SceneBackend>("expected");
    QTest::newRow("software, written on Windows")
        << "[hosts]\r\nserviceRoot=\r\n[main]\r\nwidth=550\r\nscenebackend=software\r\n" << SceneBackend::Software;
}

void TestSceneBackend::settingReachesTheScene()
{
    QFETCH(QString, iniText);
    QFETCH(SceneBackend, expected);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("vistrella.ini"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(iniText.toUtf8());
    file.close();

    QCOMPARE(ApplySceneBackend(TIniFile(path)), expected);

    TShockwaveFlashEx control;
    control.resize(200, 150);
    control.show();
    QVERIFY(QTest::qWaitForWindowExposed(&control));
    QTRY_VERIFY_WITH_TIMEOUT(control.quickWindow()->rendererInterface() != nullptr, 30000);
    QCOMPARE(control.quickWindow()->rendererInterface()->graphicsApi(), QSGRendererInterface::Software);
    QCOMPARE(QQuickWindow::sceneGraphBackend(), QStringLiteral("software"));
}

void TestSceneBackend::probeHonoursForcedSoftware()
{
    const QByteArray savedAlways = qgetenv("LIBGL_ALWAYS_SOFTWARE");
    const QByteArray savedGallium = qgetenv("GALLIUM_DRIVER");
    qunsetenv("GALLIUM_DRIVER");
    qputenv("LIBGL_ALWAYS_SOFTWARE", "1");
    const bool always = ProbeGraphics().softwareForced;
    qputenv("LIBGL_ALWAYS_SOFTWARE", "0");
    const bool alwaysOff = ProbeGraphics().softwareForced;
    qputenv("GALLIUM_DRIVER", "llvmpipe");
    const bool gallium = ProbeGraphics().softwareForced;
    qputenv("GALLIUM_DRIVER", "iris");
    const bool galliumHardware = ProbeGraphics().softwareForced;
    const auto restore = [](const char *name, const QByteArray &value) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    };
    restore("LIBGL_ALWAYS_SOFTWARE", savedAlways);
    restore("GALLIUM_DRIVER", savedGallium);
    QVERIFY(always);
    QVERIFY(!alwaysOff);
    QVERIFY(gallium);
    QVERIFY(!galliumHardware);
}

QTEST_MAIN(TestSceneBackend)
#include "tst_scenebackend.moc"
