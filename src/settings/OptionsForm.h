#pragma once
#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TIniFile;

// The options dialog. Its controls are the live store of the engine and picture
// options: the engine's command line reads them at every start, picture changes reach a
// running engine at once. Closing only hides it; it lives until the program ends, and
// then saves the subtitle, display and priority choices. It knows no other window: what
// the rest of the program must hear of leaves it as a signal.
class TOptionsFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TOptionsFrm(QWidget *parent = nullptr);
    ~TOptionsFrm() override;

    // Opens the dialog beside the other windows (the main window's "Options..." items).
    void ShowModeless();
    // Opens it above all other windows and returns once it is closed (the menu's
    // "options" command).
    void ShowModal();

    // Rebuilds the display list: "Primary Monitor", then "Monitor k" for every monitor;
    // selects the stored entry, or the first when there are fewer monitors than that.
    void FillDisplayList(int storedAdapter);

    // The open settings file the dialog's live choices are written to (none: not written).
    void UseSettings(TIniFile *settings);
    // The about window its "About" label opens.
    void SetAboutWindow(QWidget *about);
    // Tells, beside the picture trackbars, which of them ("brightness", "contrast",
    // "saturation") the engine's video output cannot apply; an empty list says nothing.
    void ShowUnsupportedPicture(const QStringList &properties);
    static QString UnsupportedPictureText(const QStringList &properties);
    // The buffer size a `cache` position stands for, with its unit ("2 MB").
    static QString CacheSizeText(int position);

    // Handlers, named after the control and the event they serve.
    void FormShow();
    void FormDestroy();
    void TreeView1Change(QTreeWidgetItem *node);
    void SpeedButton1Click();
    void brightnessChange();
    void contrastChange();
    void saturationChange();
    void cacheChange();
    void FillChange();
    void SpeedButton2Click();
    void Button3Click();
    void displaysChange();
    void Button2Click();
    void Button1Click();
    void Label17Click();

    QTreeWidget *TreeView1 = nullptr;
    QStackedWidget *PageControl1 = nullptr;
    QPushButton *Button1 = nullptr;  // "&Ok"
    QPushButton *Button2 = nullptr;  // "Defaults"

    // Download page
    QLineEdit *Edit1 = nullptr;
    QPushButton *SpeedButton1 = nullptr;
    // Display page
    QSlider *brightness = nullptr;
    QSlider *contrast = nullptr;
    QSlider *saturation = nullptr;
    QLabel *br = nullptr;
    QLabel *co = nullptr;
    QLabel *sa = nullptr;
    QLabel *pictureNote = nullptr;   // what the video output cannot apply; hidden when nothing
    QComboBox *displays = nullptr;
    QPushButton *Button3 = nullptr;  // "Detect"
    // Buffer page
    QSlider *cache = nullptr;
    QLabel *cacheCaption = nullptr;  // the buffer size, "2 MB"
    QSlider *Fill = nullptr;
    QLabel *fillCaption = nullptr;   // the fill level, "15%"
    // Subtitles page
    QCheckBox *subtitlecb = nullptr;
    QLineEdit *subtitle = nullptr;
    QPushButton *SpeedButton2 = nullptr;
    // Priority page
    QSlider *priority = nullptr;
    // Vistrella page
    QLabel *Label17 = nullptr;       // "About"

signals:
    // A picture trackbar moved, or "Defaults" sent the whole picture: property is
    // "brightness", "contrast" or "saturation".
    void pictureChanged(const QString &property, int value);
    // The buffer size the engine takes at its next start.
    void cacheChanged(int size);
    // A download folder was picked; it always ends in a separator.
    void downloadFolderChosen(const QString &folder);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildDownloadPage();
    QWidget *buildDisplayPage();
    QWidget *buildBufferPage();
    QWidget *buildSubtitlesPage();
    QWidget *buildPriorityPage();
    QWidget *buildAboutPage();
    void connectHandlers();
    // Shows a picture trackbar's position in its caption and hands it to the engine.
    void sendPicture(const QSlider *slider, QLabel *caption, const char *command);
    void writeSetting(const QString &key, int value);

    TIniFile *settings_ = nullptr;
    QWidget *about_ = nullptr;
    bool inModalLoop_ = false;
    bool aboutWatched_ = false;
};
