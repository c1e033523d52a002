// Stands in for the player in the launcher tests: it reports how it was started to the file named by
// STUB_PLAYER_REPORT (a FIFO the test reads) and ends.
//
//   args=<number of arguments after the program name>
//   cwd=<current folder>
//   fds=<open descriptors, ascending, comma-separated>
//   session=<1 when it leads a session of its own>
//   stdin=<1 when standard input is /dev/null>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

int main(int argc, char** argv)
{
    const char* report = std::getenv("STUB_PLAYER_REPORT");
    if (!report) {
        return 2;
    }
    std::set<int> fds;
    if (DIR* dir = opendir("/proc/self/fd")) {
        const int own = dirfd(dir);
        while (const dirent* entry = readdir(dir)) {
            if (entry->d_name[0] != '.' && std::atoi(entry->d_name) != own) {
                fds.insert(std::atoi(entry->d_name));
            }
        }
        closedir(dir);
    }
    char cwd[PATH_MAX] = {};
    if (!getcwd(cwd, sizeof cwd)) {
        cwd[0] = '\0';
    }
    struct stat in = {};
    struct stat null = {};
    const bool stdinNull = fstat(0, &in) == 0 && stat("/dev/null", &null) == 0 && in.st_rdev == null.st_rdev;
    std::string text = "args=" + std::to_string(argc - 1) + "\ncwd=" + cwd + "\nfds=";
    bool first = true;
    for (int fd : fds) {
        text += (first ? "" : ",") + std::to_string(fd);
        first = false;
    }
    text += "\nsession=" + std::string(getsid(0) == getpid() ? "1" : "0") + "\nstdin=" + (stdinNull ? "1" : "0") + "\n";
    FILE* out = std::fopen(report, "w");
    if (!out) {
        return 3;
    }
    std::fputs(text.c_str(), out);
    std::fclose(out);
    return 0;
}
