#include "tests/app_road/road_walk_client.h"

#include "tests/app_road/road_cost_watch.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace vexor::road {

std::string roadWalkRequest(const std::string& socketPath, const std::string& line, std::chrono::seconds timeout)
{
    // The client walks its screens while the request is open: that work is the road's doing.
    const RoadCostInputUnderway underway;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return {};
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof(address.sun_path) - 1);
    std::string answer;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) {
        const std::string request = line + "\n";
        if (::write(fd, request.data(), request.size()) == static_cast<ssize_t>(request.size())) {
            const auto deadline = std::chrono::steady_clock::now() + timeout;
            while (answer.find("\n.\n") == std::string::npos && answer.rfind(".\n", 0) != 0 &&
                   std::chrono::steady_clock::now() < deadline) {
                pollfd readable{fd, POLLIN, 0};
                if (::poll(&readable, 1, 1000) <= 0) {
                    continue;
                }
                char buffer[4096];
                const ssize_t got = ::read(fd, buffer, sizeof(buffer));
                if (got <= 0) {
                    break;
                }
                answer.append(buffer, static_cast<size_t>(got));
            }
        }
    }
    ::close(fd);
    return answer;
}

}  // namespace vexor::road
