/*
 * Reads layouts, panels, maps and map items from an ini into four record lists, and writes one
 * panel's maps back. Each ini section is a layout; the reader descends from it to panels, maps and
 * items, and each child stores its parent's uid. A panel's "Version" picks one of three key
 * formats, and the two older ones are converted on the way in. Reading appends to the lists, while
 * writing first refills the map lists from the registered controllers and uses the newest format.
 * Positions are numbered from 1 without gaps, because the reader stops at the first missing one.
 */
#include "client/maps/ini/layout_config_set.h"

#include "client/config/controllers/config_ctrl_registry.h"
#include "client/config/layout_records.h"
#include "client/config/map_records.h"
#include "client/widgets/helpers/ui_helpers.h"
#include "common/base/ini/ini_file.h"
#include "common/base/strings/string_list.h"
#include "common/base/text/text_conversions.h"
#include "common/model/functions/peer_text_cipher.h"

#include <QByteArray>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <unordered_map>

namespace vms_common::config {

namespace {

constexpr const char* kLayoutSetZeroTag = "AAAAAAAAAAAAAAAAAAAAAA==";
// These numbers are stored in the ini as "SubType" and choose the group an item is written to, so
// changing one would make existing files read as other kinds.
constexpr int kLayoutSetIcon = 1;
constexpr int kLayoutSetTarget = 2;
constexpr int kLayoutSetPolygon = 3;
constexpr int kLayoutSetText = 4;

// A coordinate as the map keys store it: "%.14f", '.' whatever the locale.
std::string layoutSetNumber(double value)
{
    // The longest fixed double has a sign, 309 digits, a point and 14 decimals, 325 characters in
    // all, so 400 suffice and the conversion's error code needs no test. 12.5 becomes
    // "12.50000000000000".
    char text[400];
    const std::to_chars_result written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 14);
    return std::string(text, written.ptr);
}

// Infinity and NaN become 0, since they would otherwise be stored as words such as "inf" or "nan"
// in a coordinate list.
double layoutSetFinite(double value)
{
    return std::isfinite(value) ? value : 0.0;
}

// Changes just A to Z. Bytes of multi-byte characters pass unchanged, and the result does not
// depend on the locale.
char layoutSetLowerChar(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether the key begins with the prefix, ASCII case ignored.
bool layoutSetStartsWithIgnoringCase(const std::string& key, const std::string& prefix)
{
    // Keeps the loop from reading past the end of a shorter key. An empty prefix matches every
    // key.
    if (key.size() < prefix.size()) {
        return false;
    }
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (layoutSetLowerChar(key[i]) != layoutSetLowerChar(prefix[i])) {
            return false;
        }
    }
    return true;
}

// Whether the key from `from` on is the lower-case word, ASCII case ignored.
bool layoutSetEqualsIgnoringCase(const std::string& key, size_t from, const char* lowerWord)
{
    size_t at = from;
    for (; *lowerWord != '\0'; ++lowerWord, ++at) {
        // The end of the key is tested before the character is read, so a key shorter than the
        // word fails without an access past its end.
        if (at == key.size() || layoutSetLowerChar(key[at]) != *lowerWord) {
            return false;
        }
    }
    // The key must end where the word does: "topmost" against "top" stops at 3 of 7 characters and
    // does not match.
    return at == key.size();
}

// The generation-0 image kinds: (icon type, angle) by "ImageType".
struct LayoutSetImageKind {
    const char* iconType;
    int angle;
};

LayoutSetImageKind layoutSetImageKind(int imageType)
{
    // The stored number is the index, so the order of the entries is part of the file format: 0 is
    // a camera at 45 degrees, 3 a camera at 0, 9 a target. Anything outside 0 to 9 falls back to a
    // camera at 0 degrees.
    static const LayoutSetImageKind kinds[] = {
        {"camera", 45},  {"camera", 90},  {"camera", 135}, {"camera", 0},   {"dome", 0},
        {"camera", 180}, {"camera", 315}, {"camera", 270}, {"camera", 225}, {"target", 0},
    };
    if (imageType >= 0 && imageType < static_cast<int>(std::size(kinds))) {
        return kinds[imageType];
    }
    return {"camera", 0};
}

}  // namespace

namespace details {

// One read of a layouts ini: the ini, the section being read with its keys (for "is there any key at this
// position"), and the set the records go to.
class LayoutIniReader {
public:
    // Keeps references to both arguments, so the set and the ini have to outlive the reader.
    LayoutIniReader(LayoutConfigSet& set, const kova::TIniFile& ini) : set_(set), ini_(ini) {}

    void readSection(const std::string& section);

private:
    // The maps of one panel as they are read, for turning old-format target names into map uids.
    struct PanelMaps {
        // Both lists share their records with the set, so a uid put into a target here also
        // appears in the set's item list. Generation 2 leaves them empty, as its targets already
        // store uids.
        std::vector<std::shared_ptr<MapImageConfig>> maps;
        std::vector<std::shared_ptr<MapItemConfig>> targets;
    };

