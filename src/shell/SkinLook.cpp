/*
 * Builds a dark palette from a fixed set of colours and puts it, with the Fusion style, on the
 * whole application. skinPalette first sets the ordinary roles, then the bevel roles Fusion shades
 * with, and last the Disabled group's overrides. ApplySkinLook sets the style first and the
 * palette after it.
 */
#include "shell/SkinLook.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

namespace {

// The skin's colours (the artwork and the menu scene use the same).
const QColor kWindow(0x13, 0x1a, 0x27);
const QColor kBase(0x0c, 0x11, 0x1b);
const QColor kAlternateBase(0x17, 0x20, 0x30);
const QColor kButton(0x1c, 0x26, 0x38);
const QColor kText(0xee, 0xf3, 0xfb);
const QColor kDimText(0x5f, 0x6c, 0x82);
const QColor kAccent(0x2f, 0x7f, 0xe0);
const QColor kLink(0x4f, 0xb3, 0xff);
const QColor kLine(0x2b, 0x39, 0x52);

QPalette skinPalette()
{
    QPalette p;
    p.setColor(QPalette::Window, kWindow);
    p.setColor(QPalette::WindowText, kText);
    p.setColor(QPalette::Base, kBase);
    p.setColor(QPalette::AlternateBase, kAlternateBase);
    p.setColor(QPalette::ToolTipBase, kButton);
    p.setColor(QPalette::ToolTipText, kText);
    p.setColor(QPalette::PlaceholderText, kDimText);
    p.setColor(QPalette::Text, kText);
    p.setColor(QPalette::Button, kButton);
    p.setColor(QPalette::ButtonText, kText);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Highlight, kAccent);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, kLink);
    // darker(120) divides the brightness by 1.2: this blue, at 255, comes out at about 212.
    p.setColor(QPalette::LinkVisited, kLink.darker(120));
    // The bevels Fusion draws with.
    p.setColor(QPalette::Light, kLine.lighter(130));
    p.setColor(QPalette::Midlight, kLine);
    p.setColor(QPalette::Mid, QColor(0x1b, 0x24, 0x36));
    p.setColor(QPalette::Dark, QColor(0x08, 0x0b, 0x12));
    p.setColor(QPalette::Shadow, Qt::black);
    // The two-argument setColor calls above fill every colour group. These calls change only the
    // Disabled group, so disabled text turns the placeholder grey.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, kDimText);
    // A disabled field is no darker than the window around it, so it does not read as one
    // to type in.
    p.setColor(QPalette::Disabled, QPalette::Base, kWindow);
    p.setColor(QPalette::Disabled, QPalette::Button, kWindow);
    p.setColor(QPalette::Disabled, QPalette::Highlight, kLine);
    return p;
}

} // namespace

void ApplySkinLook(QApplication &app)
{
    // When no Fusion style can be made, the platform's style stays, but the palette is still set.
    if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        app.setStyle(fusion);
    app.setPalette(skinPalette());
}
