#pragma once
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSlider;
class QStackedWidget;
class QTreeWidget;
class QLabel;

// The options dialog. Its controls are the live store of the engine and picture
// options: the engine's command line reads them at every start.
class TOptionsFrm : public QWidget
{
    Q_OBJECT
public:
    explicit TOptionsFrm(QWidget *parent = nullptr);

    // Rebuilds the display list: "Primary Monitor", then "Monitor k" for every monitor;
    // selects the stored entry, or the first when there are fewer monitors than that.
    void FillDisplayList(int storedAdapter);

    QTreeWidget *TreeView1 = nullptr;
    QStackedWidget *PageControl1 = nullptr;

    // Download page
    QLineEdit *Edit1 = nullptr;
    // Display page
    QSlider *brightness = nullptr;
    QSlider *contrast = nullptr;
    QSlider *saturation = nullptr;
    QLabel *br = nullptr;
    QLabel *co = nullptr;
    QLabel *sa = nullptr;
    QComboBox *displays = nullptr;
    // Buffer page
    QSlider *cache = nullptr;
    QSlider *Fill = nullptr;
    // Subtitles page
    QCheckBox *subtitlecb = nullptr;
    QLineEdit *subtitle = nullptr;
    // Priority page
    QSlider *priority = nullptr;

private:
    QWidget *buildDownloadPage();
    QWidget *buildDisplayPage();
    QWidget *buildBufferPage();
    QWidget *buildSubtitlesPage();
    QWidget *buildPriorityPage();
    QWidget *buildAboutPage();
};