    void readPanel(const std::string& layoutUid, int i);
    void readMapsVersion0(int i, int mapCount, const std::string& panelUid, PanelMaps& read);
    std::shared_ptr<MapItemConfig> readMapObjectVersion0(int i, int m, int n, const std::string& mapUid);
    void readMapsVersion1(int i, int mapCount, const std::string& panelUid, PanelMaps& read);
    void readIconsVersion1(int i, int m, const std::string& mapUid, PanelMaps& read);
    void readPolygonsVersion1(int i, int m, const std::string& mapUid);
    void readMapsVersion2(int i, int mapCount, const std::string& panelUid);
    void readMapVersion2(int i, int m, const std::string& panelUid);
    void readIconsVersion2(int i, int m, const std::string& mapUid);
    void readTargetIcon(const std::string& prefix, MapItemConfig& item);
    void readDeviceIcon(const std::string& prefix, MapItemConfig& item);
    void readPolygonsVersion2(int i, int m, const std::string& mapUid);
    void readPolygonVersion2(int i, const std::string& prefix, MapItemConfig& item);
    void readTextsVersion2(int i, int m, const std::string& mapUid);
    // The members every generation-1 and -2 item has; the item's key prefix ends with ".".
    void readCommon(const std::string& prefix, int n, MapItemConfig& item, bool version2);
    void readColours(const std::string& prefix, MapItemConfig& item);
    void readFont(const std::string& prefix, MapItemConfig& item);
    void readMacro(int i, const std::string& prefix, MapItemConfig& item);
    std::string readPoints(const std::string& prefix, double scale);
    // Old-format targets name their map; they get the uid of the first map of that name on the panel.
    static void resolveTargetNames(const PanelMaps& read);

    // The number of positions to read: the count, at most kCountLimit, and only up to the last position
    // before the first one that has no key at all (keyPrefix gives the prefix of a position's keys).
    template <typename KeyPrefix>
    int positions(int count, KeyPrefix keyPrefix) const;
    // Whether the section holds a key that begins with the prefix (ASCII case ignored).
    bool anyKeyStartsWith(const std::string& prefix) const;

    // The section's value of the key, null when absent: looked up in keys_, not by the section's name again.
    const std::string* value(const std::string& key) const
    {
        // The pointer returned leads into the ini's own map; it is null for an absent section as
        // well as for an absent key.
        if (keys_ == nullptr) {
            return nullptr;
        }
        const auto found = keys_->find(key);
        return found != keys_->end() ? &found->second : nullptr;
    }
    std::string text(const std::string& key, const std::string& fallback = std::string()) const
    {
        // The fallback replaces an absent key, not an empty value: with "Tahoma" as fallback a
        // missing "Font" gives "Tahoma", while a "Font" stored empty gives the empty text.
        const std::string* stored = value(key);
        return stored != nullptr ? *stored : fallback;
    }
    int integer(const std::string& key, int fallback) const
    {
        return kova::TIniFile::integerValue(value(key), fallback, section_, key);
    }
    bool boolean(const std::string& key, bool fallback) const
    {
        return kova::TIniFile::boolValue(value(key), fallback);
    }
    // Looks the key up through the ini by section name, unlike the three readers above. An absent
    // key gives 0.0, and a non-finite number is turned into 0 as well.
    double number(const std::string& key) const { return layoutSetFinite(ini_.readFloat(section_, key, 0.0)); }

