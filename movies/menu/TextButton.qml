import QtQuick

// A pill with a label, for the state views and the add buttons.
Rectangle {
    id: pill
    property string label
    property string icon
    property bool primary: false
    property real pixelScale: 1
    readonly property bool hovered: pillArea.containsMouse
    signal activated
    height: 30
    width: pillRow.implicitWidth + 28
    radius: 15
    color: primary ? (hovered ? "#5cc0ff" : "#2f7fe0") : (hovered ? "#2a3a57" : "#1c2638")
    border.width: 1
    border.color: primary ? "#6cc4ff" : (hovered ? "#4fb3ff" : "#2b3952")
    Behavior on color { ColorAnimation { duration: 120 } }
    Row {
        id: pillRow
        anchors.centerIn: parent
        spacing: 6
        Glyph {
            visible: pill.icon.length > 0
            anchors.verticalCenter: parent.verticalCenter
            width: 14
            height: 14
            lineWidth: 2.4
            name: pill.icon
            pixelScale: pill.pixelScale
        }
        Label {
            anchors.verticalCenter: parent.verticalCenter
            text: pill.label
            font.pixelSize: 12
            font.bold: true
        }
    }
    MouseArea {
        id: pillArea
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: pill.activated()
    }
}
