import QtQuick

// A round button with an icon; tone "plain", "accent" or "danger".
Rectangle {
    id: button
    property string icon
    property string tone: "plain"
    property real pixelScale: 1
    property real glyphSize: 16
    readonly property bool hovered: area.containsMouse
    signal activated
    width: 30
    height: 30
    radius: width / 2
    color: tone === "accent" ? (hovered ? "#5cc0ff" : "#2f7fe0")
         : tone === "danger" ? (hovered ? "#ff6b6b" : "#2a2431")
         : (hovered ? "#2a3a57" : "#1c2638")
    border.width: 1
    border.color: tone === "danger" ? (hovered ? "#ff8d8d" : "#4a3340") : (hovered ? "#4fb3ff" : "#2b3952")
    Behavior on color { ColorAnimation { duration: 120 } }
    Glyph {
        anchors.centerIn: parent
        width: button.glyphSize
        height: button.glyphSize
        name: button.icon
        pixelScale: button.pixelScale
        color: button.tone === "danger" ? (button.hovered ? "#ffffff" : "#ff8d8d") : "#eef3fb"
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: button.activated()
    }
}
