import QtQuick

// The home screen's five entries. The menu (the scene's root) says which one is lit and
// hears of the pointer and the clicks.
Column {
    id: home
    property var menu
    property real bottomEdge: 400
    readonly property int entryHeight: Math.max(38, Math.floor((bottomEdge - 8 - y) / 5) - spacing)

    spacing: 6

    Repeater {
        model: [
            { label: "FEATURED CONTENT", note: "Hand-picked videos and categories", icon: "star" },
            { label: "BROWSE WEBSITES", note: "Video sites and their RSS feeds", icon: "globe" },
            { label: "USER TV", note: "Your own playlists", icon: "tv" },
            { label: "LOCAL CONTENT", note: "Videos saved on this computer", icon: "disk" },
            { label: "OPTIONS", note: "Player and picture settings", icon: "gear" }
        ]
        delegate: Rectangle {
            id: homeEntry
            required property int index
            required property var modelData
            readonly property string label: modelData.label
            readonly property bool selected: home.menu.keyHighlight && home.menu.highlight === index
            readonly property bool lit: selected || entryArea.containsMouse
            objectName: "home_" + index
            width: 514
            height: home.entryHeight
            radius: 9
            color: selected ? Theme.cardSelected : (entryArea.containsMouse ? Theme.cardHover : Theme.card)
            border.width: 1
            border.color: selected ? "#3b6fb0" : "#1f2a3d"
            Behavior on color { ColorAnimation { duration: 120 } }

            Rectangle {
                visible: homeEntry.selected
                x: 0
                y: 8
                width: 3
                height: parent.height - 16
                radius: 1.5
                color: Theme.accent
            }
            Rectangle {
                id: tile
                x: 12
                width: parent.height - 14
                height: width
                anchors.verticalCenter: parent.verticalCenter
                radius: 8
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: homeEntry.index === 4 ? "#3a475e" : Theme.accentDeep }
                    GradientStop { position: 1; color: homeEntry.index === 4 ? "#2a3446" : Theme.violet }
                }
                Glyph {
                    anchors.centerIn: parent
                    width: parent.width * 0.58
                    height: width
                    name: homeEntry.modelData.icon
                    lineWidth: 2
                    pixelScale: home.menu.stageScale
                }
            }
            Column {
                anchors.left: tile.right
                anchors.leftMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                Label { text: homeEntry.label; font.pixelSize: 14; font.bold: true; font.letterSpacing: 1 }
                Label { text: homeEntry.modelData.note; font.pixelSize: 11; color: Theme.text2 }
            }
            Glyph {
                anchors.right: parent.right
                anchors.rightMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                width: 16
                height: 16
                name: "chevron"
                color: homeEntry.selected ? Theme.accent : Theme.text3
                pixelScale: home.menu.stageScale
            }
            MouseArea {
                id: entryArea
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onEntered: home.menu.pointAt(homeEntry.index)
                onExited: home.menu.pointerLeft(homeEntry.index)
                onClicked: home.menu.nav.openHomeEntry(homeEntry.index)
            }
        }
    }
}
