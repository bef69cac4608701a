#include "shell/MainForm.h"

#include "engine/Core.h"
#include "settings/OptionsForm.h"

// The options dialog tells what the user changed; the main window keeps the copies it
// saves at the end and passes picture changes on to a running engine.
void TMainForm::ConnectOptions(TOptionsFrm &options)
{
    options.UseSettings(settings.get());
    connect(&options, &TOptionsFrm::pictureChanged, this, [this](const QString &property, int value) {
        if (property == QLatin1String("brightness"))
            brightnessCopy = value;
        else if (property == QLatin1String("contrast"))
            contrastCopy = value;
        else if (property == QLatin1String("saturation"))
            saturationCopy = value;
        // Without a running engine the command goes nowhere; the next start takes the
        // value from the trackbar.
        SendToEngine(property + QLatin1Char(' ') + QString::number(value) + QStringLiteral(" 1"));
    });
    connect(&options, &TOptionsFrm::cacheChanged, this, [this](int size) { cacheCopy = size; });
    connect(&options, &TOptionsFrm::downloadFolderChosen, this,
            [this](const QString &folder) { DownloadFolder = folder; });
    // The dialog says which picture settings the engine's video output ignores.
    if (Core *core = Core::instance())
        connect(core, &Core::pictureUnsupported, &options, &TOptionsFrm::ShowUnsupportedPicture);
}
