// The client's accessible tree read through the road's session bus (tests/road_reader/).
#include "tests/app_road/app_road_accessible.h"

#include "tests/app_road/app_road.h"
#include "tests/common/child_program.h"
#include "tests/common/test_support.h"

#include <nlohmann/json.hpp>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <map>
#include <utility>

namespace vexor::road {

using namespace std::chrono_literals;

// Exact, case-sensitive match against the state names the reader sent; a node without states
// answers false.
bool RoadNode::has(const std::string& state) const
{
    return std::find(states.begin(), states.end(), state) != states.end();
}

// Goes depth first, the node before its children and the children in order, and stops at the first
// match. The pointer leads into this tree, so it holds only while the tree lives and its children
// vectors stay unchanged.
const RoadNode* RoadNode::find(const std::function<bool(const RoadNode&)>& test) const
{
    if (test(*this)) {
        return this;
    }
    for (const RoadNode& child : children) {
        if (const RoadNode* found = child.find(test)) {
            return found;
        }
    }
    return nullptr;
}

// Same order as find, but a match does not end the descent: a matching node inside another
// matching node is listed too, after it. The pointers are into this tree, not copies.
std::vector<const RoadNode*> RoadNode::findAll(const std::function<bool(const RoadNode&)>& test) const
{
    std::vector<const RoadNode*> found;
    if (test(*this)) {
        found.push_back(this);
    }
    for (const RoadNode& child : children) {
        const std::vector<const RoadNode*> below = child.findAll(test);
        found.insert(found.end(), below.begin(), below.end());
    }
    return found;
}

// One line a node, two spaces a level: at depth 1 a button reads "  push button 'OK' 10,20 80x24",
// place first and size after. Text is cut at 60 bytes so that a long one does not swamp the
// failure message.
std::string RoadNode::outline(int depth) const
{
    std::string line(static_cast<size_t>(depth) * 2, ' ');
    line += role + " '" + name + "'";
    if (hasText && !text.empty()) {
        line += " text '" + text.substr(0, 60) + "'";
    }
    line += " " + std::to_string(rect.left) + "," + std::to_string(rect.top) + " " + std::to_string(rect.width()) +
            "x" + std::to_string(rect.height()) + "\n";
    for (const RoadNode& child : children) {
        line += child.outline(depth + 1);
    }
    return line;
}

// Tolerant of gaps: a missing key or one of the wrong type leaves an empty string or 0, and a
// value that is no object gives an empty node. Callers therefore never see an exception for a
// field the reader left out.
RoadNode roadNodeFromJson(const nlohmann::json& node, double scale)
{
    RoadNode read;
    if (!node.is_object()) {
        return read;
    }
    const auto textOf = [&node](const char* key) {
        const auto found = node.find(key);
        return found != node.end() && found->is_string() ? found->get<std::string>() : std::string();
    };
    // Scales first, then rounds to the nearest pixel: at scale 1.5, 11 becomes 16.5 and so 17.
    const auto numberOf = [&node, scale](const char* key) {
        const auto found = node.find(key);
        return found != node.end() && found->is_number() ? static_cast<int>(std::lround(found->get<double>() * scale))
                                                         : 0;
    };
    read.role = textOf("role");
    read.name = textOf("name");
    read.description = textOf("description");
    // Kept apart from the text itself, so that an empty input (hasText true, text empty) differs
    // from an object that gave no text at all.
    read.hasText = node.contains("text") && node["text"].is_string();
    read.text = textOf("text");
    if (node.contains("states") && node["states"].is_array()) {
        for (const nlohmann::json& state : node["states"]) {
            if (state.is_string()) {
                read.states.push_back(state.get<std::string>());
            }
        }
    }
    const int x = numberOf("x");
    const int y = numberOf("y");
    // The document gives a size and the rectangle holds edges: the right and bottom are the scaled
    // place plus the scaled size, each rounded by itself. With x 10, w 5 and scale 1.5 the left is
    // 15 and the right 15 + 8 = 23.
    read.rect = {x, y, x + numberOf("w"), y + numberOf("h")};
    if (node.contains("children") && node["children"].is_array()) {
        for (const nlohmann::json& child : node["children"]) {
            // The same scale goes down to each level, as children carry places of the same kind
            // and not ones relative to their parent.
            read.children.push_back(roadNodeFromJson(child, scale));
        }
    }
    return read;
}

std::function<bool(const RoadNode&)> roadByRoleAndName(const std::string& role, const std::string& name)
{
    // Captures copies, so the test may outlive the strings it was made from, as it does when built
    // within the call to roadWaitForNode.
    return [role, name](const RoadNode& node) { return node.role == role && node.name == name; };
}

// Case-sensitive substring match. An empty text is found in every name, so it takes the first node
// looked at.
std::function<bool(const RoadNode&)> roadShowingText(const std::string& text)
{
    return [text](const RoadNode& node) {
        return node.name.find(text) != std::string::npos || (node.hasText && node.text.find(text) != std::string::npos);
    };
}

RoadReader::RoadReader(std::vector<std::string> environment) : environment_(std::move(environment))
{
}

RoadReader::~RoadReader()
{
    stop();
}

// Expects no reader to be held; read() calls it only after running() said false. The parent closes
// its copy of the reader's end after the spawn: while that stayed open, a dead reader would not
// show as end of file in ask(). On failure pid_ and socket_ stay as they were, and starts_ counts
// only readers that were spawned.
bool RoadReader::start()
{
    int ends[2];
    // Close-on-exec keeps both original descriptors out of the spawned program; the copies that
    // dup2 makes at 0 and 1 lose that flag and stay open there.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        return false;
    }
    // The reader's end is its standard input and output; its warnings go to the test's own error output.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 0);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    const std::string reader = roadBinaryDir() + "/bin/road_accessible_reader";
    const pid_t pid = vexor::test::spawnChild(reader, {reader, "--serve"}, environment_, actions);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    if (pid < 0) {
        ::close(ends[0]);
        return false;
    }
    pid_ = pid;
    socket_ = ends[0];
    pending_.clear();
    ++starts_;
    return true;
}

