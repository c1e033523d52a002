// lighttpd on 127.0.0.1 serving one file from a temporary folder, for the benchmarks that measure HTTP
// clients against a real server. Started on construction (ok() tells whether it runs), stopped and its
// folder removed on destruction. Needs /usr/sbin/lighttpd.
//
//   static BenchLighttpd server("1k.bin", std::string(1024, 'k'));
//   if (!server.ok()) { state.SkipWithError("lighttpd did not start"); return; }
//   fetch(server.url());
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>

extern char** environ;

class BenchLighttpd {
public:
    // extraConfig: more lines of lighttpd.conf, each ending in a line feed.
    BenchLighttpd(const std::string& fileName, const std::string& content, const std::string& extraConfig = "")
        : fileName_(fileName)
    {
        char folder[] = "/tmp/vexor-bench-lighttpd-XXXXXX";
        if (::mkdtemp(folder) == nullptr) {
            return;
        }
        folder_ = folder;
        ::mkdir((folder_ + "/www").c_str(), 0700);
        std::ofstream(folder_ + "/www/" + fileName_) << content;
        port_ = freePort();
        if (port_ == 0) {
            return;
        }
        std::ofstream(folder_ + "/lighttpd.conf")
            << "server.document-root = \"" << folder_ << "/www\"\nserver.bind = \"127.0.0.1\"\nserver.port = " << port_
            << "\nserver.max-keep-alive-requests = 1000000\n"
            << extraConfig << "server.errorlog = \"" << folder_ << "/error.log\"\n";
        const std::string conf = folder_ + "/lighttpd.conf";
        char* argv[] = {const_cast<char*>("lighttpd"), const_cast<char*>("-D"), const_cast<char*>("-f"),
                        const_cast<char*>(conf.c_str()), nullptr};
        if (::posix_spawn(&pid_, "/usr/sbin/lighttpd", nullptr, nullptr, argv, environ) != 0) {
            pid_ = -1;
            return;
        }
        for (int i = 0; i < 500 && !listening(); ++i) {
            pollfd none{-1, 0, 0};
            ::poll(&none, 0, 10);
        }
    }
    ~BenchLighttpd()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        if (!folder_.empty()) {
            for (const std::string& name :
                 {"/www/" + fileName_, std::string("/lighttpd.conf"), std::string("/error.log")}) {
                ::unlink((folder_ + name).c_str());
            }
            ::rmdir((folder_ + "/www").c_str());
            ::rmdir(folder_.c_str());
        }
    }
    BenchLighttpd(const BenchLighttpd&) = delete;
    BenchLighttpd& operator=(const BenchLighttpd&) = delete;

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/" + fileName_; }
    bool ok() const { return pid_ > 0; }

private:
    static uint16_t freePort()
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        // 0 when no port could be had: the server is then not started, and ok() says so.
        const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
                           ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
        if (fd >= 0) {
            ::close(fd);
        }
        return bound ? ntohs(address.sin_port) : 0;
    }
    bool listening() const
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port_);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
        ::close(fd);
        return ok;
    }

    std::string fileName_;
    std::string folder_;
    uint16_t port_ = 0;
    pid_t pid_ = -1;
};
