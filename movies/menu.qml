import QtQuick

// The browsing menu. It is written beside the list files (harddisk.xml, usertv.xml) and
// loaded by path, so everything it needs is in this one file.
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
    property string screen: "home"   // home featured websites site rss usertv playlist local
    property string view: "home"     // home loading list error nodata
    property string title: "Home"
    property string crumbs: ""
    property string note: ""         // what the screen shows, under its title
    property string message: ""      // headline of the error and no-data states
    property string detail: ""
    property string loadingNote: ""
    property int highlight: 0        // the highlighted entry or item: what Enter selects
    // Whether the highlight is on show: keys show it; the pointer takes over while it is
    // over an entry, which then lights only as long as the pointer stays on it.
    property bool keyHighlight: true
    property int pointedAt: -1       // the entry under the pointer, -1 for none
    property int topIndex: 0         // the first of the three items on show
    readonly property int count: items.count
    readonly property string counterText: count > 3 ? "3 of " + count : ""
    property int frames: 0           // frames run (the poll clock)
    property int loadSerial: 0       // lists loaded since start
    property int hoverDeadIndex: -1  // the item whose dead-link spot is under the pointer
    readonly property bool settled: !scrollAnimation.running && !fadeAnimation.running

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
    readonly property int maxAnswer: 8000000

    QtObject {
        id: theme
        readonly property color bgTop: "#161d2b"
        readonly property color bgBottom: "#0a0e16"
        readonly property color card: "#172030"
        readonly property color cardHover: "#1d2a3f"
        readonly property color cardSelected: "#21324f"
        readonly property color line: "#243049"
        readonly property color accent: "#4fb3ff"
        readonly property color accentDeep: "#2f7fe0"
        readonly property color violet: "#8a6cff"
        readonly property color danger: "#ff6b6b"
        readonly property color good: "#5ee2a0"
        readonly property color gold: "#ffc857"
        readonly property color text: "#eef3fb"
        readonly property color text2: "#9aa7bd"
        readonly property color text3: "#5f6c82"
        readonly property string font: "DejaVu Sans"
    }

    ListModel { id: items }

    property var levels: []
    property var level: null
    property var pendingRequest: null
    property int requestSerial: 0
    property var sideRequests: []
    property real wheelRest: 0

    Component.onCompleted: showHome()

    // ------------------------------------------------------------ the host's variable
    // CMDLoadHD, polled every frame: "1" means Local Content changed.
    Timer {
        id: commandPoll
        objectName: "commandPoll"
        interval: 40
        repeat: true
        running: host.playing
        onTriggered: {
            root.frames++;
            if (String(host.vars.CMDLoadHD) === "1") {
                host.vars.CMDLoadHD = "0";
                root.openLocalContent();
            }
        }
    }

    Timer {
        id: requestTimer
        interval: Number(sites.requestTimeoutMs) > 0 ? Number(sites.requestTimeoutMs) : 20000
        onTriggered: root.requestTimedOut()
    }

    // ------------------------------------------------------------ reading XML
    // A small reader of our own: answers arrive with any content type, element names keep
    // their prefixes (media:player), and it never recurses, however deep the nesting.
    // Returns the root element {name, attrs, children, text} or null when the text is
    // not well-formed.
    function decodeEntities(s) {
        if (s.indexOf("&") < 0)
            return s;
        return s.replace(/&(#[xX][0-9a-fA-F]{1,6}|#[0-9]{1,7}|amp|lt|gt|quot|apos);/g, function (whole, e) {
            if (e.charAt(0) === "#") {
                const hex = e.charAt(1) === "x" || e.charAt(1) === "X";
                const code = hex ? parseInt(e.substring(2), 16) : parseInt(e.substring(1), 10);
                if (!(code > 0 && code <= 0x10FFFF) || (code >= 0xD800 && code <= 0xDFFF))
                    return whole;
                return String.fromCodePoint(code);
            }
            return { amp: "&", lt: "<", gt: ">", quot: "\"", apos: "'" }[e];
        });
    }

    function isSpace(c) {
        return c === 32 || c === 9 || c === 10 || c === 13;
    }

    function parseXml(text) {
        if (typeof text !== "string")
            return null;
        const n = text.length;
        let i = (n > 0 && text.charCodeAt(0) === 0xFEFF) ? 1 : 0;
        const stack = [];
        while (i < n) {
            let lt = text.indexOf("<", i);
            if (lt < 0)
                lt = n;
            if (lt > i && stack.length > 0)
                stack[stack.length - 1].text += decodeEntities(text.substring(i, lt));
            if (lt >= n)
                break;
            let end;
            if (text.startsWith("<!--", lt)) {
                end = text.indexOf("-->", lt + 4);
                if (end < 0)
                    return null;
                i = end + 3;
                continue;
            }
            if (text.startsWith("<![CDATA[", lt)) {
                end = text.indexOf("]]>", lt + 9);
                if (end < 0)
                    return null;
                if (stack.length > 0)
                    stack[stack.length - 1].text += text.substring(lt + 9, end);
                i = end + 3;
                continue;
            }
            if (text.startsWith("<?", lt)) {
                end = text.indexOf("?>", lt + 2);
                if (end < 0)
                    return null;
                i = end + 2;
                continue;
            }
            if (text.startsWith("<!", lt)) {
                end = text.indexOf(">", lt + 2);
                const bracket = text.indexOf("[", lt);
                if (end >= 0 && bracket >= 0 && bracket < end)
                    end = text.indexOf("]>", bracket) + 1;
                if (end <= 0)
                    return null;
                i = end + 1;
                continue;
            }
            if (text.charAt(lt + 1) === "/") {
                end = text.indexOf(">", lt + 2);
                if (end < 0 || stack.length === 0)
                    return null;
                if (stack[stack.length - 1].name !== text.substring(lt + 2, end).trim())
                    return null;
                const closed = stack.pop();
                if (stack.length === 0)
                    return closed;
                i = end + 1;
                continue;
            }
            // a start tag
            let j = lt + 1;
            let c = 0;
            while (j < n && !isSpace(c = text.charCodeAt(j)) && c !== 62 && c !== 47)
                j++;
            const name = text.substring(lt + 1, j);
            if (name.length === 0 || /[<>&"'=]/.test(name))
                return null;
            const element = { name: name, attrs: Object.create(null), children: [], text: "" };
            let selfClosing = false;
            for (;;) {
                while (j < n && isSpace(text.charCodeAt(j)))
                    j++;
                if (j >= n)
                    return null;
                c = text.charCodeAt(j);
                if (c === 62) {
                    j++;
                    break;
                }
                if (c === 47) {
                    if (text.charCodeAt(j + 1) !== 62)
                        return null;
                    selfClosing = true;
                    j += 2;
                    break;
                }
                const a = j;
                while (j < n && !isSpace(c = text.charCodeAt(j)) && c !== 61 && c !== 62 && c !== 47)
                    j++;
                const attr = text.substring(a, j);
                while (j < n && isSpace(text.charCodeAt(j)))
                    j++;
                if (attr.length === 0 || text.charCodeAt(j) !== 61)
                    return null;
                j++;
                while (j < n && isSpace(text.charCodeAt(j)))
                    j++;
                const quote = text.charAt(j);
                if (quote !== "\"" && quote !== "'")
                    return null;
                const close = text.indexOf(quote, j + 1);
                if (close < 0)
                    return null;
                element.attrs[attr] = decodeEntities(text.substring(j + 1, close));
                j = close + 1;
            }
            if (stack.length > 0)
                stack[stack.length - 1].children.push(element);
            if (selfClosing) {
                if (stack.length === 0)
                    return element;
            } else {
                stack.push(element);
            }
            i = j;
        }
        return null;  // no root, or one left open
    }

    function childNamed(element, name) {
        for (let k = 0; k < element.children.length; k++) {
            if (element.children[k].name === name)
                return element.children[k];
        }
        return null;
    }

    // Every element of that name below element, in document order.
    function descendantsNamed(element, name, limit) {
        const found = [];
        const todo = [element];
        while (todo.length > 0 && found.length < limit) {
            const e = todo.pop();
            for (let k = e.children.length - 1; k >= 0; k--)
                todo.push(e.children[k]);
            if (e !== element && e.name === name)
                found.push(e);
        }
        return found;
    }

    function firstDescendant(element, name) {
        const found = descendantsNamed(element, name, 1);
        return found.length > 0 ? found[0] : null;
    }

    // A record: the fields the menu uses, each the text of the child of that name
    // (an empty child gives no field).
    function recordOf(element) {
        const record = {};
        const fields = ["filename", "picture", "title", "duration", "rating", "id", "site", "cat", "subcat"];
        for (let k = 0; k < fields.length; k++) {
            const child = childNamed(element, fields[k]);
            if (child && child.text.trim().length > 0)
                record[fields[k]] = child.text;
        }
        return record;
    }

    // ------------------------------------------------------------ values
    function oneLine(s) {
        const t = String(s === undefined || s === null ? "" : s).replace(/[\r\n\t]+/g, " ");
        return t.length > 300 ? t.substring(0, 300) + "\u2026" : t;
    }

    // Seconds from "205", "3:25" or "1:02:03"; NaN for anything else.
    function durationSeconds(text) {
        const t = String(text === undefined ? "" : text).trim();
        if (/^[0-9]{1,9}(\.[0-9]+)?$/.test(t))
            return Math.round(Number(t));
        if (/^[0-9]{1,7}(:[0-9]{1,2}){1,2}$/.test(t)) {
            const parts = t.split(":");
            let seconds = 0;
            for (let k = 0; k < parts.length; k++)
                seconds = seconds * 60 + Number(parts[k]);
            return seconds;
        }
        return NaN;
    }

    function durationText(seconds) {
        if (isNaN(seconds))
            return "0:00";
        const s = seconds % 60;
        return Math.floor(seconds / 60) + ":" + (s < 10 ? "0" : "") + s;
    }

    function escapeXml(s) {
        return String(s).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
    }

    // A picture or list address as something to load: web and file addresses as they
    // are, local paths (also with backslashes or a drive letter) as file addresses.
    function localOrWebUrl(p) {
        const s = String(p === undefined || p === null ? "" : p).trim();
        if (s.length === 0 || s === "-")
            return "";
        if (/^(https?|file):\/\//i.test(s))
            return s;
        const path = s.replace(/\\/g, "/");
        const encoded = path.split("/").map(encodeURIComponent).join("/");
        if (path.charAt(0) === "/")
            return "file://" + encoded;
        if (/^[A-Za-z]:\//.test(path))
            return "file:///" + path.substring(0, 2) + encoded.substring(encoded.indexOf("/"));
        return "";
    }

    // The list files lie beside this scene; a catalogue entry names its list by path
    // or address.
    function listUrl(name) {
        const absolute = localOrWebUrl(name);
        return absolute.length > 0 ? absolute : String(Qt.resolvedUrl(name));
    }

    function logoUrl(site) {
        const s = String(site || "");
        return /^[A-Za-z0-9._-]{1,64}$/.test(s) ? String(sites.logoUrl) + s + ".png" : "";
    }

    function ratingStars(text) {
        const r = Number(String(text || "").trim());
        if (String(text || "").trim().length === 0 || isNaN(r))
            return "";
        const full = Math.max(0, Math.min(5, Math.round(r)));
        return "\u2605\u2605\u2605\u2605\u2605".substring(0, full) + "\u2606\u2606\u2606\u2606\u2606".substring(0, 5 - full);
    }

    // ------------------------------------------------------------ requests
    function cancelRequest() {
        requestSerial++;
        requestTimer.stop();
        if (pendingRequest) {
            const xhr = pendingRequest;
            pendingRequest = null;
            xhr.abort();
        }
    }

    // One request at a time for the screen; an answer to an earlier one is dropped.
    // done(text) gets the body; fail(kind) gets "network", "status", "timeout" or "missing".
    function startRequest(method, url, body, local, done, fail) {
        cancelRequest();
        const serial = requestSerial;
        const xhr = new XMLHttpRequest();
        xhr.onreadystatechange = function () {
            if (xhr.readyState !== XMLHttpRequest.DONE || serial !== root.requestSerial)
                return;
            root.pendingRequest = null;
            requestTimer.stop();
            const text = xhr.responseText;
            if (local ? text.length > 0 : (xhr.status >= 200 && xhr.status < 300))
                done(text);
            else
                fail(local ? "missing" : (xhr.status > 0 ? "status" : "network"));
        };
        try {
            xhr.open(method, url);
            if (method === "POST")
                xhr.setRequestHeader("Content-Type", "text/xml; charset=utf-8");
            if (body === null)
                xhr.send();
            else
                xhr.send(body);
        } catch (e) {
            fail(local ? "missing" : "network");
            return;
        }
        pendingRequest = xhr;
        if (!local)
            requestTimer.restart();
    }

    function requestTimedOut() {
        cancelRequest();
        showError("timeout");
    }

    // The request service's body: one line per field that is set.
    function requestBody(fields) {
        let body = "<request>\n";
        const order = ["dead", "category", "parent", "search", "site"];
        for (let k = 0; k < order.length; k++) {
            const value = fields[order[k]];
            if (value !== undefined && value !== null && String(value).length > 0)
                body += "\t<" + order[k] + ">" + escapeXml(value) + "</" + order[k] + ">\n";
        }
        return body + "</request>";
    }

    // Answers nobody waits for (dead-link reports).
    function sendAside(fields) {
        const xhr = new XMLHttpRequest();
        sideRequests.push(xhr);
        xhr.onreadystatechange = function () {
            if (xhr.readyState === XMLHttpRequest.DONE)
                root.sideRequests = root.sideRequests.filter(function (x) { return x !== xhr; });
        };
        try {
            xhr.open("POST", String(sites.requestUrl));
            xhr.setRequestHeader("Content-Type", "text/xml; charset=utf-8");
            xhr.send(requestBody(fields));
        } catch (e) {
            sideRequests = sideRequests.filter(function (x) { return x !== xhr; });
        }
    }

    // ------------------------------------------------------------ navigation
    function showHome() {
        cancelRequest();
        levels = [{ screen: "home", title: "Home" }];
        level = levels[0];
        screen = "home";
        title = "Home";
        crumbs = "";
        note = "";
        items.clear();
        topIndex = 0;
        list.contentY = 0;
        highlight = 0;
        hoverDeadIndex = -1;
        pointedAt = -1;
        setView("home");
    }

    function openLevel(next) {
        if (level) {
            level.topIndex = topIndex;
            level.highlight = highlight;
        }
        levels = levels.concat([next]);
        enter(next, next.source, null);
    }

    function enter(target, source, restore) {
        level = target;
        screen = target.screen;
        title = target.title;
        note = target.note || "";
        crumbs = levels.slice(1, levels.length - 1).map(function (l) { return l.title; }).join("  \u203a  ");
        if (target.screen === "home") {
            showHome();
            return;
        }
        load(source, restore);
    }

    function back() {
        if (levels.length <= 1)
            return;
        const leaving = levels[levels.length - 1];
        levels = levels.slice(0, levels.length - 1);
        const previous = levels[levels.length - 1];
        // Leaving a category of the featured tree asks the service for its parent's list.
        const source = leaving.categoryId
            ? { type: "request", fields: { parent: leaving.categoryId } }
            : previous.source;
        enter(previous, source, { top: previous.topIndex || 0, highlight: previous.highlight || 0 });
    }

    function openHomeEntry(i) {
        switch (i) {
        case 0:
            openLevel({ screen: "featured", title: "Featured Content", note: "Picked for you by the video service",
                        kind: "normal", reportable: true,
                        source: { type: "request", fields: {} } });
            break;
        case 1:
            openLevel({ screen: "websites", title: "Browse Websites", note: "Video sites and their feeds", kind: "online",
                        source: { type: "websites" } });
            break;
        case 2:
            openLevel({ screen: "usertv", title: "User TV", note: "Your playlists", kind: "usertv",
                        source: { type: "file", url: "usertv.xml", root: "playlists" } });
            break;
        case 3:
            openLevel(localContentLevel());
            break;
        case 4:
            host.fsCommand("options", "0");
            break;
        }
    }

    function localContentLevel() {
        return { screen: "local", title: "Local Content", note: "Videos on this computer", kind: "hd",
                 source: { type: "file", url: "harddisk.xml", root: "playlist" } };
    }

    // The host added a file to Local Content: show it afresh.
    function openLocalContent() {
        cancelRequest();
        levels = [levels[0]];
        level = levels[0];
        openLevel(localContentLevel());
    }

    function activate(i) {
        if (i < 0 || i >= items.count)
            return;
        const r = items.get(i);
        if (r.kind === "online") {
            openWebsite(r.filename, r.title);
        } else if (r.kind === "usertv") {
            if (r.filename.length > 0)
                openLevel({ screen: "playlist", title: oneLine(r.title) || "Playlist", note: "Playlist", kind: "normal",
                            source: { type: "file", url: r.filename, root: "playlist" } });
        } else if (r.isCategory) {
            if (r.itemId.length === 0)
                return;
            if (level.screen === "site")
                openLevel({ screen: "site", title: oneLine(r.title) || "Category", kind: "site", reportable: true,
                            source: { type: "request", fields: { site: r.itemId } } });
            else
                openLevel({ screen: "featured", title: oneLine(r.title) || "Category", kind: "normal",
                            reportable: true, categoryId: r.itemId,
                            source: { type: "request", fields: { category: r.itemId } } });
        } else if (r.filename.length > 0) {
            host.fsCommand("playItem", r.filename);
            host.fsCommand("playDurationString", r.durationText);
            host.fsCommand("playDuration", r.durationValue);
        }
    }

    function openWebsite(which, label) {
        if (which === "joox" || which === "podnix")
            openLevel({ screen: "site", title: label, note: "Website", kind: "site", reportable: true,
                        source: { type: "request",
                                  fields: { site: String(which === "joox" ? sites.jooxHome : sites.podnixHome) } } });
        else
            openLevel({ screen: "rss", title: label, note: "RSS feed", kind: "normal",
                        source: { type: "feed",
                                  url: String(which === "dailymotion" ? sites.dailymotionFeedUrl : sites.youTubeFeedUrl) } });
    }

    function download(i) {
        const r = items.get(i);
        if (r && r.filename.length > 0)
            host.fsCommand("download", r.filename + "||" + r.picture + "||" + r.title);
    }

    function removeEntry(i) {
        if (i < 0 || i >= items.count)
            return;
        host.fsCommand(screen === "usertv" ? "delurl" : "delharddisk", String(i));
        // The host has dealt with it by now: read the list again, staying where we were.
        load(level.source, { top: topIndex, highlight: highlight });
    }

    function reportDead(i) {
        const r = items.get(i);
        if (!r || !r.canReport || r.thanked)
            return;
        sendAside({ dead: r.itemId });
        items.setProperty(i, "thanked", true);
    }

    function addEntry() {
        host.fsCommand(screen === "usertv" ? "urlwizard" : "addlocal", "");
    }

    function retry() {
        load(level.source, null);
    }

    // ------------------------------------------------------------ loading a list
    function load(source, restore) {
        cancelRequest();
        loadSerial++;
        items.clear();
        scrollAnimation.stop();
        list.contentY = 0;
        topIndex = 0;
        highlight = 0;
        hoverDeadIndex = -1;
        pointedAt = -1;
        const kind = level.kind;
        if (source.type === "websites") {
            fill(websiteRecords(), kind, false, restore);
            return;
        }
        setView("loading");
        const handle = function (reader) {
            return function (text) {
                try {
                    if (text.length > root.maxAnswer)
                        root.showError("large");
                    else
                        reader(text);
                } catch (e) {
                    root.showError("unreadable");
                }
            };
        };
        if (source.type === "request") {
            loadingNote = "Asking the video service";
            startRequest("POST", String(sites.requestUrl), requestBody(source.fields), false,
                  handle(function (text) { readProjects(text, kind, restore); }), showError);
        } else if (source.type === "feed") {
            loadingNote = "Reading the feed";
            startRequest("POST", source.url, "", false,
                  handle(function (text) { readFeed(text, kind, restore); }), showError);
        } else {
            const url = listUrl(source.url);
            const local = url.indexOf("file:") === 0;
            loadingNote = local ? "Reading your list" : "Fetching the playlist";
            const missing = function (why) {
                if (local)
                    showNoData(source.root);
                else
                    showError(why);
            };
            startRequest("GET", url, null, local,
                  handle(function (text) { readListFile(text, source.root, kind, restore, local); }), missing);
        }
    }

    function websiteRecords() {
        return [
            { title: String(sites.jooxLabel), filename: "joox", picture: String(sites.logoUrl) + "joox.jpg", note: "Website" },
            { title: "Podnix", filename: "podnix", picture: String(sites.logoUrl) + "podnix.jpg", note: "Website" },
            { title: "Dailymotion Rss", filename: "dailymotion", picture: String(sites.logoUrl) + "dailymotion.jpg", note: "RSS feed" },
            { title: "Youtube Rss", filename: "youtube", picture: String(sites.logoUrl) + "youtube.jpg", note: "RSS feed" }
        ];
    }

    function readProjects(text, kind, restore) {
        const doc = parseXml(text);
        if (!doc)
            return showError("unreadable");
        if (doc.name === "error") {
            const reason = oneLine(doc.text.trim());
            return showMessage("nodata", "Nothing to show here",
                               "The video service has nothing for this list" + (reason ? " (" + reason + ")." : "."));
        }
        if (doc.name !== "projects")
            return showError("foreign");
        const records = doc.children.map(recordOf);
        if (records.length === 0)
            return showMessage("nodata", "Nothing to show here", "The video service has nothing for this list.");
        fill(records, kind, level.reportable === true, restore);
    }

    function readFeed(text, kind, restore) {
        const doc = parseXml(text);
        if (!doc)
            return showError("unreadable");
        const entries = descendantsNamed(doc, "item", Infinity);
        let records = [];
        for (let k = 0; k < entries.length; k++) {
            const titleElement = childNamed(entries[k], "title");
            const name = titleElement ? titleElement.text.trim() : "";
            if (name.length === 0)
                continue;
            const player = firstDescendant(entries[k], "media:player");
            const thumbnail = firstDescendant(entries[k], "media:thumbnail");
            records.push({ fromFeed: true,
                           title: name,
                           filename: player && player.attrs.url ? player.attrs.url.trim() : "",
                           picture: thumbnail && thumbnail.attrs.url ? thumbnail.attrs.url.trim() : "" });
        }
        // The first and the last record are not listed.
        records = records.slice(1, records.length - 1);
        if (records.length === 0)
            return showMessage("nodata", "This feed is empty", "There are no videos in it right now.");
        fill(records, kind, false, restore);
    }

    function readListFile(text, rootName, kind, restore, local) {
        const doc = parseXml(text);
        if (!doc || doc.name !== rootName) {
            if (!doc && !local)
                return showError("unreadable");
            return showNoData(rootName);
        }
        const records = doc.children.map(recordOf);
        if (records.length === 0)
            return showNoData(rootName);
        fill(records, kind, false, restore);
    }

    function fill(records, kind, reportable, restore) {
        const rows = [];
        for (let k = 0; k < records.length; k++) {
            const r = records[k];
            const seconds = durationSeconds(r.duration);
            const filename = String(r.filename || "");
            rows.push({
                kind: kind,
                title: String(r.title || ""),
                filename: filename,
                picture: String(r.picture || ""),
                note: String(r.note || ""),
                durationText: durationText(seconds),
                durationValue: isNaN(seconds) ? "NaN" : String(seconds),
                rating: String(r.rating || ""),
                itemId: String(r.id || ""),
                site: String(r.site || ""),
                // a record without an address is a category, except in a feed or the fixed lists
                isCategory: !r.fromFeed && (kind === "normal" || kind === "site" || kind === "hd")
                            && filename.length === 0,
                canReport: reportable && filename.length > 0 && String(r.id || "").length > 0,
                thanked: false
            });
        }
        items.clear();
        items.append(rows);
        const lastTop = Math.max(0, items.count - 3);
        topIndex = restore ? Math.max(0, Math.min(restore.top, lastTop)) : 0;
        list.contentY = topIndex * pitch;
        highlight = restore ? Math.max(0, Math.min(restore.highlight, items.count - 1)) : 0;
        setView("list");
    }

    function showNoData(rootName) {
        if (screen === "local")
            showMessage("nodata", "No videos yet", "Videos you download or add with the button below appear here.");
        else if (screen === "usertv")
            showMessage("nodata", "No playlists yet", "Playlists you make in the playlist wizard appear here.");
        else
            showMessage("nodata", "This playlist is empty", "There is nothing in it to play.");
    }

    function showError(kind) {
        const texts = {
            network: ["Could not connect", "The server did not answer. Check your internet connection and try again."],
            status: ["The server turned the request down", "It may be busy or gone. Try again later."],
            timeout: ["No answer in time", "The server took too long to answer. Try again later."],
            unreadable: ["Could not read the answer", "The server sent something that is not a list of videos."],
            foreign: ["Could not read the answer", "The server sent a kind of list this menu does not know."],
            large: ["The answer is too large", "The server sent more than this menu can show."],
            missing: ["Could not open the list", "The file could not be read."]
        };
        const t = texts[kind] || texts.network;
        showMessage("error", t[0], t[1]);
    }

    function showMessage(kind, headline, text) {
        cancelRequest();
        items.clear();
        message = headline;
        detail = text;
        setView(kind);
    }

    function setView(next) {
        view = next;
        fadeAnimation.restart();
    }

    // ------------------------------------------------------------ scrolling and keys
    function scrollTo(top, animated) {
        const lastTop = Math.max(0, items.count - 3);
        topIndex = Math.max(0, Math.min(top, lastTop));
        scrollAnimation.stop();
        if (animated) {
            scrollAnimation.to = topIndex * pitch;
            scrollAnimation.start();
        } else {
            list.contentY = topIndex * pitch;
        }
        if (highlight < topIndex)
            highlight = topIndex;
        else if (highlight > topIndex + 2)
            highlight = Math.min(items.count - 1, topIndex + 2);
    }

    function wheel(angle) {
        wheelRest += angle;
        const steps = wheelRest > 0 ? Math.floor(wheelRest / 120) : Math.ceil(wheelRest / 120);
        if (steps !== 0) {
            wheelRest -= steps * 120;
            scrollTo(topIndex - steps, true);
        }
    }

    function moveHighlight(step) {
        if (view === "home") {
            highlight = Math.max(0, Math.min(4, highlight + step));
            return;
        }
        if (view !== "list")
            return;
        highlight = Math.max(0, Math.min(items.count - 1, highlight + step));
        if (highlight < topIndex)
            scrollTo(highlight, true);
        else if (highlight > topIndex + 2)
            scrollTo(highlight - 2, true);
    }

    function select() {
        if (view === "home")
            openHomeEntry(highlight);
        else if (view === "list" && hoverDeadIndex >= 0)
            reportDead(hoverDeadIndex);
        else if (view === "list")
            activate(highlight);
        else if (view === "error")
            retry();
    }

    // The pointer came onto an entry: Enter now selects it, and only the pointer lights it.
    function pointAt(i) {
        highlight = i;
        keyHighlight = false;
        pointedAt = i;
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
            back();
            break;
        case Qt.Key_Return:
        case Qt.Key_Enter:
        case Qt.Key_MediaTogglePlayPause:
        case Qt.Key_MediaPlay:
            // Nothing lit and nothing under the pointer: show what Enter would select first.
            if (keyHighlight || pointedAt >= 0 || hoverDeadIndex >= 0)
                select();
            break;
        case Qt.Key_Up:
            moveHighlight(-1);
            break;
        case Qt.Key_Down:
            moveHighlight(1);
            break;
        case Qt.Key_PageUp:
            moveHighlight(-3);
            break;
        case Qt.Key_PageDown:
            moveHighlight(3);
            break;
        case Qt.Key_Home:
            moveHighlight(-highlight);
            break;
        case Qt.Key_End:
            moveHighlight(items.count + 5);
            break;
        default:
            return;
        }
        keyHighlight = true;
        event.accepted = true;
    }

    // For the host's checks: the titles of the list in order, and one entry.
    function titles() {
        const all = [];
        for (let k = 0; k < items.count; k++)
            all.push(items.get(k).title);
        return all;
    }

    function entry(i) {
        const r = items.get(i);
        return r ? { kind: r.kind, title: r.title, filename: r.filename, picture: r.picture,
                     durationText: r.durationText, isCategory: r.isCategory, thanked: r.thanked } : {};
    }

    // ------------------------------------------------------------ pieces
    // A line icon drawn on a 24-unit grid, painted at the size it is shown at.
    component Glyph: Item {
        id: glyph
        property string name
        property color color: "#eef3fb"
        property real lineWidth: 2
        property real pixelScale: 1
        width: 20
        height: 20
        onNameChanged: canvas.requestPaint()
        onColorChanged: canvas.requestPaint()

        Canvas {
            id: canvas
            readonly property real k: Math.max(1, glyph.pixelScale)
            width: Math.ceil(glyph.width * k)
            height: Math.ceil(glyph.height * k)
            scale: 1 / k
            transformOrigin: Item.TopLeft
            antialiasing: true
            onWidthChanged: requestPaint()
            onHeightChanged: requestPaint()
            onPaint: {
                const c = getContext("2d");
                c.reset();
                c.scale(width / 24, height / 24);
                c.strokeStyle = glyph.color;
                c.fillStyle = glyph.color;
                c.lineWidth = glyph.lineWidth;
                c.lineCap = "round";
                c.lineJoin = "round";
                const line = function (pts) {
                    c.beginPath();
                    c.moveTo(pts[0], pts[1]);
                    for (let p = 2; p < pts.length; p += 2)
                        c.lineTo(pts[p], pts[p + 1]);
                    c.stroke();
                };
                switch (glyph.name) {
                case "star": {
                    c.beginPath();
                    for (let p = 0; p < 10; p++) {
                        const r = p % 2 === 0 ? 10 : 4.2;
                        const a = -Math.PI / 2 + p * Math.PI / 5;
                        const x = 12 + r * Math.cos(a), y = 12.8 + r * Math.sin(a);
                        if (p === 0) c.moveTo(x, y); else c.lineTo(x, y);
                    }
                    c.closePath();
                    c.fill();
                    break;
                }
                case "globe":
                    c.beginPath(); c.arc(12, 12, 9, 0, Math.PI * 2); c.stroke();
                    c.beginPath(); c.ellipse(8, 3, 8, 18); c.stroke();
                    line([3, 12, 21, 12]);
                    line([4.5, 7.5, 19.5, 7.5]);
                    line([4.5, 16.5, 19.5, 16.5]);
                    break;
                case "tv":
                    c.beginPath(); c.roundedRect(3, 7, 18, 12, 2.5, 2.5); c.stroke();
                    line([8.5, 3, 12, 7, 15.5, 3]);
                    line([9, 21.5, 15, 21.5]);
                    break;
                case "disk":
                    c.beginPath(); c.roundedRect(3, 6, 18, 12, 2.5, 2.5); c.stroke();
                    line([3.5, 13, 20.5, 13]);
                    c.beginPath(); c.arc(16.5, 15.5, 1.1, 0, Math.PI * 2); c.fill();
                    break;
                case "gear":
                    c.beginPath(); c.arc(12, 12, 6.2, 0, Math.PI * 2); c.stroke();
                    c.beginPath(); c.arc(12, 12, 2.2, 0, Math.PI * 2); c.stroke();
                    c.lineWidth = glyph.lineWidth * 1.4;
                    for (let t = 0; t < 8; t++) {
                        const a = t * Math.PI / 4;
                        line([12 + 7.2 * Math.cos(a), 12 + 7.2 * Math.sin(a), 12 + 9.6 * Math.cos(a), 12 + 9.6 * Math.sin(a)]);
                    }
                    break;
                case "back":
                    line([19, 12, 5, 12]);
                    line([11, 6, 5, 12, 11, 18]);
                    break;
                case "home":
                    line([3.5, 11.5, 12, 4, 20.5, 11.5]);
                    line([6, 10, 6, 20, 18, 20, 18, 10]);
                    line([10, 20, 10, 14.5, 14, 14.5, 14, 20]);
                    break;
                case "download":
                    line([12, 3.5, 12, 15]);
                    line([7, 10, 12, 15, 17, 10]);
                    line([5, 19.5, 19, 19.5]);
                    break;
                case "trash":
                    line([4.5, 7, 19.5, 7]);
                    line([9.5, 7, 9.5, 4.5, 14.5, 4.5, 14.5, 7]);
                    line([6.5, 7, 7.5, 20, 16.5, 20, 17.5, 7]);
                    line([10.2, 10.5, 10.5, 16.5]);
                    line([13.8, 10.5, 13.5, 16.5]);
                    break;
                case "plus":
                    line([12, 5, 12, 19]);
                    line([5, 12, 19, 12]);
                    break;
                case "folder":
                    line([3, 18.5, 3, 6, 9, 6, 11, 8.5, 21, 8.5, 21, 18.5, 3, 18.5]);
                    break;
                case "play":
                    c.beginPath(); c.moveTo(8, 5); c.lineTo(19, 12); c.lineTo(8, 19); c.closePath(); c.fill();
                    break;
                case "flag":
                    line([6, 21, 6, 4]);
                    line([6, 4.5, 17.5, 4.5, 14.5, 8.8, 17.5, 13, 6, 13]);
                    break;
                case "chevron":
                    line([9, 5.5, 15.5, 12, 9, 18.5]);
                    break;
                case "alert":
                    c.beginPath(); c.arc(12, 12, 9.5, 0, Math.PI * 2); c.stroke();
                    line([12, 7, 12, 13]);
                    c.beginPath(); c.arc(12, 16.6, 1.2, 0, Math.PI * 2); c.fill();
                    break;
                case "rss":
                    c.beginPath(); c.arc(6, 18, 1.8, 0, Math.PI * 2); c.fill();
                    c.beginPath(); c.arc(5, 19, 7.5, -Math.PI / 2, 0); c.stroke();
                    c.beginPath(); c.arc(5, 19, 13, -Math.PI / 2, 0); c.stroke();
                    break;
                case "list":
                    line([9, 7, 20, 7]);
                    line([9, 12, 20, 12]);
                    line([9, 17, 20, 17]);
                    c.beginPath(); c.arc(4.8, 7, 1.3, 0, Math.PI * 2); c.arc(4.8, 12, 1.3, 0, Math.PI * 2); c.fill();
                    c.beginPath(); c.arc(4.8, 17, 1.3, 0, Math.PI * 2); c.fill();
                    break;
                }
            }
        }
    }

    component Label: Text {
        color: "#eef3fb"
        font.family: "DejaVu Sans"
        font.pixelSize: 12
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        wrapMode: Text.NoWrap
    }

    // A round button with an icon; tone "plain", "accent" or "danger".
    component IconButton: Rectangle {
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

    // A pill with a label, for the state views and the add buttons.
    component TextButton: Rectangle {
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

    // ------------------------------------------------------------ the backdrop
    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: theme.bgTop }
            GradientStop { position: 1; color: theme.bgBottom }
        }
    }

    Canvas {
        id: glow
        anchors.fill: parent
        onWidthChanged: requestPaint()
        onHeightChanged: requestPaint()
        onPaint: {
            const c = getContext("2d");
            c.reset();
            const blob = function (x, y, r, color) {
                const g = c.createRadialGradient(x, y, 0, x, y, r);
                g.addColorStop(0, color);
                g.addColorStop(1, "transparent");
                c.fillStyle = g;
                c.fillRect(0, 0, width, height);
            };
            blob(width * 0.1, height * 0.05, Math.max(width, height) * 0.55, Qt.rgba(0.31, 0.70, 1.0, 0.16));
            blob(width * 0.95, height * 1.0, Math.max(width, height) * 0.6, Qt.rgba(0.54, 0.42, 1.0, 0.12));
        }
    }

    // ------------------------------------------------------------ the stage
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

        // ---------------- header
        Item {
            id: header
            width: parent.width
            height: 52

            Row {
                visible: root.screen === "home"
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
                        GradientStop { position: 0; color: theme.accent }
                        GradientStop { position: 1; color: theme.violet }
                    }
                    Glyph { anchors.centerIn: parent; anchors.horizontalCenterOffset: 1; width: 16; height: 16; name: "play"; pixelScale: root.stageScale }
                }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    Label { text: "VISTRELLA"; font.pixelSize: 18; font.bold: true; font.letterSpacing: 3 }
                    Label { text: "Videos from the web and from this computer"; font.pixelSize: 10; color: theme.text2 }
                }
            }

            IconButton {
                id: backButton
                objectName: "backButton"
                visible: root.screen !== "home"
                x: 18
                y: 11
                icon: "back"
                pixelScale: root.stageScale
                onActivated: root.back()
            }
            IconButton {
                id: homeButton
                objectName: "homeButton"
                visible: root.screen !== "home"
                x: 56
                y: 11
                icon: "home"
                pixelScale: root.stageScale
                onActivated: root.showHome()
            }
            Column {
                visible: root.screen !== "home"
                x: 100
                width: 300
                anchors.verticalCenter: backButton.verticalCenter
                spacing: 1
                Label {
                    objectName: "screenTitle"
                    width: parent.width
                    text: root.oneLine(root.title)
                    font.pixelSize: 16
                    font.bold: true
                }
                Label {
                    width: parent.width
                    visible: text.length > 0
                    text: root.crumbs.length > 0 ? root.crumbs : root.note
                    font.pixelSize: 10
                    color: theme.text2
                }
            }
            Row {
                visible: root.screen !== "home"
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
                        GradientStop { position: 0; color: theme.accent }
                        GradientStop { position: 1; color: theme.violet }
                    }
                    Glyph { anchors.centerIn: parent; width: 9; height: 9; name: "play"; pixelScale: root.stageScale }
                }
                Label { text: "VISTRELLA"; font.pixelSize: 10; font.bold: true; font.letterSpacing: 2; color: theme.text2 }
            }
        }
        Rectangle {
            x: 18
            y: header.height
            width: parent.width - 36
            height: 1
            color: theme.line
        }

        // ---------------- content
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

            // The home screen's five entries.
            Column {
                id: homeEntries
                visible: root.view === "home"
                x: 18
                y: 64
                spacing: 6
                readonly property int entryHeight: Math.max(38, Math.floor((stage.hintTop - 8 - y) / 5) - spacing)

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
                        readonly property bool selected: root.keyHighlight && root.highlight === index
                        readonly property bool lit: selected || entryArea.containsMouse
                        objectName: "home_" + index
                        width: 514
                        height: homeEntries.entryHeight
                        radius: 9
                        color: selected ? theme.cardSelected : (entryArea.containsMouse ? theme.cardHover : theme.card)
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
                            color: theme.accent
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
                                GradientStop { position: 0; color: homeEntry.index === 4 ? "#3a475e" : theme.accentDeep }
                                GradientStop { position: 1; color: homeEntry.index === 4 ? "#2a3446" : theme.violet }
                            }
                            Glyph {
                                anchors.centerIn: parent
                                width: parent.width * 0.58
                                height: width
                                name: homeEntry.modelData.icon
                                lineWidth: 2
                                pixelScale: root.stageScale
                            }
                        }
                        Column {
                            anchors.left: tile.right
                            anchors.leftMargin: 14
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 2
                            Label { text: homeEntry.label; font.pixelSize: 14; font.bold: true; font.letterSpacing: 1 }
                            Label { text: homeEntry.modelData.note; font.pixelSize: 11; color: theme.text2 }
                        }
                        Glyph {
                            anchors.right: parent.right
                            anchors.rightMargin: 14
                            anchors.verticalCenter: parent.verticalCenter
                            width: 16
                            height: 16
                            name: "chevron"
                            color: homeEntry.selected ? theme.accent : theme.text3
                            pixelScale: root.stageScale
                        }
                        MouseArea {
                            id: entryArea
                            anchors.fill: parent
                            hoverEnabled: true
                            cursorShape: Qt.PointingHandCursor
                            onEntered: root.pointAt(homeEntry.index)
                            onExited: root.pointerLeft(homeEntry.index)
                            onClicked: root.openHomeEntry(homeEntry.index)
                        }
                    }
                }
            }

            // The list: three items on show, 67 pixels apart.
            ListView {
                id: list
                objectName: "itemList"
                visible: root.view === "list"
                x: 18
                y: stage.listTop
                width: 500
                height: 3 * root.pitch
                clip: true
                interactive: false
                currentIndex: -1
                model: items
                delegate: cardDelegate

                NumberAnimation {
                    id: scrollAnimation
                    target: list
                    property: "contentY"
                    duration: 220
                    easing.type: Easing.OutCubic
                }
            }
            MouseArea {
                anchors.fill: list
                visible: list.visible
                acceptedButtons: Qt.NoButton
                onWheel: function (event) { root.wheel(event.angleDelta.y); }
            }

            // The scroll bar, with more than three items.
            Item {
                id: scrollBar
                objectName: "scrollBar"
                visible: root.view === "list" && root.count > 3
                x: 526
                y: stage.listTop + 3
                width: 8
                height: 3 * root.pitch - 6
                readonly property real span: Math.max(1, (root.count - 3) * root.pitch)
                Rectangle {
                    anchors.fill: parent
                    radius: 4
                    color: "#1a2233"
                }
                Rectangle {
                    id: thumb
                    width: parent.width
                    radius: 4
                    height: Math.max(22, parent.height * 3 / Math.max(3, root.count))
                    y: (parent.height - height) * Math.max(0, Math.min(1, list.contentY / scrollBar.span))
                    color: barArea.pressed || barArea.containsMouse ? "#6cc4ff" : "#3a6ea8"
                    Behavior on color { ColorAnimation { duration: 120 } }
                }
                MouseArea {
                    id: barArea
                    anchors.fill: parent
                    anchors.margins: -4
                    hoverEnabled: true
                    property real grab: -1
                    onPressed: function (mouse) {
                        const y = mouse.y - 4;
                        if (y < thumb.y)
                            root.scrollTo(root.topIndex - 3, true);
                        else if (y > thumb.y + thumb.height)
                            root.scrollTo(root.topIndex + 3, true);
                        else
                            grab = y - thumb.y;
                    }
                    onReleased: grab = -1
                    onPositionChanged: function (mouse) {
                        if (grab < 0 || !pressed)
                            return;
                        const room = Math.max(1, scrollBar.height - thumb.height);
                        const ratio = Math.max(0, Math.min(1, (mouse.y - 4 - grab) / room));
                        root.scrollTo(Math.round(ratio * (root.count - 3)), true);
                    }
                    onWheel: function (event) { root.wheel(event.angleDelta.y); }
                }
            }

            // Loading, errors and empty lists.
            Item {
                id: stateView
                visible: root.view === "loading" || root.view === "error" || root.view === "nodata"
                x: 18
                y: stage.listTop
                width: 514
                height: 3 * root.pitch

                Rectangle {
                    anchors.fill: parent
                    radius: 12
                    color: "#111827"
                    opacity: 0.55
                    border.width: 1
                    border.color: "#1f2a3d"
                }

                Column {
                    visible: root.view === "loading"
                    anchors.centerIn: parent
                    spacing: 12
                    Item {
                        id: spinner
                        objectName: "loadingIndicator"
                        width: 34
                        height: 34
                        anchors.horizontalCenter: parent.horizontalCenter
                        SequentialAnimation on opacity {
                            running: root.view === "loading"
                            PropertyAction { value: 0 }
                            PauseAnimation { duration: 120 }
                            NumberAnimation { to: 1; duration: 200 }
                        }
                        Canvas {
                            id: spinnerArc
                            readonly property real k: Math.max(1, root.stageScale)
                            width: Math.ceil(34 * k)
                            height: Math.ceil(34 * k)
                            scale: 1 / k
                            transformOrigin: Item.TopLeft
                            onWidthChanged: requestPaint()
                            onPaint: {
                                const c = getContext("2d");
                                c.reset();
                                c.scale(width / 34, height / 34);
                                c.lineWidth = 3.5;
                                c.lineCap = "round";
                                c.strokeStyle = "#22304a";
                                c.beginPath(); c.arc(17, 17, 13, 0, Math.PI * 2); c.stroke();
                                c.strokeStyle = "#4fb3ff";
                                c.beginPath(); c.arc(17, 17, 13, -Math.PI / 2, Math.PI * 0.75); c.stroke();
                            }
                        }
                        RotationAnimation on rotation {
                            running: root.view === "loading"
                            loops: Animation.Infinite
                            from: 0
                            to: 360
                            duration: 900
                        }
                    }
                    Label {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "Loading\u2026"
                        font.pixelSize: 14
                        font.bold: true
                    }
                    Label {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: root.loadingNote
                        font.pixelSize: 11
                        color: theme.text2
                    }
                }

                Column {
                    visible: root.view === "error" || root.view === "nodata"
                    anchors.centerIn: parent
                    width: 420
                    spacing: 8
                    Glyph {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 30
                        height: 30
                        name: root.view === "error" ? "alert" : (root.screen === "local" ? "disk" : (root.screen === "usertv" ? "tv" : "list"))
                        color: root.view === "error" ? theme.danger : theme.text3
                        pixelScale: root.stageScale
                    }
                    Label {
                        objectName: "stateMessage"
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: root.message
                        font.pixelSize: 15
                        font.bold: true
                    }
                    Label {
                        objectName: "stateDetail"
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: root.detail
                        font.pixelSize: 11
                        color: theme.text2
                        wrapMode: Text.WordWrap
                        maximumLineCount: 2
                    }
                    Row {
                        visible: root.view === "error"
                        anchors.horizontalCenter: parent.horizontalCenter
                        spacing: 10
                        topPadding: 4
                        TextButton {
                            objectName: "errorBack"
                            label: "Back"
                            icon: "back"
                            pixelScale: root.stageScale
                            onActivated: root.back()
                        }
                        TextButton {
                            objectName: "retryButton"
                            label: "Try again"
                            primary: true
                            pixelScale: root.stageScale
                            onActivated: root.retry()
                        }
                    }
                }
            }
        }

        // ---------------- footer
        // How many items the list has, all of them reachable, beside the add button.
        Row {
            visible: root.view === "list"
            x: 20
            y: stage.footerTop + 7
            spacing: 12
            Label {
                objectName: "itemCount"
                anchors.verticalCenter: parent.verticalCenter
                text: root.count + (root.count === 1 ? " ITEM" : " ITEMS")
                font.pixelSize: 9
                font.bold: true
                font.letterSpacing: 1.5
                color: theme.text3
            }
            Label {
                objectName: "counter"
                visible: text.length > 0
                anchors.verticalCenter: parent.verticalCenter
                text: root.counterText
                font.pixelSize: 11
                color: theme.text2
            }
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
            onActivated: root.addEntry()
        }
        Row {
            x: 20
            y: stage.hintTop + 3
            spacing: 14
            Repeater {
                model: [["\u2191\u2193", "select"], ["Enter", "open"], ["Backspace", "back"], ["F", "fullscreen"]]
                delegate: Row {
                    required property var modelData
                    spacing: 5
                    Rectangle {
                        width: keyCap.implicitWidth + 10
                        height: 15
                        radius: 3
                        color: "#1a2233"
                        border.width: 1
                        border.color: "#2b3952"
                        Label { id: keyCap; anchors.centerIn: parent; text: modelData[0]; font.pixelSize: 9; color: theme.text2 }
                    }
                    Label { anchors.verticalCenter: parent.verticalCenter; text: modelData[1]; font.pixelSize: 10; color: theme.text3 }
                }
            }
        }
    }

    // ------------------------------------------------------------ an item of a list
    Component {
        id: cardDelegate

        Item {
            id: card
            required property int index
            required property string kind
            required property string title
            required property string filename
            required property string picture
            required property string note
            required property string durationText
            required property string rating
            required property string site
            required property bool isCategory
            required property bool canReport
            required property bool thanked
            readonly property string itemTitle: title
            readonly property string itemKind: kind
            readonly property bool selected: root.keyHighlight && root.highlight === index
            readonly property bool lit: selected || cardArea.containsMouse
            readonly property bool playable: !isCategory && filename.length > 0 && (kind === "normal" || kind === "site")
            objectName: "item_" + index
            width: 500
            height: root.pitch

            Rectangle {
                id: cardBack
                y: 3
                width: parent.width
                height: root.pitch - 6
                radius: 9
                color: card.selected ? theme.cardSelected : (cardArea.containsMouse ? theme.cardHover : theme.card)
                border.width: 1
                border.color: card.selected ? "#3b6fb0" : "#1f2a3d"
                Behavior on color { ColorAnimation { duration: 120 } }
                Rectangle {
                    visible: card.selected
                    y: 10
                    width: 3
                    height: parent.height - 20
                    radius: 1.5
                    color: theme.accent
                }
            }
            MouseArea {
                id: cardArea
                anchors.fill: cardBack
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onEntered: root.pointAt(card.index)
                onExited: root.pointerLeft(card.index)
                onClicked: root.activate(card.index)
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
                    source: card.kind === "usertv" || card.isCategory ? "" : root.localOrWebUrl(card.picture)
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
                    color: theme.text3
                    pixelScale: root.stageScale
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
                    text: root.oneLine(card.title) || (card.isCategory ? "Category" : "Untitled")
                    font.pixelSize: 14
                    font.bold: true
                }
                Row {
                    spacing: 8
                    height: 16
                    width: parent.width
                    Rectangle {
                        visible: card.playable || card.kind === "hd"
                        anchors.verticalCenter: parent.verticalCenter
                        width: durationLabel.implicitWidth + 10
                        height: 16
                        radius: 4
                        color: "#0f1724"
                        border.width: 1
                        border.color: "#26324a"
                        Label { id: durationLabel; anchors.centerIn: parent; text: card.durationText; font.pixelSize: 10; color: theme.text2 }
                    }
                    Label {
                        visible: text.length > 0 && (card.playable || card.kind === "hd")
                        anchors.verticalCenter: parent.verticalCenter
                        text: root.ratingStars(card.rating)
                        font.pixelSize: 11
                        color: theme.gold
                    }
                    Image {
                        visible: String(source).length > 0 && status === Image.Ready
                        anchors.verticalCenter: parent.verticalCenter
                        height: 14
                        width: Math.min(60, implicitWidth * 14 / Math.max(1, implicitHeight))
                        source: card.isCategory ? "" : root.logoUrl(card.site)
                        sourceSize.height: 28
                        fillMode: Image.PreserveAspectFit
                        asynchronous: true
                    }
                    Label {
                        visible: card.isCategory || card.kind === "online" || card.kind === "usertv" || card.kind === "hd"
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, parent.width - (card.kind === "hd" ? 60 : 0))
                        elide: Text.ElideMiddle
                        text: card.isCategory ? "Category" : card.kind === "online" ? card.note : root.oneLine(card.filename)
                        font.pixelSize: 10
                        color: theme.text3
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
                        color: deadArea.containsMouse ? theme.danger : theme.text3
                        pixelScale: root.stageScale
                    }
                    MouseArea {
                        id: deadArea
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onContainsMouseChanged: {
                            if (containsMouse)
                                root.hoverDeadIndex = card.index;
                            else if (root.hoverDeadIndex === card.index)
                                root.hoverDeadIndex = -1;
                        }
                        onClicked: root.reportDead(card.index)
                    }
                }
                Label {
                    objectName: "thankYou"
                    visible: card.thanked
                    anchors.verticalCenter: parent.verticalCenter
                    text: "thank you"
                    font.pixelSize: 11
                    color: theme.good
                }
                IconButton {
                    objectName: "downloadSpot"
                    visible: card.playable
                    anchors.verticalCenter: parent.verticalCenter
                    icon: "download"
                    tone: "accent"
                    pixelScale: root.stageScale
                    onActivated: root.download(card.index)
                }
                IconButton {
                    objectName: "deleteSpot"
                    visible: card.kind === "usertv" || card.kind === "hd"
                    anchors.verticalCenter: parent.verticalCenter
                    icon: "trash"
                    tone: "danger"
                    pixelScale: root.stageScale
                    onActivated: root.removeEntry(card.index)
                }
                Glyph {
                    visible: card.isCategory || card.kind === "online" || card.kind === "usertv"
                    anchors.verticalCenter: parent.verticalCenter
                    width: 16
                    height: 16
                    name: "chevron"
                    color: card.selected ? theme.accent : theme.text3
                    pixelScale: root.stageScale
                }
            }
        }
    }
}