bool RoadReader::running()
{
    if (pid_ <= 0) {
        return false;
    }
    int status = 0;
    // With WNOHANG this does not block: it gives 0 while the child still runs, and the child's pid
    // once it has ended and is reaped by this very call.
    if (::waitpid(pid_, &status, WNOHANG) != pid_) {
        return true;
    }
    // Cleared before stop(), which then only closes the socket and drops the pending bytes. The
    // pid is already reaped and may belong to another process, so it must not be killed.
    pid_ = -1;
    stop();
    return false;
}

// May be called again at any time: each part is guarded by its own -1. Pending bytes go too, or
// half a line of the old reader would be glued to the first line of the next.
void RoadReader::stop()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        // The wait blocks until the killed child is reaped, so no zombie stays behind; a signal
        // that interrupts it only starts it again.
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {}
        pid_ = -1;
    }
    if (socket_ >= 0) {
        ::close(socket_);
        socket_ = -1;
    }
    pending_.clear();
}

// Writes the whole request, then collects bytes until a full document line is there. Ended means
// the socket failed or closed, Late that the deadline passed first; after either, read() drops the
// reader, since the stream may be in the middle of an answer.
RoadReader::Answer RoadReader::ask(const std::string& request, std::chrono::steady_clock::time_point deadline,
                                   std::string& line)
{
    // Sent without SIGPIPE: a reader that ended is an answer of its own.
    for (size_t sent = 0; sent < request.size();) {
        // A stream socket may take only part of the request, so the loop goes on from the first
        // unsent byte.
        const ssize_t n = ::send(socket_, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return Answer::Ended;
        }
        sent += static_cast<size_t>(n);
    }
    for (;;) {
        // Buffered bytes are searched before the deadline and the poll, because one read can bring
        // several lines. With "warning\n" and a document line in the buffer, the first pass drops
        // the warning and the next returns the document without waiting.
        const size_t end = pending_.find('\n');
        if (end != std::string::npos) {
            line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            // A line that is no document (a library's words on the standard output) is not the answer.
            if (line.rfind("{\"found\"", 0) == 0) {
                return Answer::Line;
            }
            continue;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // Left is cut to whole milliseconds, so less than one millisecond counts as late.
        if (left.count() <= 0) {
            return Answer::Late;
        }
        pollfd readable{socket_, POLLIN, 0};
        // The cap keeps the value within poll's int. A wait that runs out at 60 seconds is not the
        // end: the loop works out the time left and polls again.
        const int ready = ::poll(&readable, 1, static_cast<int>(std::min<long long>(left.count(), 60000)));
        if (ready < 0 && errno != EINTR) {
            return Answer::Ended;
        }
        if (ready <= 0) {
            continue;
        }
        char buffer[65536];
        const ssize_t n = ::read(socket_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return Answer::Ended;
        }
        // A document larger than the buffer arrives in pieces and is joined here until its newline
        // comes.
        pending_.append(buffer, static_cast<size_t>(n));
    }
}

std::optional<std::string> RoadReader::read(pid_t program, bool every, std::chrono::seconds timeout)
{
    // The client's UI thread answers the reader: the work of a read is the road's doing, as input is.
    const RoadCostInputUnderway underway;
    // One deadline for the whole look: a replacement reader gets only the time the first one left.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const std::string request = std::to_string(program) + (every ? " --all" : "") + "\n";
    for (;;) {
        // Remembers whether the reader came from an earlier look, which decides about a second
        // try. If such a reader ends without an answer, stop() clears it, the next pass starts a
        // new one with kept false, and a second failure then returns. So there are at most two
        // passes.
        const bool kept = running();
        if (!kept && !start()) {
            return std::nullopt;
        }
        std::string line;
        const Answer answer = ask(request, deadline, line);
        if (answer == Answer::Line) {
            return line;
        }
        // Ended either way: a reader that gave no answer in time may still give it, and a late answer must
        // never be taken for the next look's.
        stop();
        if (answer == Answer::Late || !kept) {
            return std::nullopt;
        }
    }
}

std::optional<RoadNode> roadAccessibleTree(Road& road, bool every)
{
    if (road.client() == nullptr || !road.client()->started()) {
        return std::nullopt;
    }
    const std::optional<std::string> document = road.reader().read(road.clientPid(), every, 120s);
    if (!document) {
        return std::nullopt;
    }
    // Parsing without exceptions: a broken document comes back as discarded and gives no tree.
    const nlohmann::json read = nlohmann::json::parse(*document, nullptr, false);
    if (read.is_discarded() || !read.value("found", false) || !read.contains("tree")) {
        return std::nullopt;
    }
    // The bus gives places in the client's own pixels: the screen's divided by its scale.
    return roadNodeFromJson(read["tree"], road.screen().scale > 0 ? road.screen().scale : 1.0);
}

// The node is returned as a copy because each round's tree is gone when the round ends. A failed
// look counts like a node not found, and the next round tries again. The time is checked between
// looks, not within one.
std::optional<RoadNode> roadWaitForNode(Road& road, const std::function<bool(const RoadNode&)>& test,
                                        std::chrono::seconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        const std::optional<RoadNode> tree = roadAccessibleTree(road);
        if (tree) {
            if (const RoadNode* found = tree->find(test)) {
                return *found;
            }
        }
        // The client's output is read meanwhile; an ended client shows nothing more.
        if (road.client() == nullptr || road.client()->wait(200ms).ended) {
            break;
        }
    }
    return std::nullopt;
}

