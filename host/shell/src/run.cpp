#include "brakmoor/run.h"

#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QStringList>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app_description.h"
#include "app_icon.h"
#include "app_page.h"
#include "asset_scheme.h"
#include "brakmoor/event_hub.h"
#include "brakmoor/host_commands.h"
#include "brakmoor/identity.h"
#include "clean_quit.h"
#include "engine_allocator.h"
#include "host_bridge.h"
#include "main_window.h"
#include "page_lifecycle.h"
#include "ptt_watch.h"
#include "qt_shell_services.h"
#include "quit_signals.h"
#include "setup.h"
#include "single_instance.h"
#include "tray.h"
#include "update/bundle_layout.h"

#ifdef Q_OS_WIN
#include <windows.h>

#include <QAbstractNativeEventFilter>

#include "session_end.h"
#endif

namespace brakmoor {
namespace {

// The program takes no options of its own, but hands its arguments on when it restarts or updates.
QStringList process_arguments() {
    QStringList arguments;
    QFile cmdline(QStringLiteral("/proc/self/cmdline"));
    if (cmdline.open(QIODevice::ReadOnly)) {
        for (const QByteArray& part : cmdline.readAll().split('\0')) {
            if (!part.isEmpty()) arguments << QString::fromLocal8Bit(part);
        }
    }
    if (arguments.isEmpty()) arguments << QStringLiteral("brakmoor-voice");
    return arguments;
}

#ifdef Q_OS_WIN
// Qt answers WM_ENDSESSION for its own windows by ending the event loop at once, past the page's
// beforeunload handlers; the session-end watch quits the clean way instead, so Qt's windows leave
// that message to it.
class LeaveSessionEndToWatch final : public QAbstractNativeEventFilter {
  public:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override {
        if (type != "windows_generic_MSG" || static_cast<MSG*>(message)->message != WM_ENDSESSION)
            return false;
        *result = 0;
        return true;
    }
};
#endif

// Chromium refuses to run its sandbox as root (CI, containers); a normal user keeps it.
void disable_sandbox_only_for_root() {
    if (geteuid() == 0) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
}

// Before anything heavy: a second start only brings the running window to the front. Returns the
// exit code when this start ends here.
std::optional<int> claim_single_instance(SingleInstance& instance) {
    switch (instance.claim(std::chrono::seconds(10))) {
        case SingleInstance::Outcome::handed_over:
            return 0;
        case SingleInstance::Outcome::not_answering:
            std::fprintf(stderr,
                         "error while running application: another Brakmoor voice is running "
                         "but does not answer\n");
            return 1;
        case SingleInstance::Outcome::first:
            break;
    }
    return std::nullopt;
}

// The browser profile, serving the embedded web client under its own scheme.
std::unique_ptr<QWebEngineProfile> create_app_profile(const AppDescription& description) {
    std::unique_ptr<QWebEngineProfile> profile(create_profile(nullptr));
    auto* scheme =
        new AssetSchemeHandler(*description.assets, description.policy_text, profile.get());
    profile->installUrlSchemeHandler(asset_scheme, scheme);
    return profile;
}

// What the page's commands reach; it is made before the window and outlives it.
struct HostServices {
    HostServices(const QStringList& arguments, SingleInstance& instance)
        : bundle(update::running_bundle_install()), shell(arguments.mid(1)) {
        shell.before_restart([&instance] { instance.release(); });
        if (bundle) shell.restart_through(QString::fromStdString(bundle->launcher().string()));
        register_host_commands(router, events, shell, ptt);
        register_tray_command(router, tray_sink);
    }

    // Set when this program runs out of a Linux release install, which it updates in place.
    std::optional<update::BundleInstall> bundle;
    std::shared_ptr<PortRelay> relay = std::make_shared<PortRelay>();
    EventHub events{relay};
    PttWatch ptt{events};
    CommandRouter router{relay};
    QtShellServices shell;
    std::shared_ptr<TraySink> tray_sink = std::make_shared<TraySink>();
};

#ifdef Q_OS_WIN
// Log-off and shut-down quit like closing the window; the watch holds Windows back until
// `finished()`, called once the profile has written web storage.
class SessionEndQuit {
  public:
    explicit SessionEndQuit(QApplication& app)
        : watch_(
              [&app, this] {
                  QMetaObject::invokeMethod(
                      &app,
                      [this] {
                          if (quit_now_) quit_now_->request();
                      },
                      Qt::QueuedConnection);
              },
              std::chrono::seconds(4)) {
        app.installNativeEventFilter(&qt_session_end_);
    }
    // The quit a session's end requests; null while there is none.
    void arm(CleanQuit* quit) { quit_now_ = quit; }
    void finished() { watch_.finished(); }

