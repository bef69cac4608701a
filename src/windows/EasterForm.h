#pragma once
#include <QWidget>

#include "platform/WindowDrag.h"

class QPlainTextEdit;
class QPushButton;

// The hidden easter-egg window: a few lines of nonsense and three answers, each of which
// closes it. Only the about box's unmarked hot spot shows it.
class Teaster : public QWidget
{
    Q_OBJECT
public:
    explicit Teaster(QWidget *parent = nullptr);

    // Shows it above the window that opened it: modal when that window is modal, so it can
    // be answered; an ordinary window again once closed.
    void ShowFrom(const QWidget *opener);

    QWidget *Shape1 = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;
    QPushButton *Button3 = nullptr;

protected:
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    WindowDrag drag_;
};