// Clicks the middle of the node: edges 100 and 141 give 120. A node without an area has no place
// to click and gives false without any input sent.
bool roadClickNode(Road& road, const RoadNode& node, int repeat)
{
    if (node.rect.width() <= 0 || node.rect.height() <= 0) {
        return false;
    }
    return road.click((node.rect.left + node.rect.right) / 2, (node.rect.top + node.rect.bottom) / 2, 1, repeat);
}

// Only showing nodes count, and a description is enough to pass. The pointers lead into root,
// which must outlive the result.
std::vector<const RoadNode*> roadUnnamedInputs(const RoadNode& root)
{
    static const std::vector<std::string> inputs{"text",          "password text", "check box", "radio button",
                                                 "combo box",     "spin button",   "slider",    "push button",
                                                 "toggle button", "entry"};
    return root.findAll([](const RoadNode& node) {
        if (std::find(inputs.begin(), inputs.end(), node.role) == inputs.end() || !node.has("showing")) {
            return false;
        }
        // A text that only shows (a read-only label drawn as a text) is no input.
        if ((node.role == "text" || node.role == "entry") && !node.has("editable")) {
            return false;
        }
        return node.name.empty() && node.description.empty();
    });
}

// Matches are case-sensitive and by substring, so "TextLabel_2" is found as well. A node that
// holds two of the placeholders is listed twice.
std::vector<std::string> roadPlaceholders(const RoadNode& root)
{
    // What Qt Designer puts into a new widget, and the numbers a form's author typed as stand-ins.
    static const std::vector<std::string> placeholders{"TextLabel", "PushButton", "CheckBox",      "RadioButton",
                                                       "GroupBox",  "ToolButton", "Layout id 888", "Lorem ipsum",
                                                       "New Item",  "New Column", "New Row"};
    std::vector<std::string> found;
    for (const RoadNode* node : root.findAll([](const RoadNode& n) { return n.has("showing"); })) {
        for (const std::string& placeholder : placeholders) {
            if (node->name.find(placeholder) != std::string::npos ||
                (node->hasText && node->text.find(placeholder) != std::string::npos)) {
                found.push_back(node->role + " '" + node->name + "' '" + node->text + "'");
            }
        }
    }
    return found;
}

