// VexorDemoSite: the demonstration site as a program of its own (scripts/run-client.sh --demo starts it).
//
//   VexorDemoSite [--default-ports] [--administrator] [--remote-monitor NAME@ADDRESS]...
//                 [--video-wall NAME@ADDRESS]... [--full-hd PANELS] [--cameras COUNT] [--picture-size WxH]
//                 [--recorder-address IPV4] [--rtsp-camera rtsp://USER:PASSWORD@IPV4:PORT/PATH]
//                 [--enterprise-issuer URL --enterprise-client-id ID --enterprise-authority FILE
//                  --enterprise-user NAME] [--sign-in]
//
// --administrator: kept for the tools that ask for the administrator ("demo-admin", password "demo-admin"),
// who is always there; --remote-monitor: the operator's monitors text names that monitor of the client at
// that address; --video-wall: the operator's video wall text puts that monitor in the next cell of its one
// row; --full-hd: sixteen cameras of 1920x1080 H.264 at 25 pictures a second, and the operator's start layout
// "Demo full HD" with PANELS of them (0 to 64, at most the cameras), for measuring the client's live pictures;
// --cameras: that many of those cameras (1 to 20000) and --picture-size: their pictures of that size (even
// sides, 64x64 to 3840x2160), each also without --full-hd (the layout then shows four); --enterprise-*: the
// enterprise logins of that OpenID Connect provider (its certificate's authority FILE), whose tokens for the
// client ID log in the provider's user NAME as an operator (demo_site_enterprise.h); --sign-in: the site starts
// an identity provider of its own (LemonLDAP::NG behind nginx) and takes its enterprise logins instead;
// --recorder-address: the server list names the recording server at that address (which the caller forwards
// to the site's), so that the client takes it for a server of another host; --rtsp-camera: camera 4 is the
// multicast camera at that address, which such a client reaches by RTSP itself (demo_site_rtsp_camera.h).
//
// Prints "FOLDER <private folder>" (its ca.pem is the authority to trust, client/ the client's
// configuration folder, control.sock the control channel, received.log what the site received), then
// "RECORDER <host> <command port> <stream port>" (the recording server's), with --sign-in "SIGNIN <issuer> <user>
// <password>" (the provider's and its user's, who logs in as an operator), and "READY <command port>" (the user
// server's) once every server listens; runs until SIGTERM, SIGINT or SIGHUP, or until its parent ends
// (which sends it SIGTERM); then stops its helpers, removes the folder and ends with 0. When the site cannot
// start it prints why on standard error and ends with 1. The cameras' pictures are kept beside the program
// (VexorDemoSite.pictures) for its next starts.
#include "tests/common/test_support.h"
#include "tests/peers/demo_site/demo_site.h"
#include "tests/peers/demo_site/demo_site_full_hd.h"
#include "tests/peers/lemonldap_provider.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

int demoEndingPipe[2] = {-1, -1};

// Whichever thread takes the signal: the main thread reads the pipe and ends the site.
void demoSignalled(int signal)
{
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(demoEndingPipe[1], &number, 1);
    errno = saved;
}

// The whole number an argument names when it lies in least..most; -1 for anything else.
int demoNumberOf(const char* text, long least, long most)
{
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && errno == 0 && value >= least && value <= most ? static_cast<int>(value) : -1;
}

// The picture size an argument names ("640x360"); false for anything else (the site checks the range).
bool demoPictureSizeOf(const char* text, int& width, int& height)
{
    const char* by = std::strchr(text, 'x');
    if (by == nullptr || by == text) {
        return false;
    }
    const std::string first(text, by);
    width = demoNumberOf(first.c_str(), 1, 100000);
    height = demoNumberOf(by + 1, 1, 100000);
    return width > 0 && height > 0;
}

// The member of the enterprise settings that the option names; null for another option.
std::string* demoEnterpriseOption(vexor::demo::DemoEnterprise& enterprise, const char* option)
{
    const std::string name = option;
    return name == "--enterprise-issuer"      ? &enterprise.issuer
           : name == "--enterprise-client-id" ? &enterprise.clientId
           : name == "--enterprise-authority" ? &enterprise.authority
           : name == "--enterprise-user"      ? &enterprise.user
                                              : nullptr;
}

bool demoIsIpv4(const char* text)
{
    in_addr address{};
    return inet_pton(AF_INET, text, &address) == 1;
}

}  // namespace

