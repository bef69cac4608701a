#pragma once
#include <QString>
#include <QStringList>

class TIniFile;

// Which Qt Quick scene graph backend draws the scenes. The backend is process-wide and
// must be chosen before the first scene window exists.
//
// Without a graphics processor, OpenGL means Mesa's software rasteriser: every frame goes
// through a shader emulation and is read back into the widget, and the driver (several
// tens of megabytes) stays loaded. The software backend draws the same scenes with the
// raster paint engine at a fraction of the cost, so it is the choice there. Where a real
// graphics processor renders, OpenGL draws on it and the processor does the scaling and
// the colour conversion of the video frames.
enum class SceneBackend { Software, OpenGL };

// What the machine tells about its graphics, gathered without loading any OpenGL library.
struct GraphicsFacts
{
    // The kernel drivers of the render nodes (/dev/dri/renderD*), e.g. "i915", "amdgpu".
    QStringList renderNodeDrivers;
    // The display offers direct rendering (the X server's DRI3 or DRI2), which a virtual
    // framebuffer or a remote display does not: there, OpenGL would draw in software.
    bool displayRendersDirect = false;
    // The environment forces Mesa's software rendering (LIBGL_ALWAYS_SOFTWARE, or
    // GALLIUM_DRIVER naming a software driver).
    bool softwareForced = false;
};

// The settings key in [main] of vistrella.ini: "auto" (the default), "software" or "opengl".
inline constexpr const char *kSceneBackendKey = "scenebackend";

// Whether the facts show a graphics processor that OpenGL would draw on.
bool HasHardwareRenderer(const GraphicsFacts &facts);

// The backend for a setting value: "software" and "opengl" as they say; "auto", an empty
// or any unknown value by the machine's graphics. Case and surrounding blanks do not matter.
SceneBackend ChooseSceneBackend(const QString &setting, const GraphicsFacts &facts);

// The facts of this machine and display (call it once the application object exists).
GraphicsFacts ProbeGraphics();

// Sets the backend for every scene to come.
void SetSceneBackend(SceneBackend backend);

// Reads the setting, probes the machine and sets the backend for every scene to come.
// Returns the backend chosen.
SceneBackend ApplySceneBackend(const TIniFile &settings);
