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

    QWebEngineProfile* profile = create_profile(nullptr);
    auto* scheme = new AssetSchemeHandler(*description.assets, description.policy_text, profile);
    profile->installUrlSchemeHandler(asset_scheme, scheme);

    auto relay = std::make_shared<PortRelay>();
    EventHub events(relay);
    PttWatch ptt(events);
    CommandRouter router(relay);
    QtShellServices shell(arguments.mid(1));
    register_host_commands(router, events, shell, ptt);

    int code = 0;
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
        code = app.exec();
        ptt.disarm();
        relay->attach(nullptr);
    }
    delete profile;  // after its pages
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