    LayoutConfigSet& set_;
    const kova::TIniFile& ini_;
    // Set by readSection together with keys_; the other methods rely on both and must not run
    // before it.
    std::string section_;
    // The section's keys, ordered ignoring ASCII case (null for an absent section); valid while the ini is
    // unchanged, which it is while it is read.
    const kova::TIniFile::KeyMap* keys_ = nullptr;
};

void LayoutIniReader::readSection(const std::string& section)
{
    // These two come first because text(), integer() and boolean() work on them. Going on to the
    // next section replaces both.
    section_ = section;
    keys_ = ini_.findSection(section);

    auto layout = std::make_shared<LayoutConfig>();
    layout->subType.value = 1;
    layout->name.value = section;
    const std::string tag = text("tag");
    // The all-zero tag stands for "derive it from the name", so every client names the layout alike.
    layout->uid.value = tag == kLayoutSetZeroTag ? nameUid(section) : tag;
    layout->version.value = integer("Version", 0);
    layout->id.value = integer("Id", 0);
    layout->snapToGrid.value = boolean("SnapToGrid", false);
    layout->gridSize.value = integer("GridSize", 10);
    layout->fixedResolution.value = boolean("FixedResolution", false);
    layout->width.value = integer("Width", 800);
    layout->height.value = integer("Height", 600);
    // Absent counts as on, and so does any number other than 0.
    layout->hasTargetMode.value = integer("HasTargetMode", 1) != 0;
    // Appended before its panels are read; they refer to it by uid, not by pointer.
    set_.layouts.push_back(layout);

    // The ini does not change while it is read: the count once.
    const int count = integer("PanelCount", 0);
    for (int i = 1; i <= LayoutConfigSet::kCountLimit && i <= count; ++i) {
        // A count larger than what is stored costs nothing: "PanelCount" 1000 with keys for three
        // panels reads three. A gap ends the list too, so with panels 1, 2 and 4 the fourth is not
        // read.
        if (!anyKeyStartsWith(panelKey(i, std::string()))) {
            break;
        }
        readPanel(layout->uid.value, i);
    }
}

void LayoutIniReader::readPanel(const std::string& layoutUid, int i)
{
    auto panel = std::make_shared<PanelConfig>();
    panel->parentUid.value = layoutUid;
    // The panel's keys lie together in the section's key order (which ignores ASCII case, as every look-up
    // does): one walk over them finds the few read here, instead of a look-up for each.
    const std::string prefix = panelKey(i, std::string());
    // The order has to match kRead, since a matching word's index is used as the enum value. Count
    // is the size of the arrays.
    enum Read : size_t { Name, Tag, Top, Left, Width, Height, MapCount, Version, Count };
    static const std::array<const char*, Read::Count> kRead = {"name",  "tag",    "top",      "left",
                                                               "width", "height", "mapcount", "version"};
    std::array<const std::string*, Read::Count> found{};
    std::array<const std::string*, Read::Count> keys{};
    // lower_bound finds the first key that may have the prefix, and the walk ends at the first one
    // without it. For an absent section the iterator is just a placeholder; keys_ is tested before
    // it is compared.
    for (auto at = keys_ != nullptr ? keys_->lower_bound(prefix) : kova::TIniFile::KeyMap::const_iterator();
         keys_ != nullptr && at != keys_->end() && layoutSetStartsWithIgnoringCase(at->first, prefix); ++at) {
        for (size_t k = 0; k < kRead.size(); ++k) {
            // The whole rest of the key must equal the word, so the longer keys of the panel's
            // maps, which share the prefix, are passed over.
            if (found[k] == nullptr && layoutSetEqualsIgnoringCase(at->first, prefix.size(), kRead[k])) {
                found[k] = &at->second;
                keys[k] = &at->first;
                break;
            }
        }
    }
    // An absent number is 0. The key is handed over in the spelling the ini has, or as the bare
    // prefix when it was not found.
    const auto integerAt = [&](Read read) {
        return kova::TIniFile::integerValue(found[read], 0, section_, keys[read] != nullptr ? *keys[read] : prefix);
    };
    panel->name.value = found[Name] != nullptr ? *found[Name] : std::string();
    panel->uid.value = found[Tag] != nullptr ? *found[Tag] : std::string();
    panel->top.value = integerAt(Top);
    panel->left.value = integerAt(Left);
    panel->width.value = integerAt(Width);
    panel->height.value = integerAt(Height);
    set_.panels.push_back(panel);

    const int mapCount = integerAt(MapCount);
    // A panel without maps ends here, and the set's map version stays as it was.
    if (mapCount <= 0) {
        return;
    }
    const int version = integerAt(Version);
    PanelMaps read;
    // Any number other than 1 or 2 reads as generation 0, including the 0 that a missing "Version"
    // gives.
    if (version == 2) {
        readMapsVersion2(i, mapCount, panel->uid.value);
    } else if (version == 1) {
        readMapsVersion1(i, mapCount, panel->uid.value, read);
    } else {
        readMapsVersion0(i, mapCount, panel->uid.value, read);
    }
    // Has to wait until all maps of the panel are read, since a target may name a map that comes
    // after its own.
    resolveTargetNames(read);
    // Old-format target names are uids now: the panel reads as the written generation.
    set_.mapVersion_ = LayoutConfigSet::kWrittenVersion;
}

void LayoutIniReader::readMapsVersion0(int i, int mapCount, const std::string& panelUid, PanelMaps& read)
{
    // Whether the key exists is kept apart from its value: without "HomeMapName" the name is
    // empty, and an unnamed map would otherwise compare equal and become the home map.
    const bool hasHomeName = ini_.valueExists(section_, panelKey(i, "HomeMapName"));
    const std::string homeName = text(panelKey(i, "HomeMapName"));
    const int maps = positions(mapCount, [i](int m) { return panelMapKey(i, m, std::string()); });
    for (int m = 1; m <= maps; ++m) {
        auto map = std::make_shared<MapImageConfig>();
        map->id.value = m;
        map->parentUid.value = panelUid;
        map->name.value = text(panelMapKey(i, m, "MapName"));
        map->file.value = text(panelMapKey(i, m, "FileName"));
        map->isHome.value = hasHomeName && homeName == map->name.value;
        map->uid.value = text(panelMapKey(i, m, "tag"));
        // The uid has to be settled before the objects are read, because each of them stores it as
        // its parent.
        if (map->uid.value.empty()) {
            // Where the map stands names it: every read of this text gives the map the same uid.
            map->uid.value = nameUid(section_ + "\n" + panelMapKey(i, m, std::string()));
        }
        const int objects = positions(integer(panelMapKey(i, m, "MapObjectCount"), 0),
                                      [i, m](int n) { return panelMapItemKey(i, m, "MapObject", n, std::string()); });
        for (int n = 1; n <= objects; ++n) {
            std::shared_ptr<MapItemConfig> item = readMapObjectVersion0(i, m, n, map->uid.value);
            // At this stage the target still holds a map name in targetUid; it is remembered so
            // that resolveTargetNames can replace it.
            if (item->subType.value == kLayoutSetTarget) {
                read.targets.push_back(item);
            }
            set_.mapItems.push_back(item);
        }
        read.maps.push_back(map);
        set_.mapImages.push_back(map);
    }
}

std::shared_ptr<MapItemConfig> LayoutIniReader::readMapObjectVersion0(int i, int m, int n, const std::string& mapUid)
{
    const std::string prefix = panelMapItemKey(i, m, "MapObject", n, std::string());
    auto item = std::make_shared<MapItemConfig>();
    item->parentUid.value = mapUid;
    item->id.value = n;
    // Marks the points as pixels of the old view, still to be converted.
    item->hasConversion.value = true;
    item->deviceId.value = integer(prefix + "DeviceId", 0);
    item->serverId.value = text(prefix + "ServerId");
    // A stored "0" means no server here and is treated like a missing id.
    if (item->serverId.value == "0") {
        item->serverId.value.clear();
    }
    item->reference.value = text(prefix + "reference");
    // Pixels of the map view as it was shown, in single precision; the map view converts them once.
    float left = static_cast<float>(number(prefix + "Left"));
    float top = static_cast<float>(number(prefix + "Top"));
    // number() has already removed infinite doubles, but a finite one such as 1e300 is too large
    // for a float and turns infinite in the cast, so the test is made again.
    if (!std::isfinite(left)) {
        left = 0;
    }
    if (!std::isfinite(top)) {
        top = 0;
    }
    const float right = left + 30.0f;
    const float bottom = top + 30.0f;
    // Just two opposite corners of a 30 by 30 square are stored: "Left" 100 and "Top" 50 give
    // 100;50;130;80, each with 14 decimals.
    item->points.value = layoutSetNumber(left) + ";" + layoutSetNumber(top) + ";" + layoutSetNumber(right) + ";" +
                         layoutSetNumber(bottom);
    item->uid.value = text(prefix + "tag");
    if (item->uid.value.empty()) {
        item->uid.value = nameUid(section_ + "\n" + prefix);
    }
    const LayoutSetImageKind kind = layoutSetImageKind(integer(prefix + "ImageType", 0));
    item->iconType.value = kind.iconType;
    item->angle.value = kind.angle;
    // "Type" alone decides whether the object is a target; the picture from "ImageType" has no say
    // in it. The linked map's name sits in targetUid until the panel is complete.
    if (integer(prefix + "Type", 0) == 2) {
        item->subType.value = kLayoutSetTarget;
        item->targetUid.value = text(prefix + "LinkedMapName");
    } else {
        item->subType.value = kLayoutSetIcon;
    }
    // This generation is given a name made of the icon type and the position, for instance
    // "camera3".
    item->name.value = item->iconType.value + std::to_string(n);
    // Set to a fixed 100 here, whereas readCommon takes 0 for the later generations when their key
    // is absent.
    item->transparency.value = 100;
    return item;
}

// Unlike generation 0, each map says itself whether it is the home map, and its uid is taken from
// "tag" as stored, without deriving one. The map is appended before its icons and polygons.
void LayoutIniReader::readMapsVersion1(int i, int mapCount, const std::string& panelUid, PanelMaps& read)
{
    const int maps = positions(mapCount, [i](int m) { return panelMapKey(i, m, std::string()); });
    for (int m = 1; m <= maps; ++m) {
        auto map = std::make_shared<MapImageConfig>();
        map->id.value = m;
        map->uid.value = text(panelMapKey(i, m, "tag"));
        map->parentUid.value = panelUid;
        map->name.value = text(panelMapKey(i, m, "MapName"));
        map->file.value = text(panelMapKey(i, m, "FileName"));
        map->isHome.value = boolean(panelMapKey(i, m, "IsHome"), false);
        read.maps.push_back(map);
        set_.mapImages.push_back(map);
        readIconsVersion1(i, m, map->uid.value, read);
        readPolygonsVersion1(i, m, map->uid.value);
    }
}

void LayoutIniReader::readIconsVersion1(int i, int m, const std::string& mapUid, PanelMaps& read)
{
    const int icons = positions(integer(panelMapKey(i, m, "IconCount"), 0),
                                [i, m](int n) { return panelMapItemKey(i, m, "Icon", n, std::string()); });
    for (int n = 1; n <= icons; ++n) {
        const std::string prefix = panelMapItemKey(i, m, "Icon", n, std::string());
        auto item = std::make_shared<MapItemConfig>();
        item->parentUid.value = mapUid;
        readCommon(prefix, n, *item, false);
        item->angle.value = integer(prefix + "Angle", 0);
        readColours(prefix, *item);
        // Coordinates of this generation are divided by 100: a stored 2550 becomes 25.5.
        // Generation 2 reads the same keys with a scale of 1.
        item->points.value = readPoints(prefix, 100.0);
        if (boolean(prefix + "IsTarget", false)) {
            item->subType.value = kLayoutSetTarget;
            // Holds the map's name for now; the list filled on the next line is what gets it
            // turned into a uid.
            item->targetUid.value = text(prefix + "TargetName");
            read.targets.push_back(item);
        } else {
            // This generation has no "SubType" key, so the kind follows from "IsTarget". The
            // device members are read for icons alone and keep their defaults in targets.
            item->subType.value = kLayoutSetIcon;
            item->iconType.value = text(prefix + "ImageName");
            item->deviceId.value = integer(prefix + "DeviceId", 0);
            item->serverId.value = text(prefix + "ServerId");
            item->disconnectColor.value = text(prefix + "DisconnectColor");
        }
        set_.mapItems.push_back(item);
    }
}

void LayoutIniReader::readPolygonsVersion1(int i, int m, const std::string& mapUid)
{
    const int polygons = positions(integer(panelMapKey(i, m, "PolygonCount"), 0),
                                   [i, m](int n) { return panelMapItemKey(i, m, "Polygon", n, std::string()); });
    for (int n = 1; n <= polygons; ++n) {
        const std::string prefix = panelMapItemKey(i, m, "Polygon", n, std::string());
        auto item = std::make_shared<MapItemConfig>();
        item->parentUid.value = mapUid;
        item->subType.value = kLayoutSetPolygon;
        // Has to come before readMacro, which builds the macro's name from the item's name.
        readCommon(prefix, n, *item, false);
        // The text is called "Label" in this generation and "Text" in the next.
        item->text.value = text(prefix + "Label");
        readColours(prefix, *item);
        readFont(prefix, *item);
        item->points.value = readPoints(prefix, 100.0);
        readMacro(i, prefix, *item);
        set_.mapItems.push_back(item);
    }
}

void LayoutIniReader::readMapsVersion2(int i, int mapCount, const std::string& panelUid)
{
    const int maps = positions(mapCount, [i](int m) { return panelMapKey(i, m, std::string()); });
    for (int m = 1; m <= maps; ++m) {
        readMapVersion2(i, m, panelUid);
    }
}

// Needs no list of maps and targets, because "TargetUid" already holds a uid. The map's own number
// is its position m, which is why writeMaps stores no id for it.
void LayoutIniReader::readMapVersion2(int i, int m, const std::string& panelUid)
{
    auto map = std::make_shared<MapImageConfig>();
    map->id.value = m;
    map->parentUid.value = panelUid;
    map->uid.value = text(panelMapKey(i, m, "Uid"));
    map->tag.value = text(panelMapKey(i, m, "Tag"));
    map->name.value = text(panelMapKey(i, m, "Name"));
    map->file.value = text(panelMapKey(i, m, "File"));
    map->isHome.value = boolean(panelMapKey(i, m, "IsHome"), false);
    set_.mapImages.push_back(map);
    // The map's items are read group by group, so in the set its icons and targets come first,
    // then the polygons, then the texts, whatever their order was when saved.
    readIconsVersion2(i, m, map->uid.value);
    readPolygonsVersion2(i, m, map->uid.value);
    readTextsVersion2(i, m, map->uid.value);
}

void LayoutIniReader::readIconsVersion2(int i, int m, const std::string& mapUid)
{
    const int icons = positions(integer(panelMapKey(i, m, "IconCount"), 0),
                                [i, m](int n) { return panelMapItemKey(i, m, "Icon", n, std::string()); });
    for (int n = 1; n <= icons; ++n) {
        const std::string prefix = panelMapItemKey(i, m, "Icon", n, std::string());
        auto item = std::make_shared<MapItemConfig>();
        item->parentUid.value = mapUid;
        // An icon without a kind is a device icon, so that the next save writes it back.
        item->subType.value = integer(prefix + "SubType", kLayoutSetIcon);
        readCommon(prefix, n, *item, true);
        readColours(prefix, *item);
        item->points.value = readPoints(prefix, 1.0);
        item->angle.value = integer(prefix + "Angle", 0);
        // Any kind other than target takes the device branch, so an unusual "SubType" still gets
        // its device members read.
        if (item->subType.value == kLayoutSetTarget) {
            readTargetIcon(prefix, *item);
        } else {
            readDeviceIcon(prefix, *item);
        }
        set_.mapItems.push_back(item);
    }
}

void LayoutIniReader::readTargetIcon(const std::string& prefix, MapItemConfig& item)
{
    item.targetUid.value = text(prefix + "TargetUid");
}

void LayoutIniReader::readDeviceIcon(const std::string& prefix, MapItemConfig& item)
{
    item.iconType.value = text(prefix + "IconType");
    item.deviceId.value = integer(prefix + "DeviceId", 0);
    item.serverId.value = text(prefix + "ServerId");
    item.deviceUid.value = text(prefix + "DeviceUid");
    item.disconnectColor.value = text(prefix + "DisconnectColor");
}

void LayoutIniReader::readPolygonsVersion2(int i, int m, const std::string& mapUid)
{
    const int polygons = positions(integer(panelMapKey(i, m, "PolygonCount"), 0),
                                   [i, m](int n) { return panelMapItemKey(i, m, "Polygon", n, std::string()); });
    for (int n = 1; n <= polygons; ++n) {
        const std::string prefix = panelMapItemKey(i, m, "Polygon", n, std::string());
        auto item = std::make_shared<MapItemConfig>();
        item->parentUid.value = mapUid;
        // The stored kind wins over the group the item was found in; the group supplies just the
        // default.
        item->subType.value = integer(prefix + "SubType", kLayoutSetPolygon);
        readCommon(prefix, n, *item, true);
        readPolygonVersion2(i, prefix, *item);
        set_.mapItems.push_back(item);
    }
}

// Expects readCommon to have filled the item's name already, since readMacro at the end may look
// the macro up by it.
void LayoutIniReader::readPolygonVersion2(int i, const std::string& prefix, MapItemConfig& item)
{
    item.text.value = text(prefix + "Text");
    readColours(prefix, item);
    readFont(prefix, item);
    item.points.value = readPoints(prefix, 1.0);
    readMacro(i, prefix, item);
}

// Texts are a group of generation 2, the two older readers have none. Neither an angle nor a font
// is read for them, matching what writeText stores.
void LayoutIniReader::readTextsVersion2(int i, int m, const std::string& mapUid)
{
    const int texts = positions(integer(panelMapKey(i, m, "TextCount"), 0),
                                [i, m](int n) { return panelMapItemKey(i, m, "Text", n, std::string()); });
    for (int n = 1; n <= texts; ++n) {
        const std::string prefix = panelMapItemKey(i, m, "Text", n, std::string());
        auto item = std::make_shared<MapItemConfig>();
        item->parentUid.value = mapUid;
        item->subType.value = integer(prefix + "SubType", kLayoutSetText);
        readCommon(prefix, n, *item, true);
        item->text.value = text(prefix + "Text");
        readColours(prefix, *item);
        item->points.value = readPoints(prefix, 1.0);
        set_.mapItems.push_back(item);
    }
}

void LayoutIniReader::readCommon(const std::string& prefix, int n, MapItemConfig& item, bool version2)
{
    // An item without an "Id" gets its position in the group, so the third icon becomes 3.
    item.id.value = integer(prefix + "Id", n);
    if (version2) {
        item.uid.value = text(prefix + "Uid");
        item.tag.value = text(prefix + "Tag");
        item.reference.value = text(prefix + "Reference");
        // Absent means that the points are already converted, which fits the writer: it stores the
        // key just when the mark is set.
        item.hasConversion.value = boolean(prefix + "HasConversion", false);
    } else {
        // Generation 1 names the item's uid "tag"; it has no separate tag.
        item.uid.value = text(prefix + "tag");
        item.reference.value = text(prefix + "reference");
    }
    item.name.value = text(prefix + "Name");
    item.transparency.value = integer(prefix + "Transparency", 0);
}

// Shared by all item kinds of generations 1 and 2. An absent colour stays empty and gets no
// default here; the disconnect colour is read by the device icon code.
void LayoutIniReader::readColours(const std::string& prefix, MapItemConfig& item)
{
    item.idleColor.value = text(prefix + "IdleColor");
    item.highlight1Color.value = text(prefix + "Highlight1Color");
    item.highlight2Color.value = text(prefix + "Highlight2Color");
    item.highlight3Color.value = text(prefix + "Highlight3Color");
}

// The defaults apply to absent keys; a font name or colour stored empty stays empty.
void LayoutIniReader::readFont(const std::string& prefix, MapItemConfig& item)
{
    item.font.value = text(prefix + "Font", "Tahoma");
    item.fontColor.value = text(prefix + "FontColor", "#BBBBBB");
    item.fontSize.value = integer(prefix + "FontSize", 12);
}

void LayoutIniReader::readMacro(int i, const std::string& prefix, MapItemConfig& item)
{
    // A stored "MacroUid" wins even when it is empty, which records that the polygon has no macro.
    // That needs valueExists, because text() returns the same for empty and absent.
    if (ini_.valueExists(section_, prefix + "MacroUid")) {
        item.macroUid.value = text(prefix + "MacroUid");
    } else if (set_.macroUidLookup_) {
        // Older files have no uid, so the macro is found by its full name: section "Lobby", panel
        // 2 and item "Gate" ask for "Lobby.Panel2.Gate". Without a lookup function the uid keeps
        // its default.
        const QString macro =
            set_.macroUidLookup_(kova::format("%s.Panel%d.%s", section_.c_str(), i, item.name.value.c_str()));
        item.macroUid.value = macro.toUtf8().toStdString();
    }
}

std::string LayoutIniReader::readPoints(const std::string& prefix, double scale)
{
    // The stored count is an upper limit here too; the outline ends before the first point that
    // has neither key.
    const int count = positions(integer(prefix + "PointCount", 0),
                                [&prefix](int j) { return prefix + kova::format("Points.%d.", j); });
    kova::StringList coordinates;
    for (int j = 1; j <= count; ++j) {
        const std::string point = prefix + kova::format("Points.%d.", j);
        // x and y are added together, and a missing one reads as 0, so the list keeps an even
        // number of entries. With scale 100 a point 2550, 1000 gives
        // "25.50000000000000;10.00000000000000".
        coordinates.add(layoutSetNumber(layoutSetFinite(number(point + "x") / scale)));
        coordinates.add(layoutSetNumber(layoutSetFinite(number(point + "y") / scale)));
    }
    return coordinates.join(";");
}

// Works on records the set already holds. With maps "Ground", "Roof" and "Roof", a target "Roof"
// gets the uid of the second map and a target "Cellar" ends up empty.
void LayoutIniReader::resolveTargetNames(const PanelMaps& read)
{
    for (const std::shared_ptr<MapItemConfig>& target : read.targets) {
        // An empty name means no target; without this test it would match the first unnamed map.
        if (target->targetUid.value.empty()) {
            continue;
        }
        std::string resolved;
        for (const std::shared_ptr<MapImageConfig>& map : read.maps) {
            // The comparison is exact, case included, unlike the look-up of keys.
            if (map->name.value == target->targetUid.value) {
                resolved = map->uid.value;
                break;
            }
        }
        // Also assigned when nothing matched, so that no map name is left where a uid is expected.
        target->targetUid.value = resolved;
    }
}

template <typename KeyPrefix>
int LayoutIniReader::positions(int count, KeyPrefix keyPrefix) const
{
    // The count comes from the file, so it is capped before it drives a loop.
    const int bounded = std::min(count, LayoutConfigSet::kCountLimit);
    for (int at = 1; at <= bounded; ++at) {
        if (!anyKeyStartsWith(keyPrefix(at))) {
            // With a count of 5 and keys at positions 1, 2 and 4, the test fails at 3 and the
            // result is 2.
            return at - 1;
        }
    }
    // A negative count skips the loop and would be returned as it is; callers get 0 instead.
    return std::max(bounded, 0);
}

bool LayoutIniReader::anyKeyStartsWith(const std::string& prefix) const
{
    if (keys_ == nullptr) {
        return false;
    }
    // The map orders its keys as their lower-case forms compare, so the first key not before the prefix is
    // the one that may start with it.
    const auto found = keys_->lower_bound(prefix);
    return found != keys_->end() && layoutSetStartsWithIgnoringCase(found->first, prefix);
}

}  // namespace details