namespace {

// The weights add up to 1000, so levels stay within 0 to 255: white gives 255, pure red 76.
int roadGrey(QRgb pixel)
{
    return (qRed(pixel) * 299 + qGreen(pixel) * 587 + qBlue(pixel) * 114) / 1000;
}

// A rectangle wholly outside the grab comes out with a negative width or height rather than empty:
// left 120, right 150 in a grab 100 wide gives 120 to 100. Callers must test the size before they
// read pixels.
LayoutRect roadClipped(const QImage& grab, const LayoutRect& rect)
{
    return {std::max(0, rect.left), std::max(0, rect.top), std::min(grab.width(), rect.right),
            std::min(grab.height(), rect.bottom)};
}

}  // namespace

bool roadShowsText(const QImage& grab, const LayoutRect& wanted)
{
    const LayoutRect rect = roadClipped(grab, wanted);
    if (grab.isNull() || rect.width() < 4 || rect.height() < 4) {
        return false;
    }
    // Counts the pixels of each grey level. The map is ordered by level, so when two levels are
    // equally common the darker one is taken as the background.
    std::map<int, int> levels;
    for (int y = rect.top; y < rect.bottom; ++y) {
        for (int x = rect.left; x < rect.right; ++x) {
            ++levels[roadGrey(grab.pixel(x, y))];
        }
    }
    const int background = std::max_element(levels.begin(), levels.end(), [](const auto& a, const auto& b) {
                               return a.second < b.second;
                           })->first;
    int apart = 0;
    for (const auto& [level, count] : levels) {
        // Only a distance of 60 levels or more counts, in either direction, so light text on dark
        // works too; on a background of 255 that is 195 and below. Faint edges and slight shading
        // stay out.
        apart += std::abs(level - background) >= 60 ? count : 0;
    }
    // Glyphs of one short word cover a few percent of a row's box at least, and never most of it.
    const int area = rect.width() * rect.height();
    // The floor of 12 pixels rules for small boxes: 40 by 20 is 800 pixels and needs 12 to 600
    // apart, while 200 by 20 is 4000 and needs 40 to 3000.
    return apart >= std::max(12, area / 100) && apart <= area * 3 / 4;
}

// Standard deviation of the grey levels, from one pass that keeps the sum and the sum of squares.
// Half black and half white gives 127.5. An empty or outside rectangle gives 0, the same as a flat
// area.
double roadSpread(const QImage& grab, const LayoutRect& wanted)
{
    const LayoutRect rect = roadClipped(grab, wanted);
    if (grab.isNull() || rect.width() <= 0 || rect.height() <= 0) {
        return 0;
    }
    double sum = 0;
    double squares = 0;
    for (int y = rect.top; y < rect.bottom; ++y) {
        for (int x = rect.left; x < rect.right; ++x) {
            const double grey = roadGrey(grab.pixel(x, y));
            sum += grey;
            squares += grey * grey;
        }
    }
    const double count = static_cast<double>(rect.width()) * rect.height();
    const double mean = sum / count;
    // Rounding can bring the variance of a flat area slightly below zero, and the square root of
    // that would be no number.
    return std::sqrt(std::max(0.0, squares / count - mean * mean));
}

// Clipped to both grabs in turn, so each pixel read exists in both, and compared at the same
// coordinates without any shift. The levels come from Qt's qGray, whose weights differ a little
// from roadGrey's.
double roadGreyDifference(const QImage& a, const QImage& b, const LayoutRect& wanted)
{
    const LayoutRect rect = roadClipped(b, roadClipped(a, wanted));
    if (a.isNull() || b.isNull() || rect.width() <= 0 || rect.height() <= 0) {
        return 0;
    }
    double sum = 0;
    for (int y = rect.top; y < rect.bottom; ++y) {
        for (int x = rect.left; x < rect.right; ++x) {
            sum += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y)));
        }
    }
    return sum / (static_cast<double>(rect.width()) * rect.height());
}

}  // namespace vexor::road
