import QtQuick

// The keys that do something on the screen on show, along the bottom of the stage:
// pairs of a key and what it does there.
Row {
    id: hints
    property var keys: []

    spacing: 14
    Repeater {
        model: hints.keys
        delegate: Row {
            id: hint
            required property var modelData
            spacing: 5
            Rectangle {
                width: keyCap.implicitWidth + 10
                height: 15
                radius: 3
                color: "#1a2233"
                border.width: 1
                border.color: "#2b3952"
                Label { id: keyCap; anchors.centerIn: parent; text: hint.modelData[0]; font.pixelSize: 9; color: Theme.text2 }
            }
            Label { anchors.verticalCenter: parent.verticalCenter; text: hint.modelData[1]; font.pixelSize: 10; color: Theme.text3 }
        }
    }
}
