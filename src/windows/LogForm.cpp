/*
 * Shows a LogMemo in a read-only, non-wrapping view with a Close button. Lines always go into the
 * memo. The memo's appended and reset signals only start a 50 ms single-shot timer, and only while
 * the window is visible. When the timer fires, SyncView either rebuilds the view from the whole
 * memo or appends the lines it lacks, then scrolls to the end. Each show runs SyncView at once, so
 * lines collected while hidden appear then.
 */
#include "windows/LogForm.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

TLogForm::TLogForm(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("LogForm"));
    setWindowTitle(QStringLiteral("Log"));
    resize(366, 271);
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(8);
    setFont(f);

    ControlPanel = new QWidget(this);
    ControlPanel->setObjectName(QStringLiteral("ControlPanel"));
    TheLogView = new QPlainTextEdit(ControlPanel);
    TheLogView->setObjectName(QStringLiteral("TheLog"));
    TheLogView->setReadOnly(true);
    TheLogView->setLineWrapMode(QPlainTextEdit::NoWrap);
    TheLogView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    BClose = new QPushButton(QStringLiteral("Close"), ControlPanel);
    BClose->setObjectName(QStringLiteral("BClose"));
    connect(BClose, &QPushButton::clicked, this, &QWidget::close);

    auto *panelLayout = new QVBoxLayout(ControlPanel);
    panelLayout->addWidget(TheLogView, 1);
    panelLayout->addWidget(BClose, 0, Qt::AlignHCenter);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ControlPanel);

    // The view follows the memo in batches, so a flood of engine output costs one
    // repaint per batch instead of one per line.
    syncTimer_ = new QTimer(this);
    syncTimer_->setSingleShot(true);
    syncTimer_->setInterval(50);
    connect(syncTimer_, &QTimer::timeout, this, &TLogForm::SyncView);
    // After a reset the lines the view holds no longer match the memo's, so only a full rebuild is
    // correct.
    connect(&TheLog, &LogMemo::reset, this, [this] {
        viewStale_ = true;
        ScheduleSync();
    });
    connect(&TheLog, &LogMemo::appended, this, &TLogForm::ScheduleSync);
}

void TLogForm::AppendLogLine(const QString &text)
{
    TheLog.Append(text);
}

void TLogForm::ScheduleSync()
{
    // Signals that come while the timer runs join the pending batch. While the window is hidden
    // nothing is scheduled, and the next show catches up.
    if (isVisible() && !syncTimer_->isActive())
        syncTimer_->start();
}

void TLogForm::SyncView()
{
    if (viewStale_) {
        TheLogView->setPlainText(TheLog.Text());
        shownLines_ = TheLog.LineCount();
        viewStale_ = false;
    } else if (shownLines_ < TheLog.LineCount()) {
        const QStringList &lines = TheLog.Lines();
        TheLogView->appendPlainText(lines.mid(shownLines_).join(QLatin1Char('\n')));
        shownLines_ = lines.size();
    }
    ScrollToEnd();
}

void TLogForm::ScrollToEnd()
{
    TheLogView->moveCursor(QTextCursor::End);
    TheLogView->ensureCursorVisible();
    // Setting the bar to its maximum is what LastLineInView checks for.
    QScrollBar *bar = TheLogView->verticalScrollBar();
    bar->setValue(bar->maximum());
}

void TLogForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    FormShow();
}

void TLogForm::FormShow()
{
    SyncView();
}

QString TLogForm::ViewText() const
{
    return TheLogView->toPlainText();
}

bool TLogForm::LastLineInView() const
{
    const QScrollBar *bar = TheLogView->verticalScrollBar();
    return bar->value() == bar->maximum();
}
