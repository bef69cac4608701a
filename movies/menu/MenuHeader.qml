import QtQuick

// The top of the stage: the program's name on the home screen; elsewhere the back and
// home buttons, the screen's title with where it lies (or its note), and a small badge.
Item {
    id: header
    property string screen
    property string title
    property string subtitle
    property real pixelScale: 1
    signal backClicked
    signal homeClicked

    height: 52

    Row {
        visible: header.screen === "home"
        x: 20
        y: 12
        spacing: 12
        Rectangle {
            width: 30
            height: 30
            radius: 8
            anchors.verticalCenter: parent.verticalCenter
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: Theme.accent }
                GradientStop { position: 1; color: Theme.violet }
            }
            Glyph { anchors.centerIn: parent; anchors.horizontalCenterOffset: 1; width: 16; height: 16; name: "play"; pixelScale: header.pixelScale }
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            Label { text: "VISTRELLA"; font.pixelSize: 18; font.bold: true; font.letterSpacing: 3 }
            Label { text: "Videos from the web and from this computer"; font.pixelSize: 10; color: Theme.text2 }
        }
    }

    IconButton {
        id: backButton
        objectName: "backButton"
        visible: header.screen !== "home"
        x: 18
        y: 11
        icon: "back"
        pixelScale: header.pixelScale
        onActivated: header.backClicked()
    }
    IconButton {
        objectName: "homeButton"
        visible: header.screen !== "home"
        x: 56
        y: 11
        icon: "home"
        pixelScale: header.pixelScale
        onActivated: header.homeClicked()
    }
    Column {
        visible: header.screen !== "home"
        x: 100
        width: 300
        anchors.verticalCenter: backButton.verticalCenter
        spacing: 1
        Label {
            objectName: "screenTitle"
            width: parent.width
            text: header.title
            font.pixelSize: 16
            font.bold: true
        }
        Label {
            width: parent.width
            visible: text.length > 0
            text: header.subtitle
            font.pixelSize: 10
            color: Theme.text2
        }
    }
    Row {
        visible: header.screen !== "home"
        anchors.right: parent.right
        anchors.rightMargin: 20
        anchors.verticalCenter: backButton.verticalCenter
        spacing: 7
        Rectangle {
            width: 16
            height: 16
            radius: 4
            anchors.verticalCenter: parent.verticalCenter
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: Theme.accent }
                GradientStop { position: 1; color: Theme.violet }
            }
            Glyph { anchors.centerIn: parent; width: 9; height: 9; name: "play"; pixelScale: header.pixelScale }
        }
        Label { text: "VISTRELLA"; font.pixelSize: 10; font.bold: true; font.letterSpacing: 2; color: Theme.text2 }
    }

    Rectangle {
        x: 18
        y: header.height
        width: parent.width - 36
        height: 1
        color: Theme.line
    }
}
