import QtQuick
import Vistrella.Menu
import "qrc:/movies/menu"

// The browsing menu. It is written beside the list files (harddisk.xml, usertv.xml) and
// loaded by path; its parts come from the program (the view's pieces from its resources,
// the navigator, which reads the lists and the web, from its code).
//
// From its host it gets "host" (host.vars: the variables the host sets, host.fsCommand:
// commands to the host, host.playing: false once the host stopped it) and "sites" (the
// addresses of the request service, the logo folder and the feeds).
//
// Screens: home; featured content and its categories, and the website listings (request
// service); browse websites (fixed); the two RSS feeds; User TV (usertv.xml) and the
// playlists it names; Local Content (harddisk.xml). Lists show three items at a time,
// 67 pixels apart.
Item {
    id: root
    objectName: "menuRoot"
    focus: true

    // ------------------------------------------------------------ what the host may read
    readonly property string screen: nav.screen
    readonly property string view: nav.view
    readonly property string title: nav.title
    readonly property string crumbs: nav.crumbs
    readonly property string note: nav.note
    readonly property string message: nav.message
    readonly property string detail: nav.detail
    readonly property string loadingNote: nav.loadingNote
    readonly property int highlight: nav.highlight   // what Enter selects
    readonly property int topIndex: nav.topIndex     // the first of the three items on show
    readonly property int count: nav.count
    readonly property string counterText: nav.counterText
    readonly property int loadSerial: nav.loadSerial // lists loaded since start
    // Whether the highlight is on show: keys show it; the pointer takes over while it is
    // over an entry, which then lights only as long as the pointer stays on it.
    property bool keyHighlight: true
    property int pointedAt: -1       // the entry under the pointer, -1 for none
    property int hoverDeadIndex: -1  // the item whose dead-link spot is under the pointer
    readonly property bool settled: !itemList.scrolling && !fadeAnimation.running
    // What Enter does to the highlighted entry: a video plays, anything else opens.
    readonly property string enterAction: {
        if (view === "home")
            return "open";
        if (view === "error")
            return "retry";
        if (view !== "list" || count === 0)
            return "";
        const e = navigator.entry(highlight);
        return e.isCategory || e.kind === "online" || e.kind === "usertv" ? "open" : "play";
    }
    // The keys that act on this screen, each with what it does here (F is left out: it
    // switches fullscreen only while a video plays, and then the menu is not on show).
    readonly property var keyHints: {
        const hints = [];
        if (view === "home" || view === "list")
            hints.push(["\u2191\u2193", "select"]);
        if (enterAction.length > 0)
            hints.push(["Enter", enterAction]);
        if (view !== "home")
            hints.push(["Backspace", "back"]);
        return hints;
    }
    readonly property string keyHintText: keyHints.map(h => h[0] + " " + h[1]).join(", ")

    // ------------------------------------------------------------ the stage
    // 550 x 400, scaled evenly to the control and centred. A control lower than the
    // stage gets a shorter stage (down to 320) before anything shrinks.
    readonly property real stageScale: {
        if (width <= 0 || height <= 0)
            return 1;
        const even = Math.min(width / 550, height / 400);
        if (even >= 1)
            return even;
        return Math.max(0.2, Math.min(width / 550, height / 320, 1));
    }
    readonly property real stageHeight: Math.max(320, Math.min(400, height / stageScale))
    readonly property int pitch: 67

    readonly property alias nav: navigator
    // The host's objects under names of their own (the navigator has properties "host"
    // and "sites", which would hide them inside it).
    readonly property QtObject sceneHost: host
    readonly property var sceneSites: sites

    MenuNavigator {
        id: navigator
        host: root.sceneHost
        sites: root.sceneSites
        folder: Qt.resolvedUrl(".")
        onListCleared: {
            root.hoverDeadIndex = -1;
            root.pointedAt = -1;
            itemList.showTop(0, false);
        }
        onScrolled: function (animated) { itemList.showTop(navigator.topIndex, animated); }
        onViewShown: fadeAnimation.restart()
    }

    // Back where the menu was before a clip took its place (home at the first load).
    Component.onCompleted: {
        navigator.resume();
        holdRestored = navigator.screen !== "home";
    }

    // ------------------------------------------------------------ the host's variable
    // CMDLoadHD ("1": Local Content changed) is taken by the navigator as soon as the host
    // sets it; nothing here runs on a clock while the menu stands still.

    // ------------------------------------------------------------ pointer and keys
    // The pointer came onto an entry: Enter now selects it, and only the pointer lights it.
    function pointAt(i) {
        navigator.highlight = i;
        keyHighlight = false;
        pointedAt = i;
    }

    // Back at a kept place, the row the clip came from stays lit while the pointer rests
    // where it was when the list appeared (under it, maybe); the pointer takes over once
    // it moves.
    property bool holdRestored: false
    property point restingAt: Qt.point(-1, -1)

    function pointerOn(i, at) {
        if (holdRestored) {
            if (restingAt.x < 0) {
                restingAt = at;
                return;
            }
            if (Math.abs(at.x - restingAt.x) + Math.abs(at.y - restingAt.y) < 3)
                return;
            holdRestored = false;
        }
        if (pointedAt !== i)
            pointAt(i);
    }

    function pointerLeft(i) {
        if (pointedAt === i)
            pointedAt = -1;
    }

    Keys.onPressed: function (event) {
        switch (event.key) {
        case Qt.Key_MediaStop:
            host.fsCommand("stop", "");
            break;
        case Qt.Key_F:
            host.fsCommand("dofs", "");
            break;
        case Qt.Key_Backspace:
            navigator.back();
            break;
        case Qt.Key_Return:
        case Qt.Key_Enter:
        case Qt.Key_MediaTogglePlayPause:
        case Qt.Key_MediaPlay:
            // Nothing lit and nothing under the pointer: show what Enter would select first.
            if (keyHighlight || pointedAt >= 0 || hoverDeadIndex >= 0)
                navigator.select(hoverDeadIndex);
            break;
        case Qt.Key_Up:
            navigator.moveHighlight(-1);
            break;
        case Qt.Key_Down:
            navigator.moveHighlight(1);
            break;
        case Qt.Key_PageUp:
            navigator.moveHighlight(-3);
            break;
        case Qt.Key_PageDown:
            navigator.moveHighlight(3);
            break;
        case Qt.Key_Home:
            navigator.moveHighlight(-navigator.highlight);
            break;
        case Qt.Key_End:
            navigator.moveHighlight(navigator.count + 5);
            break;
        default:
            return;
        }
        keyHighlight = true;
        holdRestored = false;
        event.accepted = true;
    }

    // For the host's checks: the titles of the list in order, and one entry.
    function titles() {
        return navigator.titles();
    }

    function entry(i) {
        return navigator.entry(i);
    }

    // ------------------------------------------------------------ the view
    Backdrop {
        anchors.fill: parent
    }

    Item {
        id: stage
        width: 550
        height: root.stageHeight
        anchors.centerIn: parent
        scale: root.stageScale
        // The list and its footer sit midway between the header and the key hints.
        readonly property int hintTop: height - 24
        readonly property int listTop: Math.max(58, Math.round(52 + (hintTop - 52 - (3 * root.pitch + 40)) / 2))
        readonly property int footerTop: listTop + 3 * root.pitch + 8

        MenuHeader {
            width: parent.width
            screen: root.screen
            title: root.title
            subtitle: root.crumbs.length > 0 ? root.crumbs : root.note
            pixelScale: root.stageScale
            onBackClicked: navigator.back()
            onHomeClicked: navigator.showHome()
        }

        Item {
            id: content
            anchors.fill: parent

            NumberAnimation {
                id: fadeAnimation
                target: content
                property: "opacity"
                from: 0.15
                to: 1
                duration: 160
                easing.type: Easing.OutQuad
            }

            HomeScreen {
                visible: root.view === "home"
                x: 18
                y: 64
                menu: root
                bottomEdge: stage.hintTop
            }

            ItemList {
                id: itemList
                visible: root.view === "list"
                x: 18
                y: stage.listTop
                width: 500
                menu: root
                model: navigator.items
            }

            ScrollBar {
                objectName: "scrollBar"
                visible: root.view === "list" && root.count > 3
                x: 526
                y: stage.listTop + 3
                menu: root
                contentY: itemList.contentY
            }

            StateView {
                visible: root.view === "loading" || root.view === "error" || root.view === "nodata"
                x: 18
                y: stage.listTop
                width: 514
                height: 3 * root.pitch
                view: root.view
                screen: root.screen
                loadingNote: root.loadingNote
                message: root.message
                detail: root.detail
                pixelScale: root.stageScale
                onBackClicked: navigator.back()
                onRetryClicked: navigator.retry()
            }
        }

        ListFooter {
            visible: root.view === "list"
            x: 20
            y: stage.footerTop + 7
            count: root.count
            counterText: root.counterText
        }
        TextButton {
            objectName: "addButton"
            visible: root.screen === "usertv" || root.screen === "local"
            anchors.right: parent.right
            anchors.rightMargin: 18
            y: stage.footerTop
            label: root.screen === "usertv" ? "Add playlist" : "Add video"
            icon: "plus"
            primary: true
            pixelScale: root.stageScale
            onActivated: navigator.addEntry()
        }
        KeyHints {
            objectName: "keyHints"
            keys: root.keyHints
            x: 20
            y: stage.hintTop + 3
        }
    }
}
