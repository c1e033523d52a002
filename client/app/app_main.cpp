#include "client/app/app_main.h"

#include "client/app/after_first_paint.h"
#include "client/app/app_composition.h"
#include "client/app/app_events.h"
#include "client/app/app_startup.h"
#include "client/app/client_settings_migration.h"
#include "client/app/com_registration_check.h"
#include "client/app/ctrl_main.h"
#include "client/app/early_log_buffer.h"
#include "client/app/held_polish.h"
#include "client/app/kova_event_filter.h"
#include "client/app/log_failure_notice.h"
#include "client/app/qt_message_poster.h"
#include "client/app/start_arguments.h"
#include "client/app/startup_times.h"
#include "client/app/win_event_filter.h"
#include "client/login/window/login_window.h"
#include "client/widgets/base/accessible_name_filter.h"
#include "client/widgets/helpers/keyboard_focus_ring.h"
#include "client/widgets/session/demonstration_site.h"
#include "common/base/cmdline/cmdline_parser.h"
#include "common/base/files/file_functions.h"
#include "common/base/process/single_instance_guard.h"
#include "common/http/user_management/role_updater.h"
#include "common/model/directories/directory_sets.h"
#include "common/model/environment/client_environment.h"
#include "common/network/sockets/socket_clients.h"
#include "common/network/tls/tls_trust.h"
#include "common/platform/platform_display.h"
#include "common/platform/platform_folders.h"
#include "common/platform/platform_held_folders.h"
#include "common/system/crash/crash_handler.h"
#include "common/system/crypto/crypto_keys.h"
#include "common/system/logfiles/log_thread_wrapper.h"
#include "common/system/logger/logger.h"

#include <QApplication>
#include <QScreen>

extern "C" {
#include <libavformat/avformat.h>
}

#include <clocale>
#include <cstdio>
#include <cstring>
#include <future>
#include <memory>
#include <string>

namespace {

using vms_common::kova_core_client::ClientDirectories;
using vms_common::kova_core_client::ClientEnvironment;
using vms_common::kova_core_client::PlayerDirectories;

// The log folder a LogPath option names, as the directory set works it out: relative below the data
// folder, absolute as it is.
std::string mainConfiguredLogFolder(const ClientEnvironment& env)
{
    const std::string option = env.logPath();
    std::string folder = option.empty() ? env.directories.dataDirectory + "log"
                                        : (option.front() == '/' ? option : env.directories.dataDirectory + option);
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    return folder;
}

std::string mainWithoutTrailingSlash(std::string folder)
{
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    return folder;
}

}  // namespace

