#pragma once
#include <QWidget>

#include "platform/LogMemo.h"

class QPlainTextEdit;
class QPushButton;
class QTimer;

// The log window: the engine's command line, its output and launch failures, and the
// fullscreen geometry. It collects lines whether it is shown or not.
class TLogForm : public QWidget
{
    Q_OBJECT
public:
    explicit TLogForm(QWidget *parent = nullptr);

    // Adds a line at the end; while the window is visible the newest line comes into view.
    void AppendLogLine(const QString &text);

    LogMemo TheLog;                          // the memo's lines
    QWidget *ControlPanel = nullptr;
    QPlainTextEdit *TheLogView = nullptr;    // what the user sees of the memo
    QPushButton *BClose = nullptr;

    // The view's text as it shows now (tests).
    QString ViewText() const;
    // True when the newest line is in view.
    bool LastLineInView() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void ScheduleSync();
    void SyncView();
    void ScrollToEnd();

    QTimer *syncTimer_ = nullptr;
    int shownLines_ = 0;     // lines of the memo that the view holds
    bool viewStale_ = true;  // the view must be rebuilt from the memo
};
