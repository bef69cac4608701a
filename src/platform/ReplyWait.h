#pragma once

class QNetworkReply;

// Waiting for a network reply on the calling thread.
//
// The wait runs a local event loop that leaves user input queued: the windows repaint but
// take no clicks or keys until it ends. Timers and queued calls do run during the wait.

// How the time-out of a wait is counted.
enum class ReplyClock {
    Idle,   // from the last sign of life: connection, header, body or upload progress
    Total,  // from the start of the wait
};

struct ReplyWaitOptions {
    int timeoutMs = 30000;
    ReplyClock clock = ReplyClock::Idle;
    // End the wait as soon as the status line and headers are in, leaving the body unread.
    bool stopAtHeaders = false;
};

enum class ReplyWaitEnd {
    Finished,   // the reply has finished (successfully or with an error)
    HeadersIn,  // stopAtHeaders: the status line and headers have arrived
    TimedOut,   // the time-out ran out first; the reply has been aborted
};

// Waits until the reply has finished, its headers are in (when asked for), or the time-out
// runs out, whichever comes first.
ReplyWaitEnd WaitForReply(QNetworkReply &reply, const ReplyWaitOptions &options);