int runVexorClient(int argc, char** argv)
{
    // What start-up logs before the log writer runs waits here.
    const std::shared_ptr<EarlyLogBuffer> earlyLog = EarlyLogBuffer::install();
    auto& log = vms_common::logger::Logger::instance();

    // 2. The two informational switches.
    vms_common::cmdline::handleHelpOption(argc, argv, vms_common::cmdline::clientUsageText);
    try {
        vms_common::cmdline::handleBuildJobOption(argc, argv);
    } catch (const vms_common::cmdline::ExitGracefully& e) {
        std::printf("%s\n", e.what());
        return 0;
    }

    // 3. The COM registration check, before any window exists.
    if (checkComRegistrations(argc, argv, UserComRegistrations(), showComHijackMessage) != kComCheckClean) {
        return 0;
    }

    // 4, 5. The Qt application.
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    QApplication application(argc, argv);
    // Numbers in files and on the wire never follow the user's locale; no other thread runs yet.
    std::setlocale(LC_NUMERIC, "C");
    QGuiApplication::setQuitOnLastWindowClosed(false);
    // Inputs the forms leave unnamed are named by their labels and tool tips for screen readers.
    AccessibleNameFilter accessibleNames;
    application.installEventFilter(&accessibleNames);
    // Font sizes in points become pixels at the screen's own density.
    applyScreenDensity(QGuiApplication::primaryScreen());

    // 6, 7. Display adapters and the palette.
    chooseQuickRenderer();
    applyStartupPalette();

    // 8, 9, 10. Arguments and mode.
    StartArguments arguments =
        scanStartArguments(argc, argv, [](const std::string& folder) { return kova::DirectoryExists(folder); });
    for (const std::string& folder : arguments.missingConfigDirs) {
        std::printf("Directory '%s' does not exist!\n", folder.c_str());
    }
    std::fflush(stdout);
    for (const std::string& warning : arguments.warnings) {
        log.warning(warning);
    }
    // Before anything reads the data folder of all users (the command API's certificate, the enterprise host).
    if (!arguments.dataDir.empty()) {
        vexor::platform::setAllUsersDataFolder(arguments.dataDir);
    }
    if (QCoreApplication::applicationName() == QLatin1String("VexorPlayer")) {
        arguments.playerMode = true;
    }
    // Before any window is built: their titles say so.
    setDemonstrationSite(arguments.demo);
    const bool player = arguments.playerMode;
    const std::string instanceName = player ? "VexorPlayer" : "VexorClientQt";
    const std::string modeWord = player ? "Player" : "Client";
    const std::string crashFolder =
        player ? PlayerDirectories("").logDirectory : ClientDirectories(arguments.configDir).logDirectory;

    // 11. One instance per name, unless "-m".
    auto instanceGuard = std::make_unique<SingleInstanceGuard>(instanceName);
    if (!arguments.multipleInstances && !instanceGuard->isFirstInstance()) {
        earlyLog->discard();
        return 0;
    }

    // Working folders of runs that were killed (backup and restore scratch, event clip parts) hold copies
    // of settings and recordings; those that no live process holds go now.
    int staleScratch = 0;
    if (const int error = vexor::platform::removeStaleScratchFolders(&staleScratch)) {
        log.errorf("Could not remove every stale scratch folder: %s", std::strerror(error));
    }
    if (staleScratch > 0) {
        log.infof("Removed %d scratch folders that ended runs left", staleScratch);
    }

    // The settings this run reads are migrated before anything reads them: the folder in use (the
    // player uses the default client folder), its key file first.
    ClientDirectories migrationFolders(player ? std::string() : arguments.configDir);
    // A first start has no folders yet; the migration needs its settings, log and backup folders.
    migrationFolders.createDirectories();
    std::string keyFile = readKeyFileEntry(migrationFolders.settingsDirectory + "VexorClient.ini");
    if (!keyFile.empty() && keyFile.front() != '/') {
        // A relative entry names a file beside the settings, never one that depends on where the program
        // was started.
        keyFile = migrationFolders.settingsDirectory + keyFile;
    }
    crypto::setKeyFilePath(keyFile);
    migrateClientSettings(migrationFolders);

    // 12. The client environment.
    ClientEnvironment& environment = ClientEnvironment::instance();
    environment.init(arguments.configDir, player ? 0 : 1, arguments.host);

    // 13. Logging.
    // The writer's thread logs as soon as it runs, so the buffer leaves the logger's sink list before.
    earlyLog->detach();
    auto logWriter = std::make_unique<ryx::LogThreadWrapper>();
    logWriter->start(environment.logDirectory(), environment.directories.name, "", environment.maxLogFileSize());
    // A disk that fills is said on screen once; the program goes on without its log.
    installLogFailureNotice(logWriter->writer());
    earlyLog->replay();
    if (mainConfiguredLogFolder(environment) != mainWithoutTrailingSlash(environment.logDirectory())) {
        log.infof("Alternate log directory: %s cannot be found, using default: %s", environment.logPath().c_str(),
                  environment.logDirectory().c_str());
    }
    log.infof("%s %s %s", environment.displayName.c_str(), environment.versionInfo.version.c_str(),
              environment.versionInfo.sourceRevision.c_str());
    log.userf("%s %s %s", environment.displayName.c_str(), environment.versionInfo.version.c_str(),
              environment.versionInfo.sourceRevision.c_str());
    log.infof("Config dir: '%s'", arguments.configDir.c_str());
    log.infof("Host: '%s'", environment.host.c_str());
    routeQtMessagesToLogger();

    // 14. Crash reports.
    auto crashHandler = std::make_unique<kova::CrashHandler>(crashFolder, argv[0], modeWord);
    if (arguments.crashReports) {
        crashHandler->install();
    }

    // 15. Sockets, the desktop identity and the hand-over to the UI thread.
    auto sockets = std::make_unique<vms_common::network::WinsockSession>();
    QGuiApplication::setDesktopFileName(QStringLiteral("Vexor.VexorClient"));
    auto poster = std::make_unique<QtMessagePoster>();
    setMessagePoster(poster.get());

    // The trust files every TLS connection checks servers by, read in the background once the first window
    // is on the screen, while the user types, so that the reading takes no core from the first window (the
    // login's first connection then finds them; a connection that comes first reads them itself). The
    // program waits for the reading before it ends.
    std::future<void> trustRead;
    AfterFirstPaint afterFirstWindow([&trustRead] {
        trustRead = std::async(std::launch::async, [] {
            std::string problem;
            if (!vms_common::network::tls::loadSharedTrust(problem)) {
                vms_common::logger::Logger::instance().errorf("Trusted certificates: %s", problem.c_str());
            }
        });
    });
    application.installEventFilter(&afterFirstWindow);

    // 16, 17. Fonts, the style sheet, FFmpeg's network layer.
    loadApplicationFonts();
    application.setStyleSheet(styleSheetText());
    // The sheet turns the styles' own focus marks off: the ring shows where the keyboard put the focus.
    const vexor::ui::KeyboardFocusRing focusRing;
    avformat_network_init();

    // The widgets the start makes hidden are polished after the first window has painted, not before it.
    HeldPolish heldPolish;
    application.installEventFilter(&heldPolish);

    // 18. The main controller.
    MainControllerParts parts = composeMainControllerParts(environment.directories);
    auto ctrlMain =
        std::make_unique<TCtrlMain>(arguments.commandPort, arguments.listenPort, arguments.httpPort, std::move(parts));
    ctrlMain->init(arguments.videoDecoderType);

    // 19, 20. The two filters, bound to the initialised main controller.
    auto nativeFilter = std::make_unique<WinEventFilter>();
    nativeFilter->onNativeMessage = [&ctrlMain](const NativeMessage& message, bool& handled) {
        ctrlMain->winEvents().handleMessage(message, handled);
    };
    nativeFilter->install();
    auto appFilter = std::make_unique<KovaEventFilter>();
    bindApplicationEvents(*appFilter, *ctrlMain);
    application.installEventFilter(appFilter.get());
    // The waits for the login window, the monitor window and the pictures after the login, in the log.
    StartupTimes startupTimes(startupProcessStart(), [](const QWidget* window) {
        return qobject_cast<const LoginWindow*>(window) != nullptr;
    });
    application.installEventFilter(&startupTimes);

    // 21. The event loop; it always ends with 0.
    const int exitCode = QApplication::exec();

    // Teardown, in this order.
    nativeFilter->onNativeMessage = nullptr;
    appFilter->unbind();
    ctrlMain->stop();
    ctrlMain.reset();
    setMessagePoster(nullptr);
    poster.reset();
    appFilter.reset();
    nativeFilter.reset();
    sockets.reset();
    crashHandler.reset();
    qInstallMessageHandler(nullptr);
    // Role updates still under way end here, while their log lines can still be written.
    vms_common::user_management_client::RoleUpdater::shutdown();
    logWriter.reset();
    instanceGuard.reset();
    return exitCode;
}