  private:
    CleanQuit* quit_now_ = nullptr;  // main thread only
    SessionEndWatch watch_;
    LeaveSessionEndToWatch qt_session_end_;
};
#else
// Elsewhere a session's end arrives as a signal, which QuitSignals turns into a clean quit.
class SessionEndQuit {
  public:
    explicit SessionEndQuit(QApplication&) {}
    void arm(CleanQuit*) {}
    void finished() {}
};
#endif

// Connects the window to the host and shows it; returns the error that stops the start.
std::optional<std::string> prepare_window(MainWindow& window, HostServices& host,
                                          const AppDescription& description,
                                          const QStringList& arguments) {
    host.relay->attach(std::make_shared<BridgePagePort>(window.bridge()));
    std::vector<std::string> program_args;
    for (const QString& argument : arguments.mid(1)) program_args.push_back(argument.toStdString());
    SetupOutcome setup = run_setup_step(host.router, host.relay, description,
                                        std::move(program_args), host.ptt, host.bundle);
    if (setup.error) return setup.error;
    // A freshly updated version counts as started once its page is there.
    QObject::connect(window.page(), &QWebEnginePage::loadFinished, &window,
                     [&window, loaded = std::move(setup.page_loaded)](bool ok) {
                         if (ok && loaded && is_app_origin(window.page()->url())) loaded();
                     });
    keep_page_active(window.page());
    window.show();
    return std::nullopt;
}

// Runs the window until the program quits; returns the exit code.
int run_window(QWebEngineProfile* profile, HostServices& host, SingleInstance& instance,
               SessionEndQuit& session_end, const AppDescription& description,
               const QStringList& arguments) {
    MainWindow window(profile, host.router, host.ptt);
    if (auto error = prepare_window(window, host, description, arguments)) {
        std::fprintf(stderr, "error while running application: %s\n", error->c_str());
        return 1;
    }
    // Armed last: Chromium resets these signals to their defaults while it starts up.
    CleanQuit clean_quit(window, std::chrono::seconds(3));
    QuitSignals quit_signals([&clean_quit](int) { clean_quit.request(); });
    Tray tray(window, host.events, [&clean_quit] { clean_quit.request(); });
    host.tray_sink->attach(&tray);
    window.keep_on_close([&tray] { return tray.keeps_window_on_close(); });
    instance.on_show_requested([&window] { bring_to_front(window); });
    session_end.arm(&clean_quit);
    const int code = QApplication::exec();
    session_end.arm(nullptr);
    instance.on_show_requested(nullptr);
    window.keep_on_close(nullptr);
    host.tray_sink->attach(nullptr);
    host.ptt.disarm_all();
    host.relay->attach(nullptr);
    return code;
}

int run_shell(const AppDescription& description, const QStringList& arguments) {
    int argc = 1;
    std::string program = arguments.front().toStdString();
    char* argv[] = {program.data(), nullptr};
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(identity::product_name.data()));
    QApplication::setApplicationVersion(QString::fromUtf8(identity::version.data()));
    QApplication::setWindowIcon(app_icon());
    // Lets the desktop match the window to the installed brakmoor-voice.desktop entry.
    QApplication::setDesktopFileName(QStringLiteral("brakmoor-voice"));

    SingleInstance instance(instance_key(data_folder()));
    if (auto code = claim_single_instance(instance)) return *code;

    std::unique_ptr<QWebEngineProfile> profile = create_app_profile(description);
    HostServices host(arguments, instance);
    SessionEndQuit session_end(app);
    const int code = run_window(profile.get(), host, instance, session_end, description, arguments);
    profile.reset();  // after its pages, and before an ending session may go on
    session_end.finished();
    return code;
}

}  // namespace

int run() {
    try {
        const QStringList arguments = process_arguments();
        disable_sandbox_only_for_root();
        return_freed_memory_in_engine_processes();
        add_keep_alive_chromium_flags();
        register_asset_scheme();
        const AppDescription description = build_description_on_large_stack(embedded_assets());
        return run_shell(description, arguments);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error while running application: %s\n", e.what());
        return 1;
    }
}

}  // namespace brakmoor
