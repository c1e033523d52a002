/*
 * Builds an OpenID Connect provider in the given folder, runs it as two child processes and counts
 * it as started only once a separate probe has fetched the discovery document. The constructor
 * leaves the work to start(), which prepares files and keys, picks the port, writes the
 * configuration, launches the portal and nginx and then waits for them. The port must be set
 * before anything is written, because issuer(), the portal's JSON and both templates carry it. The
 * first step that fails puts its reason in error_, which is all that ok() looks at.
 */
#include "tests/peers/lemonldap_provider.h"

#include "tests/common/test_support.h"
#include "tests/peers/http_peers.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <sstream>

namespace vexor::test {

namespace {

using namespace std::chrono_literals;

// The template of tests/peers/lemonldap with every "@NAME@" replaced.
std::string lemonldapTemplate(const std::string& name, const std::vector<std::pair<std::string, std::string>>& values)
{
    std::string text = readFile(peersDir() + "/lemonldap/" + name);
    for (const auto& [key, value] : values) {
        const std::string mark = "@" + key + "@";
        // The search resumes behind the inserted value, so a value that contains its own mark
        // cannot loop. With PORT as 8443, "listen @PORT@;" has its mark at 7, and the next search
        // starts at 11.
        for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size())) {
            text.replace(at, mark.size(), value);
        }
    }
    return text;
}

// Apache::Session's file store: its sessions and their locks in the folder.
nlohmann::json lemonldapFileStore(const std::string& folder)
{
    // The lock folder has to exist as well: start() creates "sessions/lock" and "psessions/lock",
    // and with them their parents.
    return {{"Directory", folder}, {"LockDirectory", folder + "/lock"}};
}

}  // namespace

LemonldapProvider::LemonldapProvider(const std::string& folder, const Options& options) : folder_(folder)
{
    // The error text already holds copies of the programs' output by now, so dropping the
    // processes loses nothing of the reason.
    if (!start(options)) {
        nginx_.reset();
        portal_.reset();
    }
}

LemonldapProvider::~LemonldapProvider()
{
    // The front end goes first, so that nginx is not left passing requests to a portal that has
    // gone.
    nginx_.reset();
    portal_.reset();
}

std::string LemonldapProvider::issuer() const
{
    return "https://127.0.0.1:" + std::to_string(port_);
}

