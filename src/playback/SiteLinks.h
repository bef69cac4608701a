#pragma once
#include <QList>
#include <QPair>
#include <QString>
#include <functional>

// Turning a video site's page address into the address of its video, and reading the
// page client's redirects for player addresses.

using FormFields = QList<QPair<QString, QString>>;

// The two requests the resolution makes. The main window passes its page client's Get
// and PostMultipartForm; either may throw (ProgramError), which ends the resolution.
struct SiteRequests {
    std::function<QString(const QString &url)> getPage;
    std::function<QString(const QString &url, const FormFields &fields)> postForm;
};

// Replaces the percent escapes of the fixed table (upper-case hex digits only), row by
// row in the table's order, each row on the result of the rows before. Other escapes stay.
QString DecodePercentEscapes(const QString &text);

// The address to hand to the Flash video player for a page or media address. The site
// steps (YouTube, Google Video, Guba, Dailymotion) run in that order, each on the result of
// the one before; then the escapes are decoded. Missing markers are not detected: the cut
// then gives a partial or empty link.
QString ResolveSiteLink(const QString &address, const SiteRequests &requests);

// A page (or, for a form, an answer) a resolution needs before it can go on.
struct SiteRequest {
    bool post = false;   // a form post of fields to url, else a GET of url
    QString url;
    FormFields fields;
};

// ResolveSiteLink as steps, for callers that fetch without waiting: each site's step that
// applies asks for one page, and its answer moves the resolution on. The requests, their
// order and the link are those of ResolveSiteLink.
class SiteLinkResolution
{
public:
    explicit SiteLinkResolution(const QString &address);

    bool done() const { return stage_ == Stage::Done; }
    // What to fetch next, while not done.
    SiteRequest request() const;
    // The answer to request(): the page, or the form's answer.
    void answer(const QString &body);
    // The link for the player, once done.
    QString link() const;

private:
    enum class Stage { YouTube, GoogleVideo, Guba, Dailymotion, Done };
    // On to the next step that applies to the link as it now stands.
    void skipSteps();

    QString link_;
    Stage stage_ = Stage::YouTube;
};

// What a redirect of the page client asks for.
struct RedirectAction {
    enum Kind {
        Nothing,        // play nothing
        PlayFlashVideo, // playFlv(address)
        PlayMedia,      // PlayMedia(address)
    };
    Kind kind = Nothing;
    QString address;
    int rule = 5;       // the rule that matched, 1..5
};

// The first of the redirect rules that matches the redirect's destination.
RedirectAction ClassifyRedirect(const QString &destination);