LayoutConfigSet::LayoutConfigSet() = default;
LayoutConfigSet::~LayoutConfigSet() = default;

void LayoutConfigSet::readIni(const std::string& text)
{
    const std::optional<std::string> plain = kova_core::decipherFromPeer(text, "LayoutConfigSet::readIni");
    // Text that cannot be deciphered leaves the set as it was, with no partial records.
    if (!plain) {
        return;
    }
    kova::TIniFile ini(nullptr, false);
    // The ini exists for this call alone; the records copy the values they keep.
    ini.setText(*plain);
    readIni(ini);
}

void LayoutConfigSet::readIni(const kova::TIniFile& ini)
{
    // One reader serves every section, switching its state at each readSection. Nothing is cleared
    // first, so a second read into the same set adds to the records of the first.
    details::LayoutIniReader reader(*this, ini);
    for (const std::string& section : ini.getSections()) {
        reader.readSection(section);
    }
}

// The kinds are the registry's numbers; 11, and any number not listed, gives the map items. The
// list is returned as a copy, but its records are shared with the set.
LayoutConfigSet::Records LayoutConfigSet::objectsOfType(int kind) const
{
    switch (kind) {
    case 1:
        return layouts;
    case 2:
        return panels;
    case 10:
        return mapImages;
    default:
        return mapItems;
    }
}

