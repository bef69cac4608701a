import QtQuick

// One line of plain text in the menu's font.
Text {
    color: "#eef3fb"
    font.family: "DejaVu Sans"
    font.pixelSize: 12
    textFormat: Text.PlainText
    elide: Text.ElideRight
    maximumLineCount: 1
    wrapMode: Text.NoWrap
}
