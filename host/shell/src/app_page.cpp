#include "app_page.h"

#include <QTimer>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <chrono>

#include "asset_scheme.h"
#include "brakmoor/push_to_talk.h"

namespace brakmoor {
namespace {

bool is_web_address(const QUrl& url) {
    return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
}

// The stand-in for a window the page asked for: never shown, it only learns where the window
// was meant to go, hands web addresses to the default browser and goes away.
class NewWindowCatcher : public QWebEnginePage {
  public:
    NewWindowCatcher(QWebEngineProfile* profile, AppPage* opener,
                     AppPage::ExternalOpener open_externally)
        : QWebEnginePage(profile, opener), opener_(opener), open_(std::move(open_externally)) {
        // A window opened without an address never navigates; do not keep it for long.
        QTimer::singleShot(std::chrono::seconds(10), this, &QObject::deleteLater);
    }

  protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool is_main_frame) override {
        if (is_main_frame && !done_) {
            done_ = true;
            if (is_web_address(url) && is_app_origin(opener_->url())) open_(url);
            deleteLater();
        }
        return false;
    }
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

  private:
    AppPage* opener_;
    AppPage::ExternalOpener open_;
    bool done_ = false;
};

}  // namespace

bool is_app_origin(const QUrl& url) {
    return url.scheme() == QLatin1String(asset_scheme) && url.host() == QLatin1String(asset_host) &&
           url.port() == -1 && url.userInfo().isEmpty();
}

AppPage::AppPage(QWebEngineProfile* profile, ExternalOpener open_externally, QObject* parent)
    : QWebEnginePage(profile, parent), open_externally_(std::move(open_externally)) {
    QWebEngineSettings* s = settings();
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
}

bool AppPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool is_main_frame) {
    // Frames inside the page are bound by its security policy; the page itself stays the app.
    if (!is_main_frame || is_app_origin(url)) return true;
    if (type == NavigationTypeLinkClicked && is_web_address(url) && is_app_origin(this->url()))
        open_externally_(url);
    return false;
}

QWebEnginePage* AppPage::createWindow(WebWindowType) {
    return new NewWindowCatcher(profile(), this, open_externally_);
}

void detach_bridge_from_foreign_documents(QWebEnginePage* page, QWebChannel* channel,
                                          PushToTalk& ptt) {
    QObject::connect(
        page, &QWebEnginePage::urlChanged, page, [page, channel, &ptt](const QUrl& url) {
            const bool own = is_app_origin(url);
            if (!own && page->webChannel()) {
                page->setWebChannel(nullptr);
                ptt.disarm_all();
                qWarning("a foreign document loaded in the main window: host bridge detached");
            } else if (own && !page->webChannel()) {
                page->setWebChannel(channel, QWebEngineScript::MainWorld);
            }
        });
}

}  // namespace brakmoor