void LayoutConfigSet::writePanelMaps(const std::shared_ptr<kova::TIniFile>& ini, const std::string& section, int index,
                                     const std::string& panelUid)
{
    if (!ini) {
        return;
    }
    ConfigCtrlRegistry& registry = ConfigCtrlRegistry::instance();
    const QBaseConfigCtrl* images = registry.controller(10);
    const QBaseConfigCtrl* items = registry.controller(11);
    // Replaces whatever maps and items the set held before, so that the current state of the
    // controllers is saved. A controller that is not registered counts as having none, and the
    // panel is then written without maps or without items.
    mapImages = images != nullptr ? images->items(false) : Records();
    mapItems = items != nullptr ? items->items(false) : Records();
    // readPanel chooses the key format by this number, so it has to agree with the keys writeMaps
    // produces.
    ini->writeInteger(section, panelKey(index, "Version"), kWrittenVersion);
    writeMaps(*ini, section, index, panelUid);
}

void LayoutConfigSet::writeMaps(kova::TIniFile& ini, const std::string& section, int index, const std::string& panelUid)
{
    // The panel's maps, and in one pass over the items those of each map, in model order (a map's items
    // by its uid: two maps of one uid each get all of them).
    std::vector<const MapImageConfig*> maps;
    std::unordered_map<std::string, std::vector<const MapItemConfig*>> itemsOfMap;
    for (const std::shared_ptr<BaseConfig>& record : mapImages) {
        const auto* map = dynamic_cast<const MapImageConfig*>(record.get());
        if (map != nullptr && map->parentUid.value == panelUid) {
            maps.push_back(map);
            // Makes an entry for each map, even one without items, and thereby defines which
            // parents count in the pass below. A second map of the same uid leaves the existing
            // entry alone.
            itemsOfMap.emplace(map->uid.value, std::vector<const MapItemConfig*>());
        }
    }
    // With no maps on the panel no item can belong to it, and the pass over all items is spared.
    if (!maps.empty()) {
        for (const std::shared_ptr<BaseConfig>& record : mapItems) {
            // The parent first: most items belong to other panels.
            const auto found = record ? itemsOfMap.find(record->parentUid.value) : itemsOfMap.end();
            if (found == itemsOfMap.end()) {
                continue;
            }
            if (const auto* item = dynamic_cast<const MapItemConfig*>(record.get())) {
                found->second.push_back(item);
            }
        }
    }
    int m = 0;
    for (const MapImageConfig* map : maps) {
        // Numbers run from 1 without gaps, whatever the position in the model, because positions()
        // stops reading at the first missing number.
        ++m;
        ini.writeString(section, panelMapKey(index, m, "Uid"), map->uid.value);
        ini.writeString(section, panelMapKey(index, m, "Tag"), map->tag.value);
        ini.writeString(section, panelMapKey(index, m, "Name"), map->name.value);
        ini.writeString(section, panelMapKey(index, m, "File"), map->file.value);
        ini.writeString(section, panelMapKey(index, m, "IsHome"), map->isHome.value ? "1" : "0");
        writeMapItems(ini, section, index, m, itemsOfMap[map->uid.value]);
    }
    // Written also when it is 0. The reader goes no further than this count, so keys of
    // higher-numbered maps that may still stand in the section are not read.
    ini.writeInteger(section, panelKey(index, "MapCount"), m);
}

