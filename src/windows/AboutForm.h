#pragma once
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <functional>

#include "platform/WindowDrag.h"

class QLabel;
class TSkinImage;
class Teaster;

// The about box: a borderless skinned window with a picture face and a text face (the
// disclaimer and the credits). A click almost anywhere switches faces; one hot spot opens
// the program's web site, another, unmarked one the easter-egg window.
class Tabout : public QWidget
{
    Q_OBJECT
public:
    explicit Tabout(QWidget *parent = nullptr);

    // The easter-egg window the unmarked hot spot shows.
    void SetEasterWindow(Teaster *easter);

    // Hands an address to the desktop's default browser; tests put their own here.
    std::function<void(const QUrl &)> OpenInBrowser;

    // The disclaimer, the credit line and the rights notice as shown.
    static QString DisclaimerText();
    static QString CreditLine();
    static QString RightsNotice();

    TSkinImage *Image1 = nullptr;       // the background
    TSkinImage *aboutpic = nullptr;     // the picture face
    QLabel *Label1 = nullptr;           // "Version 1.7.00"
    TSkinImage *Label2 = nullptr;       // unmarked hot spot: the easter egg
    TSkinImage *Label3 = nullptr;       // the disclaimer
    TSkinImage *Label4 = nullptr;       // thanks
    TSkinImage *Label5 = nullptr;       // credit line
    TSkinImage *Label6 = nullptr;       // rights notice
    TSkinImage *Label7 = nullptr;       // hot spot: switch faces
    TSkinImage *Label8 = nullptr;       // hot spot over the web address: the web site
    QWidget *closepan = nullptr;
    TSkinImage *closebutton = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void FormShow();
    void Label7Click();
    void Label2Click();
    void Label8Click();
    void Image1MouseMove();

    QPointer<Teaster> easter_;
    WindowDrag drag_;
    bool placed_ = false;   // centred on the first show, then left where the user puts it
};
