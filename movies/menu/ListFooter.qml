import QtQuick

// Under the list: how many items it has ("3 of" them on show when there are more).
Row {
    id: footer
    property int count: 0
    property string counterText

    spacing: 12
    Label {
        objectName: "itemCount"
        anchors.verticalCenter: parent.verticalCenter
        text: footer.count + (footer.count === 1 ? " ITEM" : " ITEMS")
        font.pixelSize: 9
        font.bold: true
        font.letterSpacing: 1.5
        color: Theme.text3
    }
    Label {
        objectName: "counter"
        visible: text.length > 0
        anchors.verticalCenter: parent.verticalCenter
        text: footer.counterText
        font.pixelSize: 11
        color: Theme.text2
    }
}