void LayoutConfigSet::writeMapItems(kova::TIniFile& ini, const std::string& section, int index, int mapIndex,
                                    const std::vector<const MapItemConfig*>& items)
{
    // Each group has its own numbering, and targets share that of the icons. An icon, a polygon, a
    // target and a text become Icon 1, Polygon 1, Icon 2 and Text 1.
    int icons = 0;
    int polygons = 0;
    int texts = 0;
    for (const MapItemConfig* item : items) {
        switch (item->subType.value) {
        case kLayoutSetIcon:
        case kLayoutSetTarget:
            writeIcon(ini, section, index, mapIndex, ++icons, *item);
            break;
        case kLayoutSetPolygon:
            writePolygon(ini, section, index, mapIndex, ++polygons, *item);
            break;
        case kLayoutSetText:
            writeText(ini, section, index, mapIndex, ++texts, *item);
            break;
        // An item of another kind is not saved and uses up no number, so the groups stay free of
        // gaps.
        default:
            break;
        }
    }
    // The counts are written for empty groups as well; they replace larger ones from an earlier
    // save, which would let the reader go on into old keys.
    ini.writeInteger(section, panelMapKey(index, mapIndex, "IconCount"), icons);
    ini.writeInteger(section, panelMapKey(index, mapIndex, "PolygonCount"), polygons);
    ini.writeInteger(section, panelMapKey(index, mapIndex, "TextCount"), texts);
}

