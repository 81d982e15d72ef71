/*
 * Builds the window around the embedded client and ties its page to the command router. The
 * constructor creates the page, sets its permissions and attaches the bridge before it loads the
 * start address. From then on page messages reach the router labelled with the origin of the
 * document showing at that moment, and followed web links enter the same router as open_url
 * commands. Closing the window either hides it or lets it close, as the keep_on_close callback
 * decides.
 */
#include "main_window.h"

#include <QCloseEvent>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include "app_page.h"
#include "asset_scheme.h"
#include "brakmoor/command_router.h"
#include "brakmoor/identity.h"
#include "host_bridge.h"

namespace brakmoor {
namespace {

// A resource that cannot be opened yields an empty string, so its script would be injected without
// any code and without an error here.
QString read_resource(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

// Runs the source before the document's own scripts and in the same JavaScript world, so they can
// see what it defines. Subframes don't get it.
void add_script(QWebEnginePage* page, const QString& name, const QString& source) {
    QWebEngineScript script;
    script.setName(name);
    script.setSourceCode(source);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    page->scripts().insert(script);
}

bool is_embedded(const QUrl& url) { return is_app_origin(url); }

// A web link followed in the window goes the way of the page's own open_url requests, checks
// included; the answer carries an id the page never asked for, so the page ignores it.
AppPage::ExternalOpener opener_via(CommandRouter& router) {
    // The counter lives in the closure and counts down: the first link uses -1000000000, the next
    // -1000000001. The router is held by reference and must outlive the page.
    return [&router, next_id = -1000000000LL](const QUrl& url) mutable {
        router.invoke({std::string(main_window::label), PageOrigin::embedded}, next_id--,
                      "plugin:opener|open_url",
                      {{"url", url.toString(QUrl::FullyEncoded).toStdString()}});
    };
}

// The page is our own client: it may use the microphone; nothing else is granted to anyone.
void handle_permissions(QWebEnginePage* page) {
    QObject::connect(page, &QWebEnginePage::featurePermissionRequested, page,
                     [page](const QUrl& origin, QWebEnginePage::Feature feature) {
                         const bool audio = feature == QWebEnginePage::MediaAudioCapture;
                         page->setFeaturePermission(origin, feature,
                                                    audio && is_embedded(origin)
                                                        ? QWebEnginePage::PermissionGrantedByUser
                                                        : QWebEnginePage::PermissionDeniedByUser);
                     });
}

}  // namespace

QString data_folder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/" +
           QString::fromUtf8(identity::identifier.data(), identity::identifier.size());
}

QWebEngineProfile* create_profile(QObject* parent) {
    const QString data = data_folder();
    // Giving the profile a storage name is what makes it persistent; a profile without one stays
    // in memory.
    auto* profile = new QWebEngineProfile(QStringLiteral("brakmoor-voice"), parent);
    profile->setPersistentStoragePath(data + "/webview");
    profile->setCachePath(data + "/webview-cache");
    return profile;
}

MainWindow::MainWindow(QWebEngineProfile* profile, CommandRouter& router, PushToTalk& ptt) {
    // The page must be set first, since the permission handler and the bridge both attach to
    // whatever page() returns.
    setPage(new AppPage(profile, opener_via(router), this));
    handle_permissions(page());
    attach_bridge(router, ptt);

    setWindowTitle(QString::fromUtf8(main_window::title.data(), main_window::title.size()));
    resize(main_window::width, main_window::height);
    setMinimumSize(main_window::min_width, main_window::min_height);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // Subtracting the window's own centre turns a centre point into a top-left corner: (960,
        // 540) less (640, 400) gives (320, 140).
        move(screen->availableGeometry().center() - rect().center());
    }
    // Loaded last, so the channel and the injected scripts are in place when the first document is
    // created.
    setUrl(QUrl(QStringLiteral("brakmoor://localhost/index.html")));
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // With no callback set, the window closes normally.
    if (keep_on_close_ && keep_on_close_()) {
        event->ignore();
        hide();
        return;
    }
    QWebEngineView::closeEvent(event);
}

void MainWindow::attach_bridge(CommandRouter& router, PushToTalk& ptt) {
    QWebEnginePage* view_page = page();
    bridge_ = new HostBridge(
        [&router, view_page](const QString& text) {
            // The address is read for each message rather than once, so the caller's origin
            // follows the page if another document ever takes it.
            const Caller caller{std::string(main_window::label), is_embedded(view_page->url())
                                                                     ? PageOrigin::embedded
                                                                     : PageOrigin::remote};
            router.handle_message(caller, text.toStdString());
        },
        this);
    auto* channel = new QWebChannel(this);
    channel->registerObject(QStringLiteral("host"), bridge_);
    view_page->setWebChannel(channel, QWebEngineScript::MainWorld);
    detach_bridge_from_foreign_documents(view_page, channel, ptt);
    add_script(view_page, QStringLiteral("qwebchannel"),
               read_resource(QStringLiteral(":/qtwebchannel/qwebchannel.js")));
    add_script(view_page, QStringLiteral("host-bridge"),
               read_resource(QStringLiteral(":/brakmoor/page/bridge_bootstrap.js")));
    add_script(view_page, QStringLiteral("link-interception"),
               read_resource(QStringLiteral(":/brakmoor/page/link_interception.js")));
}

}  // namespace brakmoor
