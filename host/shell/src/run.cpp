#include "brakmoor/run.h"

#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QStringList>
#include <QWebEngineProfile>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <vector>

#include "app_description.h"
#include "asset_scheme.h"
#include "brakmoor/event_hub.h"
#include "brakmoor/host_commands.h"
#include "brakmoor/identity.h"
#include "clean_quit.h"
#include "host_bridge.h"
#include "main_window.h"
#include "page_lifecycle.h"
#include "ptt_watch.h"
#include "qt_shell_services.h"
#include "quit_signals.h"
#include "setup.h"
#include "single_instance.h"
#include "tray.h"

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

int run_shell(const AppDescription& description, const QStringList& arguments) {
    int argc = 1;
    std::string program = arguments.front().toStdString();
    char* argv[] = {program.data(), nullptr};
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(identity::product_name.data()));
    QApplication::setApplicationVersion(QString::fromUtf8(identity::version.data()));

    // Before anything heavy: a second start only brings the running window to the front.
    SingleInstance instance(instance_key(data_folder()));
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

    QWebEngineProfile* profile = create_profile(nullptr);
    auto* scheme = new AssetSchemeHandler(*description.assets, description.policy_text, profile);
    profile->installUrlSchemeHandler(asset_scheme, scheme);

    auto relay = std::make_shared<PortRelay>();
    EventHub events(relay);
    PttWatch ptt(events);
    CommandRouter router(relay);
    QtShellServices shell(arguments.mid(1));
    shell.before_restart([&instance] { instance.release(); });
    register_host_commands(router, events, shell, ptt);
    auto tray_sink = std::make_shared<TraySink>();
    register_tray_command(router, tray_sink);

    int code = 0;
#ifdef Q_OS_WIN
    // Log-off and shut-down quit like closing the window; the watch holds Windows back until the
    // profile below has written web storage.
    CleanQuit* quit_now = nullptr;  // main thread only
    SessionEndWatch session_end(
        [&app, &quit_now] {
            QMetaObject::invokeMethod(
                &app,
                [&quit_now] {
                    if (quit_now) quit_now->request();
                },
                Qt::QueuedConnection);
        },
        std::chrono::seconds(4));
    LeaveSessionEndToWatch qt_session_end;
    app.installNativeEventFilter(&qt_session_end);
#endif
    {
        MainWindow window(profile, router, ptt);
        relay->attach(std::make_shared<BridgePagePort>(window.bridge()));
        std::vector<std::string> program_args;
        for (const QString& argument : arguments.mid(1))
            program_args.push_back(argument.toStdString());
        if (auto error = run_setup_step(router, relay, description, std::move(program_args), ptt)) {
            std::fprintf(stderr, "error while running application: %s\n", error->c_str());
            return 1;
        }
        keep_page_active(window.page());
        window.show();
        // Armed last: Chromium resets these signals to their defaults while it starts up.
        CleanQuit clean_quit(window, std::chrono::seconds(3));
        QuitSignals quit_signals([&clean_quit](int) { clean_quit.request(); });
        Tray tray(window, events, [&clean_quit] { clean_quit.request(); });
        tray_sink->attach(&tray);
        window.keep_on_close([&tray] { return tray.keeps_window_on_close(); });
        instance.on_show_requested([&window] { bring_to_front(window); });
#ifdef Q_OS_WIN
        quit_now = &clean_quit;
#endif
        code = app.exec();
#ifdef Q_OS_WIN
        quit_now = nullptr;
#endif
        instance.on_show_requested(nullptr);
        window.keep_on_close(nullptr);
        tray_sink->attach(nullptr);
        ptt.disarm();
        relay->attach(nullptr);
    }
    delete profile;  // after its pages
#ifdef Q_OS_WIN
    session_end.finished();
#endif
    return code;
}

}  // namespace

int run() {
    try {
        const QStringList arguments = process_arguments();
        disable_sandbox_only_for_root();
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