namespace {

// Writes one item's keys in the order of its group.
class LayoutSetItemWriter {
public:
    // Keeps references to the ini and the section name, so a writer must not outlive the call that
    // made it; the prefix is its own copy.
    LayoutSetItemWriter(kova::TIniFile& ini, const std::string& section, std::string prefix)
        : ini_(ini), section_(section), prefix_(std::move(prefix))
    {
    }

    void text(const char* key, const std::string& value) { ini_.writeString(section_, prefix_ + key, value); }
    void integer(const char* key, int value) { ini_.writeInteger(section_, prefix_ + key, value); }

    // "PointCount" and the point keys: the pieces of "Points" in pairs, unchanged; an unpaired last piece
    // is left out. Points still in the pixels of an old map view keep their mark, so that the map view
    // still converts them once after the save.
    void points(const MapItemConfig& item)
    {
        // Left out when not set, since the reader takes an absent key as false.
        if (item.hasConversion.value) {
            text("HasConversion", "1");
        }
        const std::string& points = item.points.value;
        const kova::StringList pieces(points, ";");
        // Halving drops an unpaired piece: "10;20;30" has three pieces, which gives a count of 1
        // and leaves out 30.
        const int count = pieces.count() / 2;
        integer("PointCount", count);
        for (int j = 1; j <= count; ++j) {
            const std::string point = prefix_ + kova::format("Points.%d.", j);
            // Positions start at 1 and pieces at 0: point 1 takes pieces 0 and 1, point 2 takes
            // pieces 2 and 3. They are copied as text, so a read and a save do not round the
            // numbers again.
            ini_.writeString(section_, point + "x", pieces.lines[static_cast<size_t>(2 * j - 2)]);
            ini_.writeString(section_, point + "y", pieces.lines[static_cast<size_t>(2 * j - 1)]);
        }
    }

private:
    kova::TIniFile& ini_;
    const std::string& section_;
    std::string prefix_;
};

}  // namespace

