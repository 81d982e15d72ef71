#pragma once
#include <QUrl>
#include <QWebEnginePage>
#include <functional>

class QWebChannel;
class QWebEngineProfile;

namespace brakmoor {

class PushToTalk;

// True for the app's own origin, brakmoor://localhost: the embedded client.
bool is_app_origin(const QUrl& url);

// The main window's page. It never leaves the app: a main-frame navigation anywhere else is
// cancelled, and so is every new window; a web link the user follows (or a window a script opens
// on a web address) goes to the default browser instead. Local files are out of reach.
class AppPage : public QWebEnginePage {
  public:
    // Hands a web address to the default browser, through the same checks as the page's own
    // open_url requests.
    using ExternalOpener = std::function<void(const QUrl&)>;

    AppPage(QWebEngineProfile* profile, ExternalOpener open_externally, QObject* parent);

  protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool is_main_frame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;

  private:
    ExternalOpener open_externally_;
};

// Should a document from elsewhere ever load in the page anyway, it gets no bridge and no
// push-to-talk events: the channel is taken off and the key watch disarmed until the app's own
// document is back.
void detach_bridge_from_foreign_documents(QWebEnginePage* page, QWebChannel* channel,
                                          PushToTalk& ptt);

}  // namespace brakmoor
