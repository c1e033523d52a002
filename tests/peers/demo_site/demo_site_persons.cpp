#include "tests/peers/demo_site/demo_site_persons.h"

#include "tests/peers/demo_site/demo_site_cameras.h"
#include "tests/peers/demo_site/demo_site_clock.h"
#include "tests/peers/demo_site/demo_site_events.h"
#include "tests/peers/demo_site/demo_site_pictures.h"
#include "tests/peers/postgres_test_server.h"
#include "tests/peers/recording_persons.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

namespace vexor::demo {

namespace {

constexpr int64_t kPersonsMinute = 60 * kDemoClockFramesPerSecond;
// An ID picture's size: a passport photo's shape, in whole blocks of the site's JPEGs.
constexpr int kPersonsPictureWidth = 240;
constexpr int kPersonsPictureHeight = 320;

struct PersonsEntry {
    const char* first;
    const char* last;
    const char* address;
    const char* postalCode;
    const char* city;
    const char* phone;
    const char* notes;
    const char* reference;
    // Which of camera 4's plate reads is the person's, in minutes from the last read before the start
    // (negative: in the recorded hour); no plate when absent.
    std::optional<int> plateMinutes;
    // The picture's background, hair and shirt.
    uint8_t background[3];
    uint8_t hair[3];
    uint8_t shirt[3];
};

const PersonsEntry kPersonsEntries[] = {
    {"Anna",
     "Berg",
     "Harbour Road 12",
     "1011 AB",
     "Amsterdam",
     "+31 20 555 0101",
     "Supplier, delivers on Mondays",
     "EMP-1001",
     -10,
     {70, 110, 160},
     {90, 60, 30},
     {200, 60, 60}},
    {"Chris",
     "Dekker",
     "Canal Street 3",
     "3011 CD",
     "Rotterdam",
     "+31 10 555 0102",
     "Night shift",
     "EMP-1002",
     3,
     {80, 150, 90},
     {30, 30, 30},
     {60, 80, 200}},
    {"Eva",
     "Jansen",
     "Station Square 7",
     "3511 EF",
     "Utrecht",
     "+31 30 555 0103",
     "Visitor, no car",
     "VIS-2001",
     std::nullopt,
     {170, 120, 60},
     {200, 170, 90},
     {60, 160, 160}},
    {"Farid",
     "Haddad",
     "Market Lane 21",
     "2511 GH",
     "The Hague",
     "+31 70 555 0104",
     "Maintenance contractor",
     "CON-3001",
     -35,
     {120, 80, 150},
     {20, 20, 20},
     {230, 200, 60}},
};

// A head and shoulders on the background: the shirt as a broad half ellipse at the bottom, the face an
// ellipse above it, the hair its top part.
std::string personsPicture(const PersonsEntry& entry, std::string* error)
{
    const int width = kPersonsPictureWidth;
    const int height = kPersonsPictureHeight;
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    const uint8_t skin[3] = {225, 185, 150};
    const double faceX = width / 2.0;
    const double faceY = height * 0.40;
    const double faceA = width * 0.22;
    const double faceB = height * 0.20;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint8_t* colour = entry.background;
            const double fx = (x - faceX) / faceA;
            const double fy = (y - faceY) / faceB;
            const double sx = (x - faceX) / (width * 0.48);
            const double sy = (y - height * 1.02) / (height * 0.34);
            if (sx * sx + sy * sy <= 1.0) {
                colour = entry.shirt;
            } else if (fx * fx + fy * fy <= 1.0) {
                colour = fy < -0.45 ? entry.hair : skin;
            } else if (fx * fx + fy * fy <= 1.25 && fy < -0.2) {
                colour = entry.hair;
            }
            uint8_t* pixel = rgb.data() + (static_cast<size_t>(y) * width + x) * 3;
            pixel[0] = colour[0];
            pixel[1] = colour[1];
            pixel[2] = colour[2];
        }
    }
    const std::optional<DemoBlockPicture> picture = DemoBlockPicture::encode(rgb.data(), width, height, error);
    return picture ? picture->jpeg() : std::string();
}

}  // namespace

DemoPersons::DemoPersons(vexor::test::NvRecordingServer& server, vexor::test::RecordingSearch& search,
                         DemoCameras& cameras, uint64_t serverId)
    : cameras_(cameras)
{
    bool missing = false;
    std::string why;
    database_ = vexor::test::PostgresTestServer::start(why, missing);
    if (!database_) {
        error_ = "the person database's PostgreSQL server did not start: " + why;
        return;
    }
    // Verified as every client of the site verifies its servers: the server's own certificate, for 127.0.0.1.
    persons_ = std::make_unique<vexor::test::RecordingPersons>(
        server, "host=127.0.0.1 port=" + std::to_string(database_->port()) +
                    " dbname=postgres user=" + database_->adminUser() + " password=" + database_->adminPassword() +
                    " sslmode=verify-full sslrootcert=" + database_->certificateFile());
    if (!persons_->ready()) {
        error_ = "the person database cannot be used: " + persons_->error();
        return;
    }
    const int64_t lastRead = demoNextPlateRead(demoFrameNow()) - kPersonsMinute;
    for (const PersonsEntry& entry : kPersonsEntries) {
        const std::string plate =
            entry.plateMinutes ? demoPlateOfFrame(lastRead + *entry.plateMinutes * kPersonsMinute) : std::string();
        const int32_t id = persons_->addPerson({entry.first, entry.last, entry.address, entry.postalCode, entry.city,
                                                entry.phone, "", "", plate, "", entry.notes, entry.reference,
                                                "2030-12-31 00:00:00", "0", "2030-12-31 00:00:00", "0"});
        const std::string picture = id > 0 ? personsPicture(entry, &why) : std::string();
        if (id <= 0 || picture.empty() || !persons_->storeImage(id, picture)) {
            error_ = "the person database did not take " + std::string(entry.first) + " " + entry.last + ": " +
                     (picture.empty() && id > 0 ? why : persons_->error());
            return;
        }
    }
    persons_->matchPlateReads(&search, serverId);
    // A match chosen in a client's match list: its scan image is the camera's picture of the read.
    persons_->answerMatchSelections([&cameras](int32_t deviceId, double time) {
        return cameras.picture(deviceId, static_cast<int64_t>(std::llround(demoFrameOfDayCount(time))));
    });
}

DemoPersons::~DemoPersons()
{
    // The matches' recording goes before the database side that reads it.
    if (persons_) {
        persons_->matchPlateReads(nullptr, 0);
    }
    persons_.reset();
    database_.reset();
}

void DemoPersons::raised(const vexor::test::RecordingSearch::Event& event)
{
    if (!persons_ || event.deviceId != kDemoPlateCamera || event.type != "LicensePlateFound") {
        return;
    }
    const auto frame = static_cast<int64_t>(std::llround(demoFrameOfDayCount(event.time)));
    persons_->plateReadAdded(event, cameras_.picture(kDemoPlateCamera, frame));
}

}  // namespace vexor::demo
