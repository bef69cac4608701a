import QtQuick
import QtMultimedia
import Vistrella.Player 1.0

// The video player scene. The host drives it through text variables that the scene acts
// on as soon as the host sets them (host.variableSet) and sets back to their idle value;
// while a stream is open it also watches the playing twelve times a second, writes the
// three position fields into the same variables and reports "openfs", "closefs", "end"
// and "error" (with the reason in words) through host.fsCommand. With no stream open no
// clock runs.
//
// The idle value of the volume and of the seek is the empty text, so that a volume of 0
// and a seek to 0 % are commands like any other.
//
// The download and the serving of the stream are done by ProgressiveStream; the media
// player plays what it serves. The time shown is the stream's offset (where the served
// stream starts in the media, after a seek in an FLV) plus the player's own position.
Rectangle {
    id: stage
    objectName: "playerStage"
    color: "black"

    // The video area's shape in the scene's design (400 x 300): what "automatic" keeps.
    readonly property real designRatio: 4 / 3

    property string fitMode: "auto"       // "auto", "16:9" or "4:3"
    property bool fullscreenMark: false
    property string playStatus: ""        // "", "playing" or "stopped"
    property bool hasPlayed: false
    property bool paused: false
    property bool endSent: false
    property bool failureSent: false

    // Seconds into the media, and its length (NaN while unknown).
    readonly property real position: stream.offset + player.position / 1000
    readonly property real length: stream.flv ? stream.duration
                                              : (player.duration > 0 ? player.duration / 1000 : NaN)

    // Watching the player between frames, for the end of playback.
    property real lastPosition: -1
    property int stillFrames: 0
    readonly property int framesPerSecond: 12

    // ------------------------------------------------------------ the picture

    // The picture's own shape once it is known (0 before, and for sound only).
    readonly property rect pictureRect: softwareDrawn ? softwareVideo.sourceRect : video.sourceRect
    readonly property real pictureRatio: pictureRect.width > 0 && pictureRect.height > 0
                                         ? pictureRect.width / pictureRect.height : 0
    readonly property rect videoRect: fitRect(fitMode, width, height, pictureRatio)

    // Automatic fills the stage as far as the picture's own shape allows, as the engine's
    // picture fills the video area; before that shape is known it keeps the design's.
    function fitRect(mode, w, h, ratio) {
        if (mode === "16:9")
            return Qt.rect(0, (h - w / 16 * 9) / 2, w, w / 16 * 9)
        if (mode === "4:3")
            return Qt.rect(0, (h - w / 4 * 3) / 2, w, w / 4 * 3)
        const r = ratio > 0 ? ratio : designRatio
        if (w > h * r)
            return Qt.rect((w - h * r) / 2, 0, h * r, h)
        return Qt.rect(0, (h - w / r) / 2, w, w / r)
    }

    Rectangle {
        id: background
        objectName: "videoBackground"
        color: "black"
        x: stage.videoRect.x
        y: stage.videoRect.y
        width: stage.videoRect.width
        height: stage.videoRect.height
    }

    VideoOutput {
        id: video
        objectName: "videoArea"
        x: stage.videoRect.x
        y: stage.videoRect.y
        width: stage.videoRect.width
        height: stage.videoRect.height
        // Automatic keeps the picture's own shape inside the area; the forced ratios
        // stretch it to theirs.
        fillMode: stage.fitMode === "auto" ? VideoOutput.PreserveAspectFit : VideoOutput.Stretch
    }

    // The video output draws only through a graphics API; where the scene graph draws in
    // software, the player's frames go to this view instead, over the same area.
    readonly property bool softwareDrawn: GraphicsInfo.api === GraphicsInfo.Software

    SoftwareVideoView {
        id: softwareVideo
        objectName: "softwareVideo"
        visible: stage.softwareDrawn
        x: video.x
        y: video.y
        width: video.width
        height: video.height
        preserveAspect: video.fillMode === VideoOutput.PreserveAspectFit
    }

    // A click on the picture switches fullscreen; so does a double click anywhere on the
    // stage, once, as on the engine's picture. A click waits to see whether it is the
    // first of a double click.
    MouseArea {
        objectName: "videoClickArea"
        anchors.fill: parent
        onClicked: function (mouse) {
            if (mouse.x >= stage.videoRect.x && mouse.x < stage.videoRect.x + stage.videoRect.width
                    && mouse.y >= stage.videoRect.y && mouse.y < stage.videoRect.y + stage.videoRect.height)
                singleClick.restart()
        }
        onDoubleClicked: {
            singleClick.stop()
            stage.switchFullscreen()
        }
    }

    Timer {
        id: singleClick
        interval: Qt.styleHints.mouseDoubleClickInterval
        onTriggered: stage.switchFullscreen()
    }

    // The host names its own state in "fullscreen" ("true" or "false"); the mark follows
    // it, so a click always switches to the other state whoever switched last.
    function switchFullscreen() {
        const hostState = text(host.vars.fullscreen)
        if (hostState !== "")
            fullscreenMark = hostState === "true"
        fullscreenMark = !fullscreenMark
        host.fsCommand(fullscreenMark ? "openfs" : "closefs", "true")
    }

    // A small ring turning in the corner of the picture while the stream is not yet
    // (or no longer) flowing.
    Item {
        id: bufferingIndicator
        objectName: "bufferingIndicator"
        width: 22
        height: 22
        x: stage.videoRect.x + stage.videoRect.width - width - 10
        y: Math.min(stage.height, stage.videoRect.y + stage.videoRect.height) - height - 10
        opacity: 0.7
        visible: !stage.paused && stream.address !== "" && !stream.failed
                 && (stream.source == ""
                     || player.mediaStatus === MediaPlayer.LoadingMedia
                     || player.mediaStatus === MediaPlayer.BufferingMedia
                     || player.mediaStatus === MediaPlayer.StalledMedia)

        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: "transparent"
            border.color: "#66ffffff"
            border.width: 2
        }
        Rectangle {
            width: 6
            height: 6
            radius: 3
            color: "white"
            x: parent.width / 2 - 3
            y: -1
        }
        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 1000
            loops: Animation.Infinite
            running: bufferingIndicator.visible
        }
    }

    // ------------------------------------------------------------ the stream

    ProgressiveStream {
        id: stream
        onSourceChanged: {
            player.source = stream.source
            stage.lastPosition = -1
            stage.stillFrames = 0
            if (stream.source == "")
                return
            if (stage.paused)
                player.pause()
            else
                player.play()
        }
    }

    MediaPlayer {
        id: player
        objectName: "mediaPlayer"
        videoOutput: stage.softwareDrawn ? softwareVideo : video
        audioOutput: AudioOutput {
            id: sound
            volume: 1
        }
        onMediaStatusChanged: {
            if (mediaStatus === MediaPlayer.BufferedMedia && playbackState === MediaPlayer.PlayingState)
                stage.bufferFull()
            else if (mediaStatus === MediaPlayer.EndOfMedia)
                stage.playbackStopped()
        }
    }

    function bufferFull() {
        playStatus = "playing"
        hasPlayed = true
    }

    function playbackStopped() {
        playStatus = "stopped"
        if (hasPlayed && idle(host.vars.cmdStop, "0"))
            sendEnd()
    }

    function sendEnd() {
        if (endSent)
            return
        endSent = true
        playStatus = "stopped"
        host.fsCommand("end", "true")
        host.vars.cmdStop = "0"
    }

    // Plays address from its start. An address that is already at its start (the host
    // names it in "url" and then again in "playurl") is left to go on.
    function playAddress(address) {
        if (address === "")
            return
        const atStart = stream.address === address && !stream.failed && stream.offset === 0
                        && player.position < 500
        paused = false
        endSent = false
        failureSent = false
        if (atStart) {
            if (stream.source != "")
                player.play()
            return
        }
        stream.open(address)
    }

    // The host halts the scene before it takes it away (and when it stops it): the
    // media goes first, so the player never outlives its picture while playing.
    Connections {
        target: host
        function onPlayingChanged() {
            if (!host.playing)
                stage.stopStream()
        }
    }

    function stopStream() {
        hasPlayed = false
        paused = false
        playStatus = ""
        player.stop()
        stream.close()
    }

    function togglePause() {
        paused = !paused
        hasPlayed = false
        if (player.source == "")
            return
        if (paused)
            player.pause()
        else
            player.play()
    }

    function seekTo(seconds) {
        if (!isFinite(seconds))
            return
        seconds = Math.max(0, seconds)
        if (stream.flv && stream.seek(seconds) >= 0)
            return // the new stream arrives through the source
        if (length > 0)
            seconds = Math.min(seconds, length - 0.1) // past the end: its last moment
        player.setPosition(Math.max(0, seconds - stream.offset) * 1000)
        lastPosition = -1
    }

    // ------------------------------------------------------------ the frame

    function text(value) {
        return value === undefined || value === null ? "" : String(value)
    }

    function idle(value, idleText) {
        const t = text(value)
        return t === idleText || t === ""
    }

    // Reads a command variable once and sets it back to its idle value; returns what
    // it held.
    function take(name, idleText) {
        const value = text(host.vars[name])
        if (value !== idleText)
            host.vars[name] = idleText
        return value
    }

    function pad2(n) {
        return n < 10 ? "0" + n : String(n)
    }

    function formatSeconds(seconds) {
        if (!isFinite(seconds))
            return "NaN:NaN:NaN"
        const s = Math.max(0, Math.round(seconds))
        return Math.floor(s / 3600) + ":" + pad2(Math.floor(s / 60) % 60) + ":" + pad2(s % 60)
    }

    // Written only when it changes: every write is a change signal in the host.
    function setField(name, value) {
        if (text(host.vars[name]) !== value)
            host.vars[name] = value
    }

    function writeFields() {
        const known = length > 0
        setField("controls.timelbl.text",
                 formatSeconds(position) + " / " + (known ? formatSeconds(length) : "NaN:NaN:NaN"))
        setField("controls.pctlbl.text", known ? String(Math.round(position / length * 100)) : "NaN")
        setField("controls.pctloadlbl.text", stream.bytesTotal > 0
                 ? String(Math.round(stream.bytesLoaded * 100 / stream.bytesTotal)) : "0")
    }

    // The end of playback as the player may fail to report it (after seeks it can miss
    // its end of media): the whole stream is in and the position has reached the length,
    // or it stands still at the end of the loaded media while playing.
    function watchPlayback() {
        if (player.source == "" || paused || player.playbackState !== MediaPlayer.PlayingState) {
            stillFrames = 0
            return
        }
        const now = position
        if (lastPosition >= 0 && now > lastPosition + 0.001) {
            // Moving again after a pause or a seek: as good as a full buffer.
            if (!hasPlayed || playStatus !== "playing")
                bufferFull()
            stillFrames = 0
        } else if (lastPosition >= 0) {
            stillFrames++
        }
        lastPosition = now
        if (!hasPlayed || endSent || !(stream.complete || stream.failed))
            return
        const mediaEnd = stream.flv ? stream.loadedSeconds : length
        const atLength = length > 0 && now >= length - 0.1
        const stuckAtEnd = isFinite(mediaEnd) && stillFrames >= framesPerSecond * 1.5
                           && now >= mediaEnd - 1
        if (atLength || stuckAtEnd)
            playbackStopped()
    }

    // A stream that cannot be loaded, or media the player cannot play, is reported once,
    // with the reason in words. A download that breaks off after the playing has begun
    // plays to the end of what came and ends as usual.
    function watchFailure() {
        if (failureSent || stream.address === "")
            return
        let why = ""
        if (player.error !== MediaPlayer.NoError && player.position <= 0)
            why = "not a video that can be played" // the media stack's own words mean little to a user
        else if (player.error !== MediaPlayer.NoError)
            why = "the video broke off (" + player.errorString + ")"
        else if (stream.failed && stream.source == "")
            why = stream.failure !== "" ? stream.failure : "the video could not be loaded"
        if (why === "")
            return
        failureSent = true
        host.fsCommand("error", why)
    }

    // The command variables, in their fixed order.
    function takeCommands() {
        const playurl = take("playurl", "")
        if (playurl !== "")
            playAddress(playurl)
        if (take("cmdStop", "0") === "1")
            stopStream()
        if (take("cmdauto", "") === "1")
            fitMode = "auto"
        if (take("cmdsn", "") === "1")
            fitMode = "16:9"
        if (take("cmdft", "") === "1")
            fitMode = "4:3"
        const volume = take("cmdSetVol", "")
        if (volume !== "" && isFinite(Number(volume)))
            sound.volume = Math.min(1, Math.max(0, Number(volume) / 100))
        if (take("cmdPause", "0") === "1")
            togglePause()
        if (Number(take("cmdSkip5fw", "0")) > 0)
            seekTo(position + 5)
        if (Number(take("cmdSkip5bw", "0")) > 0)
            seekTo(position - 5)
        const seek = take("cmdSeek", "")
        const percent = Number(seek)
        if (seek !== "" && isFinite(percent) && percent >= 0)
            seekTo(percent === 0 ? 0 : length / 100 * percent) // the start needs no length
    }

    function frame() {
        takeCommands()
        watchPlayback()
        watchFailure()
        if (playStatus === "playing")
            writeFields()
    }

    // The host's commands are taken right after it set them (all it set in one go
    // together, in their order), whether or not the frame clock runs; the fields then
    // show their outcome (a seek while paused moves the time shown).
    Connections {
        target: host
        function onVariableSet(name) {
            if (host.playing)
                hostCommands.start()
        }
    }

    Timer {
        id: hostCommands
        objectName: "hostCommands"
        interval: 0
        onTriggered: {
            stage.takeCommands()
            if (stage.playStatus === "playing")
                stage.writeFields()
        }
    }

    property int frames: 0 // frames run, for those who watch the scene

    // Runs only while a stream is open, nothing has failed and the video has not ended
    // (unless it plays again after a seek): then there is playing to watch and fields to
    // write; otherwise nothing can change without a command.
    Timer {
        id: frameClock
        objectName: "frameClock"
        interval: Math.round(1000 / stage.framesPerSecond)
        repeat: true
        running: false
        onTriggered: {
            stage.frames++
            stage.frame()
        }
    }

    Component.onCompleted: {
        host.vars.cmdStop = "0"
        host.vars.cmdSetVol = ""
        host.vars["controls.timelbl.text"] = "00:00:00"
        host.vars["controls.pctlbl.text"] = "0"
        host.vars["controls.pctloadlbl.text"] = "0"
        playAddress(text(host.vars.url))
        frameClock.running = Qt.binding(function () {
            return host.playing && stream.address !== "" && !stage.failureSent
                   && !(stage.endSent && player.playbackState !== MediaPlayer.PlayingState)
        })
    }
}