int main(int argc, char** argv)
{
    // Handlers rather than a blocked mask: a mask would be inherited by the helper programs, which then could
    // not be stopped by SIGTERM; handlers go back to the default in a started program.
    if (::pipe2(demoEndingPipe, O_CLOEXEC) != 0) {
        std::perror("pipe2");
        return 1;
    }
    struct sigaction action {};
    action.sa_handler = demoSignalled;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        ::sigaction(signal, &action, nullptr);
    }
    // The site goes with whoever started it, even when that one is killed outright.
    const pid_t parent = ::getppid();
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) {
        return 0;  // the parent ended before the signal was armed
    }

    vexor::demo::DemoSite::Options options;
    for (int i = 1; i < argc; ++i) {
        const char* at = i + 1 < argc ? std::strrchr(argv[i + 1], '@') : nullptr;
        if (std::strcmp(argv[i], "--default-ports") == 0) {
            options.defaultPorts = true;
        } else if (std::strcmp(argv[i], "--sign-in") == 0) {
            options.signIn = true;
        } else if (std::strcmp(argv[i], "--administrator") == 0) {
            options.administrator = true;
        } else if (std::strcmp(argv[i], "--remote-monitor") == 0 && at != nullptr && at != argv[i + 1] &&
                   at[1] != '\0') {
            options.remoteMonitors.emplace_back(std::string(static_cast<const char*>(argv[i + 1]), at),
                                                std::string(at + 1));
            ++i;
        } else if (std::strcmp(argv[i], "--video-wall") == 0 && at != nullptr && at != argv[i + 1] && at[1] != '\0') {
            options.videoWall.emplace_back(std::string(static_cast<const char*>(argv[i + 1]), at), std::string(at + 1));
            ++i;
        } else if (std::strcmp(argv[i], "--full-hd") == 0 && i + 1 < argc &&
                   demoNumberOf(argv[i + 1], 0, vexor::demo::kDemoFullHdMostPanels) >= 0) {
            options.fullHdPanels = demoNumberOf(argv[++i], 0, vexor::demo::kDemoFullHdMostPanels);
        } else if (std::strcmp(argv[i], "--cameras") == 0 && i + 1 < argc &&
                   demoNumberOf(argv[i + 1], 1, vexor::demo::kDemoFullHdMostCameras) > 0) {
            options.cameras = demoNumberOf(argv[++i], 1, vexor::demo::kDemoFullHdMostCameras);
        } else if (std::strcmp(argv[i], "--picture-size") == 0 && i + 1 < argc &&
                   demoPictureSizeOf(argv[i + 1], options.pictureWidth, options.pictureHeight)) {
            ++i;
        } else if (std::strcmp(argv[i], "--recorder-address") == 0 && i + 1 < argc && demoIsIpv4(argv[i + 1])) {
            options.recorderAddress = argv[++i];
        } else if (std::strcmp(argv[i], "--rtsp-camera") == 0 && i + 1 < argc &&
                   vexor::demo::demoRtspCameraOf(argv[i + 1])) {
            options.rtspCamera = vexor::demo::demoRtspCameraOf(argv[++i]);
        } else if (std::string* value = demoEnterpriseOption(options.enterprise, argv[i]);
                   value != nullptr && i + 1 < argc) {
            *value = argv[++i];
        } else {
            std::fprintf(stderr,
                         "usage: %s [--default-ports] [--administrator] [--remote-monitor NAME@ADDRESS]... "
                         "[--video-wall NAME@ADDRESS]... [--full-hd PANELS] [--cameras COUNT] "
                         "[--picture-size WxH] [--recorder-address IPV4] "
                         "[--rtsp-camera rtsp://USER:PASSWORD@IPV4:PORT/PATH] [--enterprise-issuer URL "
                         "--enterprise-client-id ID --enterprise-authority FILE --enterprise-user NAME] "
                         "[--sign-in]\n",
                         argv[0]);
            return 2;
        }
    }
    // The recording server's replies are made from the checked-in fixtures.
    if (std::getenv("VEXOR_TEST_DATA") == nullptr) {
        ::setenv("VEXOR_TEST_DATA", vexor::test::dataDir().c_str(), 1);
    }

    // Beside the program, in the build tree: each road test and each demonstration starts a site of its own.
    {
        std::error_code failed;
        const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", failed);
        if (!failed) {
            options.pictureCache = (program.parent_path() / "VexorDemoSite.pictures").string();
        }
    }
    vexor::demo::DemoSite site(options);
    if (!site.start()) {
        std::fprintf(stderr, "The demonstration site could not start: %s\n", site.error().c_str());
        return 1;
    }
    std::printf("FOLDER %s\n", site.folder().c_str());
    std::printf("RECORDER %s %u %u\n", site.recorderHost(), static_cast<unsigned>(site.recorderCommandPort()),
                static_cast<unsigned>(site.recorderStreamPort()));
    if (options.signIn) {
        std::printf("SIGNIN %s %s %s\n", site.enterprise().issuer.c_str(), vexor::test::kLemonldapUser,
                    vexor::test::kLemonldapPassword);
    }
    std::printf("READY %u\n", static_cast<unsigned>(site.commandPort()));
    std::fflush(stdout);

    unsigned char received = 0;
    while (::read(demoEndingPipe[0], &received, 1) < 0 && errno == EINTR) {}
    site.stop();
    return 0;
}