void LayoutConfigSet::writeIcon(kova::TIniFile& ini, const std::string& section, int index, int mapIndex, int itemIndex,
                                const MapItemConfig& item)
{
    // The empty last part yields the item's bare prefix, to which the writer appends each key
    // name. These names have to be the ones the generation 2 reader asks for.
    LayoutSetItemWriter out(ini, section, panelMapItemKey(index, mapIndex, "Icon", itemIndex, std::string()));
    out.integer("Id", item.id.value);
    out.text("Name", item.name.value);
    out.integer("Transparency", item.transparency.value);
    out.integer("Angle", item.angle.value);
    out.text("Uid", item.uid.value);
    out.text("Tag", item.tag.value);
    out.text("SubType", std::to_string(item.subType.value));
    // Every kind keeps its "Reference": the reader reads it for every item.
    out.text("Reference", item.reference.value);
    // writeMapItems sends just icons and targets here, so the other branch is the target. Device
    // members of a target are not stored.
    if (item.subType.value == kLayoutSetIcon) {
        out.integer("DeviceId", item.deviceId.value);
        out.text("ServerId", item.serverId.value);
        out.text("DeviceUid", item.deviceUid.value);
        out.text("IconType", item.iconType.value);
    } else {
        out.text("TargetUid", item.targetUid.value);
    }
    out.text("IdleColor", item.idleColor.value);
    out.text("Highlight1Color", item.highlight1Color.value);
    out.text("Highlight2Color", item.highlight2Color.value);
    out.text("Highlight3Color", item.highlight3Color.value);
    out.text("DisconnectColor", item.disconnectColor.value);
    out.points(item);
}

void LayoutConfigSet::writePolygon(kova::TIniFile& ini, const std::string& section, int index, int mapIndex,
                                   int itemIndex, const MapItemConfig& item)
{
    // Unlike an icon, a polygon gets no "Angle"; a turned one is described by its points.
    LayoutSetItemWriter out(ini, section, panelMapItemKey(index, mapIndex, "Polygon", itemIndex, std::string()));
    out.integer("Id", item.id.value);
    out.text("Name", item.name.value);
    out.integer("Transparency", item.transparency.value);
    out.text("Uid", item.uid.value);
    out.text("Tag", item.tag.value);
    out.text("SubType", std::to_string(item.subType.value));
    out.text("Reference", item.reference.value);
    out.text("Text", item.text.value);
    out.text("IdleColor", item.idleColor.value);
    out.text("Highlight1Color", item.highlight1Color.value);
    out.text("Highlight2Color", item.highlight2Color.value);
    out.text("Highlight3Color", item.highlight3Color.value);
    out.text("Font", item.font.value);
    out.text("FontColor", item.fontColor.value);
    out.integer("FontSize", item.fontSize.value);
    out.text("DisconnectColor", item.disconnectColor.value);
    out.points(item);
    // Written even when empty: the key's presence stops readMacro from looking a macro up by name
    // at the next read, so a macro that was removed stays removed.
    out.text("MacroUid", item.macroUid.value);
}

void LayoutConfigSet::writeText(kova::TIniFile& ini, const std::string& section, int index, int mapIndex, int itemIndex,
                                const MapItemConfig& item)
{
    // Its keys go under "Text" positions, numbered apart from the icons and polygons. Neither font
    // nor angle is stored for this kind.
    LayoutSetItemWriter out(ini, section, panelMapItemKey(index, mapIndex, "Text", itemIndex, std::string()));
    out.integer("Id", item.id.value);
    out.text("Name", item.name.value);
    out.text("Uid", item.uid.value);
    out.text("Tag", item.tag.value);
    out.text("SubType", std::to_string(item.subType.value));
    out.text("Reference", item.reference.value);
    out.integer("Transparency", item.transparency.value);
    out.text("Text", item.text.value);
    out.text("IdleColor", item.idleColor.value);
    out.text("Highlight1Color", item.highlight1Color.value);
    out.text("Highlight2Color", item.highlight2Color.value);
    out.text("Highlight3Color", item.highlight3Color.value);
    out.text("DisconnectColor", item.disconnectColor.value);
    out.points(item);
}

}  // namespace vms_common::config
