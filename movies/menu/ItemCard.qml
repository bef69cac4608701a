import QtQuick

// An item of a list: its picture in a 61 x 45 box, its title, duration, stars and site
// logo (or what it is), and its spots: report a dead link, download, delete, open.
Item {
    id: card
    property var menu
    readonly property int pitch: menu.pitch
    required property int index
    required property string kind
    required property string title
    required property string filename
    required property url pictureUrl
    required property string note
    required property string durationText
    required property string stars
    required property url logoUrl
    required property string titleLine
    required property string filenameLine
    required property bool isCategory
    required property bool canReport
    required property bool thanked
    readonly property string itemTitle: title
    readonly property string itemKind: kind
    readonly property bool selected: card.menu.keyHighlight && card.menu.highlight === index
    readonly property bool lit: selected || cardArea.containsMouse
    readonly property bool playable: !isCategory && filename.length > 0 && (kind === "normal" || kind === "site")
    objectName: "item_" + index
    width: 500
    height: card.pitch

    Rectangle {
        id: cardBack
        y: 3
        width: parent.width
        height: card.pitch - 6
        radius: 9
        color: card.selected ? Theme.cardSelected : (cardArea.containsMouse ? Theme.cardHover : Theme.card)
        border.width: 1
        border.color: card.selected ? "#3b6fb0" : "#1f2a3d"
        Behavior on color { ColorAnimation { duration: 120 } }
        Rectangle {
            visible: card.selected
            y: 10
            width: 3
            height: parent.height - 20
            radius: 1.5
            color: Theme.accent
        }
    }
    MouseArea {
        id: cardArea
        anchors.fill: cardBack
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onEntered: card.menu.pointerOn(card.index, mapToItem(null, mouseX, mouseY))
        onPositionChanged: function (mouse) { card.menu.pointerOn(card.index, mapToItem(null, mouse.x, mouse.y)); }
        onExited: card.menu.pointerLeft(card.index)
        onClicked: card.menu.nav.activate(card.index)
    }

    // the picture, in a 61 x 45 box
    Rectangle {
        id: thumbBox
        objectName: "thumbnail"
        x: 10
        y: cardBack.y + (cardBack.height - 45) / 2
        width: 61
        height: 45
        radius: 5
        color: "#0e1420"
        clip: true
        Image {
            id: picture
            anchors.fill: parent
            source: card.pictureUrl
            sourceSize.width: 183
            sourceSize.height: 135
            fillMode: card.kind === "online" ? Image.PreserveAspectFit : Image.PreserveAspectCrop
            asynchronous: true
            opacity: status === Image.Ready ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 180 } }
        }
        Glyph {
            visible: picture.status !== Image.Ready
            anchors.centerIn: parent
            width: 20
            height: 20
            name: card.isCategory ? "folder" : card.kind === "usertv" ? "list" : card.kind === "online" ? (card.note === "RSS feed" ? "rss" : "globe") : card.kind === "hd" ? "disk" : "play"
            color: Theme.text3
            pixelScale: card.menu.stageScale
        }
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: "transparent"
            border.width: 1
            border.color: "#26324a"
        }
    }

    Column {
        anchors.left: thumbBox.right
        anchors.leftMargin: 12
        anchors.right: spots.left
        anchors.rightMargin: 10
        anchors.verticalCenter: cardBack.verticalCenter
        spacing: 6
        Label {
            width: parent.width
            text: card.titleLine || (card.isCategory ? "Category" : "Untitled")
            font.pixelSize: 14
            font.bold: true
        }
        Row {
            spacing: 8
            height: 16
            width: parent.width
            // A length only where the source gives one: no "0:00" for an unknown one.
            Rectangle {
                objectName: "duration"
                visible: card.durationText.length > 0 && (card.playable || card.kind === "hd")
                anchors.verticalCenter: parent.verticalCenter
                width: durationLabel.implicitWidth + 10
                height: 16
                radius: 4
                color: "#0f1724"
                border.width: 1
                border.color: "#26324a"
                Label { id: durationLabel; anchors.centerIn: parent; text: card.durationText; font.pixelSize: 10; color: Theme.text2 }
            }
            Label {
                visible: text.length > 0 && (card.playable || card.kind === "hd")
                anchors.verticalCenter: parent.verticalCenter
                text: card.stars
                font.pixelSize: 11
                color: Theme.gold
            }
            Image {
                visible: String(source).length > 0 && status === Image.Ready
                anchors.verticalCenter: parent.verticalCenter
                height: 14
                width: Math.min(60, implicitWidth * 14 / Math.max(1, implicitHeight))
                source: card.logoUrl
                sourceSize.height: 28
                fillMode: Image.PreserveAspectFit
                asynchronous: true
            }
            Label {
                visible: card.isCategory || card.kind === "online" || card.kind === "usertv" || card.kind === "hd"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, parent.width - (card.kind === "hd" ? 60 : 0))
                elide: Text.ElideMiddle
                text: card.isCategory ? "Category" : card.kind === "online" ? card.note : card.filenameLine
                font.pixelSize: 10
                color: Theme.text3
            }
        }
    }

    Row {
        id: spots
        anchors.right: cardBack.right
        anchors.rightMargin: 12
        anchors.verticalCenter: cardBack.verticalCenter
        spacing: 8

        // dead-link spot: report with Enter while the pointer is on it, or click
        Rectangle {
            id: deadSpot
            objectName: "deadSpot"
            visible: card.canReport && !card.thanked
            anchors.verticalCenter: parent.verticalCenter
            width: 26
            height: 26
            radius: 13
            color: deadArea.containsMouse ? "#3a2a2f" : "transparent"
            Glyph {
                anchors.centerIn: parent
                width: 14
                height: 14
                name: "flag"
                color: deadArea.containsMouse ? Theme.danger : Theme.text3
                pixelScale: card.menu.stageScale
            }
            MouseArea {
                id: deadArea
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onContainsMouseChanged: {
                    if (containsMouse)
                        card.menu.hoverDeadIndex = card.index;
                    else if (card.menu.hoverDeadIndex === card.index)
                        card.menu.hoverDeadIndex = -1;
                }
                onClicked: card.menu.nav.reportDead(card.index)
            }
        }
        Label {
            objectName: "thankYou"
            visible: card.thanked
            anchors.verticalCenter: parent.verticalCenter
            text: "thank you"
            font.pixelSize: 11
            color: Theme.good
        }
        IconButton {
            objectName: "downloadSpot"
            visible: card.playable
            anchors.verticalCenter: parent.verticalCenter
            icon: "download"
            tone: "accent"
            pixelScale: card.menu.stageScale
            onActivated: card.menu.nav.download(card.index)
        }
        IconButton {
            objectName: "deleteSpot"
            visible: card.kind === "usertv" || card.kind === "hd"
            anchors.verticalCenter: parent.verticalCenter
            icon: "trash"
            tone: "danger"
            pixelScale: card.menu.stageScale
            onActivated: card.menu.nav.removeEntry(card.index)
        }
        Glyph {
            visible: card.isCategory || card.kind === "online" || card.kind === "usertv"
            anchors.verticalCenter: parent.verticalCenter
            width: 16
            height: 16
            name: "chevron"
            color: card.selected ? Theme.accent : Theme.text3
            pixelScale: card.menu.stageScale
        }
    }
}