bool LemonldapProvider::start(const Options& options)
{
    const auto fail = [this](const std::string& why) {
        error_ = why;
        return false;
    };
    const std::string openssl = findProgram("openssl");
    const std::string plackup = findProgram("plackup");
    const std::string nginx = findProgram("/usr/sbin/nginx");
    const std::string psgi = "/usr/share/lemonldap-ng/portal/htdocs/index.psgi";
    // An empty read of the portal's index.psgi counts as the package not being installed.
    if (openssl.empty() || plackup.empty() || nginx.empty() || readFile(psgi).empty()) {
        return fail("openssl, plackup, nginx or the LemonLDAP::NG portal (" + psgi + ") is missing");
    }
    std::error_code made;
    for (const char* sub : {"conf", "cache", "sessions/lock", "psessions/lock", "nginx"}) {
        std::filesystem::create_directories(folder_ + "/" + sub, made);
        if (made) {
            return fail("cannot make " + folder_ + "/" + sub);
        }
    }
    if (!makeTestCertificates(folder_, "IP:127.0.0.1,DNS:localhost")) {
        return fail("the test certificates could not be made");
    }
    const std::string signingKey = folder_ + "/signing.key";
    const std::string signingPublic = folder_ + "/signing.pub";
    // The second command derives the public half from the file the first one wrote, and is skipped
    // when that one fails.
    if (runQuietly(openssl, {"genpkey", "-quiet", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-out",
                             signingKey}) != 0 ||
        runQuietly(openssl, {"pkey", "-in", signingKey, "-pubout", "-out", signingPublic}) != 0) {
        return fail("openssl did not make the signing key");
    }
    port_ = freeLoopbackPort();

    // Parsing without exceptions turns bad syntax into a discarded value, which is no object
    // either, so both cases end in the same error below.
    nlohmann::json configuration =
        nlohmann::json::parse(readFile(peersDir() + "/lemonldap/lmConf.json"), nullptr, false);
    if (!configuration.is_object()) {
        return fail("tests/peers/lemonldap/lmConf.json is no JSON object");
    }
    // The portal address ends in a slash and the issuer does not. Clients compare the issuer
    // character by character, so it must stay exactly what issuer() returns.
    configuration["portal"] = issuer() + "/";
    configuration["domain"] = "127.0.0.1";
    configuration["oidcServiceMetaDataIssuer"] = issuer();
    configuration["oidcServicePrivateKeySig"] = readFile(signingKey);
    configuration["oidcServicePublicKeySig"] = readFile(signingPublic);
    configuration["globalStorageOptions"] = lemonldapFileStore(folder_ + "/sessions");
    // Has to follow the assignment above, which replaces the whole options object and would wipe
    // an earlier entry.
    configuration["globalStorageOptions"]["generateModule"] =
        "Lemonldap::NG::Common::Apache::Session::Generate::SHA256";
    configuration["persistentStorageOptions"] = lemonldapFileStore(folder_ + "/psessions");
    configuration["localSessionStorageOptions"] = {{"cache_depth", 3},
                                                   {"cache_root", folder_ + "/cache"},
                                                   {"default_expires_in", 600},
                                                   {"directory_umask", "077"},
                                                   {"namespace", "lemonldap-ng-sessions"}};
    // A reference into configuration: the three options land in the document itself and must be
    // set before it is dumped.
    nlohmann::json& party = configuration["oidcRPMetaDataOptions"]["vexor"];
    party["oidcRPMetaDataOptionsClientID"] = options.clientId;
    party["oidcRPMetaDataOptionsRedirectUris"] = options.redirectUri;
    party["oidcRPMetaDataOptionsIDTokenExpiration"] = options.idTokenLifetimeSeconds;
    writeFile(folder_ + "/conf/lmConf-1.json", configuration.dump(2));
    const std::vector<std::pair<std::string, std::string>> values{{"FOLDER", folder_}, {"PORT", std::to_string(port_)}};
    writeFile(folder_ + "/lemonldap-ng.ini", lemonldapTemplate("lemonldap-ng.ini", values));
    writeFile(folder_ + "/nginx.conf", lemonldapTemplate("nginx.conf", values));

    // Taken before the first launch, so startSeconds_ covers both programs' start, the waits and
    // the probe's own start.
    const auto started = std::chrono::steady_clock::now();
    // One process serves the portal (no process manager); what it logs goes to the peer's output.
    const std::string socket = folder_ + "/portal.sock";
    // The shell only merges standard error into standard output, which is where portalLog() finds
    // the log. "$0" is plackup and "$@" the rest, so a folder name with spaces stays one argument,
    // and exec makes plackup take the shell's place, leaving no shell between it and PeerProcess.
    portal_ = std::make_unique<PeerProcess>(
        "/bin/sh",
        std::vector<std::string>{"-c", "exec \"$0\" \"$@\" 2>&1", plackup, "-s", "FCGI", "--listen", socket,
                                 "--manager=", "-E", "deployment", psgi},
        std::vector<std::string>{"LLNG_DEFAULTCONFFILE=" + folder_ + "/lemonldap-ng.ini"});
    nginx_ = std::make_unique<PeerProcess>(nginx,
                                           std::vector<std::string>{"-e", folder_ + "/nginx/error.log", "-c",
                                                                    folder_ + "/nginx.conf", "-p", folder_ + "/nginx"});
    // Both programs are already running here, so their start-up times overlap. At worst the three
    // waits add up to 60 + 30 + 70 = 160 seconds.
    if (!waitForListeningLocalSocket(socket, 60s)) {
        return fail("the portal did not listen on " + socket + ": " + portal_->output());
    }
    if (!waitForLoopbackPort(port_, 30s)) {
        return fail("nginx did not listen on port " + std::to_string(port_) + ": " +
                    readFile(folder_ + "/nginx/error.log"));
    }
    // An open port shows only that nginx is up; this request has to come back through TLS with the
    // test's authority. The probe is given 60 seconds and is waited for 70, which leaves it time
    // to say why it gave up.
    PeerProcess probe("/usr/bin/python3", {peersDir() + "/oidc_token_check.py", "--wait-discovery", issuer(), "--ca",
                                           authorityFile(), "--seconds", "60"});
    const std::string line = probe.waitForLine("DISCOVERY ", 70s);
    if (line.empty()) {
        return fail("the discovery document did not answer: " + probe.output() + "\n" + portalLog() + "\n" +
                    readFile(folder_ + "/nginx/error.log"));
    }
    startSeconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Cuts the ten characters of the mark, leaving the document alone.
    discovery_ = line.substr(std::string("DISCOVERY ").size());
    return true;
}

std::vector<LemonldapProvider::Answered> LemonldapProvider::requests() const
{
    std::vector<Answered> answered;
    std::istringstream lines(readFile(folder_ + "/nginx/access.log"));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        Answered request;
        std::string target;
        // "POST /oauth2/token?x=1 400" becomes POST, "/oauth2/token" and 400. A line without two
        // words and a number at its start is left out; without a "?" the whole target is the path.
        if (words >> request.method >> target >> request.status) {
            request.path = target.substr(0, target.find('?'));
            answered.push_back(request);
        }
    }
    return answered;
}

std::string LemonldapProvider::portalLog() const
{
    // Empty after a failed start, since the constructor has dropped the portal; error() is the
    // place to look then.
    return portal_ ? portal_->output() : std::string();
}

}  // namespace vexor::test
