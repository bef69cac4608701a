import QtQuick

// The keys the menu knows, along the bottom of the stage.
Row {
    spacing: 14
    Repeater {
        model: [["\u2191\u2193", "select"], ["Enter", "open"], ["Backspace", "back"], ["F", "fullscreen"]]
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
