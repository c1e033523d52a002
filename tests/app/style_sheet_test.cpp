// The application style sheet as a resource: every variant, class and object name the widgets rely on has
// a rule, every image it names is in the resources, and the message labels show their colours.
#include "client/app/app_startup.h"
#include "tests/common/test_support.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFont>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// The selectors of every rule, comments removed.
std::vector<QString> styleSelectors(QString css)
{
    css.remove(QRegularExpression(QStringLiteral("/\\*.*?\\*/"), QRegularExpression::DotMatchesEverythingOption));
    std::vector<QString> selectors;
    int pos = 0;
    while (true) {
        const int open = css.indexOf('{', pos);
        if (open < 0) {
            break;
        }
        const int close = css.indexOf('}', open);
        if (close < 0) {
            break;
        }
        selectors.push_back(css.mid(pos, open - pos).simplified());
        pos = close + 1;
    }
    return selectors;
}

bool anySelectorMatches(const std::vector<QString>& selectors, const QString& pattern)
{
    const QRegularExpression re(pattern);
    for (const QString& s : selectors) {
        if (re.match(s).hasMatch()) {
            return true;
        }
    }
    return false;
}

const char* const kStyledObjectNames[] = {
    "BasicLayoutPanelView",
    "ClientComboboxCompleter",
    "DeviceListHeader",
    "ElementProperties",
    "IpTitleBar1",
    "LayoutManagerView",
    "LayoutView",
    "MainExitMenu",
    "MultiLayoutView",
    "PanelProperties",
    "PanelView",
    "PropertieInspector",
    "Properties",
    "QueryItem",
    "ResourceList",
    "Settings",
    "SetupFailoverView",
    "PelmarDecoderMainWindow",
    "PelmarVcaView",
    "SystemTabView",
    "TimelineMainWindow",
    "actionList",
    "addStyle",
    "btAdd",
    "btAddBox",
    "btAddDevice",
    "btAddEdgeServer",
    "btAddMultiLayout",
    "btAddPump",
    "btAddRefImage",
    "btAddUser",
    "btAddUserScheme",
    "btAddView",
    "btAlarm",
    "btCloseClient",
    "btCopy",
    "btCopyBox",
    "btCopyUserScheme",
    "btDelete",
    "btDeleteBox",
    "btDeleteDevice",
    "btDeleteEdgeServer",
    "btDeleteMultiLayout",
    "btDeletePump",
    "btDeleteRefImage",
    "btDeleteUser",
    "btDeleteUserScheme",
    "btDeleteView",
    "btEdit",
    "btEditMultiLayout",
    "btInvestigate",
    "btLive",
    "btLogin",
    "btLogout",
    "btRename",
    "btRotateRefImage",
    "btSettings",
    "cameraList",
    "cameraTime",
    "centralWidget",
    "clientList",
    "clock",
    "controlDevices",
    "copyStyle",
    "counter",
    "dayRibbon",
    "deleteStyle",
    "detailborder",
    "device",
    "deviceGroupAdd",
    "deviceGroupRemove",
    "devices",
    "filterListWidget",
    "foPlavikAvailableCountries",
    "foLayoutManager",
    "foUserGroupMonitors",
    "foViewerPanel",
    "foViewerPanelVideo",
    "frButtons",
    "frDeviceFilter",
    "frGalleryImageParent",
    "frGradient",
    "frListFilter",
    "frLiveControlsContainer",
    "frPanelSettings",
    "frPlaybackControlsContainer",
    "frProfilesSearch",
    "frTabButtons",
    "frame",
    "frameBorder",
    "frame_2",
    "frame_4",
    "frame_5",
    "imKovaLogo",
    "investigateMenu",
    "ipMonitorImage",
    "laDate",
    "laLayout",
    "laLayoutManagerTitleBar",
    "laLayouts",
    "laMonitorNr",
    "laMultiLayouts",
    "laName",
    "laPanelSettings",
    "laPanels",
    "laPresetImage",
    "laQuestionmark",
    "laTime",
    "laTitleBar",
    "laVideoWall",
    "layoutType1x1",
    "layoutType2x2",
    "layoutType3x3",
    "lbDevices",
    "lbExportDevices",
    "list",
    "listWidgetBorder",
    "listWidgetBorder_2",
    "liveMenu",
    "lvFailoverServers",
    "lvPanels",
    "lwMacros",
    "lwMonitorList",
    "lwMonitors",
    "lwMultiLayouts",
    "lwPersonList",
    "lwPumpDeviceList",
    "lwPumpList",
    "mainFrame",
    "monitorDetailView",
    "monitorList",
    "monitorListView",
    "paDateTime",
    "paDeviceList",
    "paDeviceRowHeading",
    "paDeviceSettingsHeader",
    "paFTPActive",
    "paFTPActiveTitle",
    "paFTPConnectionTitle",
    "paFTPConnectionTitleRight",
    "paFTPHost",
    "paFTPHostTitle",
    "paFTPPassword",
    "paFTPPasswordTitle",
    "paFTPPath",
    "paFTPPathTitle",
    "paFTPPort",
    "paFTPPortTitle",
    "paFTPUsername",
    "paFTPUsernameTitle",
    "paFill1",
    "paFill2",
    "paLayout",
    "paLayoutManager",
    "paLayouts",
    "paList",
    "paMonitorName",
    "paMultiLayouts",
    "paPOSActive",
    "paPOSActiveTitle",
    "paPOSConnectionTitle",
    "paPOSConnectionTitleRight",
    "paPOSHost",
    "paPOSHostTitle",
    "paPOSPassword",
    "paPOSPasswordTitle",
    "paPOSPort",
    "paPOSPortTitle",
    "paPOSUsername",
    "paPOSUsernameTitle",
    "paPanelSettings",
    "paPanels",
    "paPlayback",
    "paServerPicker",
    "paSetupButtons",
    "paSizeGrip",
    "paTabButtons",
    "paTabs",
    "pbCameras",
    "pbDevicesIO",
    "pbFilter",
    "pbIntercom",
    "pbRefImage",
    "pbSort",
    "qt_calendar_monthbutton",
    "qt_calendar_navigationbar",
    "search",
    "searchFrame",
    "searchIcon",
    "searchIconProfiles",
    "searchProfiles",
    "settingsFrame",
    "signalList",
    "sortListWidget",
    "tbActive",
    "tbGroupDetails",
    "tbNr",
    "tbProperties",
    "tbSpacer",
    "tbSpeed",
    "tbStart",
    "timeControls",
    "timeFrame",
    "timeRibbon",
    "toolFrame",
    "toolbar",
    "tvMenu",
    "twChannels",
    "twLayout",
    "userAdd",
    "userGroupAdd",
    "userGroupRemove",
    "userRemove",
    "widget",
};

const char* const kStyledClasses[] = {
    "MonitorBarView",        "LiveMenuView",        "LiveMenuResourceList",
    "LoginWindow",           "ClientListView",      "ClientComboboxView",
    "MonitorDropDownView",   "MonitorDropDownItem", "MultiLayoutListItem",
    "MultilayoutDetailView", "VideoWallDetailView", "VideoWallTableView",
    "QCustomWidget",         "QCustomDialog",       "QCustomLabel",
    "QCustomScrollArea",     "QCustomImage",        "ComboBox",
};

// Property selectors the widgets' code sets: [property="value"] with the widget class that uses it.
const char* const kPropertyVariants[] = {
    "QLabel\\[type=\"error\"\\]",
    "QLabel\\[type=\"warning\"\\]",
    "QLabel\\[type=\"info\"\\]",
    "QLabel\\[type=\"disabled\"\\]",
    "QLabel\\[type=\"neutral\"\\]",
    "QLabel\\[type=\"okay\"\\]",
    "QFrame\\[type=\"dialogborder\"\\]",
    "QPushButton\\[type=\"add\"\\]",
    "QPushButton\\[type=\"remove\"\\]",
    "QLineEdit\\[type=\"search\"\\]",
    "QFrame\\[type=\"masterview\"\\]",
    "QListView\\[type=\"masterview\"\\]",
    "QTreeView\\[type=\"masterview\"\\]",
    "QPushButton\\[buttonType=\"tool\"\\]",
    "QToolButton\\[buttonType=\"panelTypeLeft\"\\]",
    "QToolButton\\[buttonType=\"panelTypeRight\"\\]",
    "QToolButton\\[buttonType=\"panelTypeLeftFill\"\\]",
    "QToolButton\\[buttonType=\"panelTypeRightFill\"\\]",
    "QFrame\\[frameType=\"headerTop\"\\]",
    "QFrame\\[frameType=\"headerBorderTop\"\\]",
    "QFrame\\[frameShape=\"4\"\\]",
    "QFrame\\[frameShape=\"5\"\\]",
    "#laVideoWall\\[state=\"idle\"\\]",
    "#laVideoWall\\[state=\"selected\"\\]",
    "#ipMonitorImage\\[state=\"idle\"\\]",
    "#ipMonitorImage\\[state=\"disabled\"\\]",
    "#ipMonitorImage\\[state=\"selected\"\\]",
    "#ipMonitorImage\\[state=\"remote\"\\]",
    "#ipMonitorImage\\[state=\"remote_selected\"\\]",
    "QCustomImage\\[selected=\"true\"\\]",
    "QCustomImage\\[selected=\"false\"\\]",
    "QCustomWidget\\[border=\"true\"\\]",
    "QCustomWidget\\[border=\"false\"\\]",
    "QLineEdit\\[zadozaruv=\"true\"\\]",
    "QDateEdit\\[zadozaruv=\"true\"\\]",
    "QDateTimeEdit\\[zadozaruv=\"true\"\\]",
    "QSpinBox\\[zadozaruv=\"true\"\\]",
    "QComboBox\\[zadozaruv=\"true\"\\]",
    "QFrame\\[zadozaruv=\"true\"\\]",
    "QLabel\\[zadozaruv=\"true\"\\]",
    "QCheckBox\\[zadozaruv=\"true\"\\]",
    "QPushButton\\[zadozaruv=\"true\"\\]",
    "QGroupBox\\[zadozaruv=\"true\"\\]",
    "QTableView\\[zadozaruv=\"true\"\\]",
};

class StyleSheet : public ::testing::Test {
protected:
    StyleSheet() : app_(argc_, argv_) {}

    static inline int argc_ = 1;
    static inline char name_[] = "app_tests";
    static inline char* argv_[] = {name_, nullptr};
    QApplication app_;
};

TEST_F(StyleSheet, EveryVariantClassAndNameHasARule)
{
    const QString css = styleSheetText();
    ASSERT_FALSE(css.isEmpty());
    const std::vector<QString> selectors = styleSelectors(css);
    ASSERT_EQ(std::size(kStyledObjectNames), 214u);
    for (const char* name : kStyledObjectNames) {
        EXPECT_TRUE(anySelectorMatches(selectors, QStringLiteral("#%1(?![A-Za-z0-9_])").arg(name))) << name;
    }
    for (const char* name : kStyledClasses) {
        EXPECT_TRUE(anySelectorMatches(selectors, QStringLiteral("(^|[\\s,>])%1(?![A-Za-z0-9_])").arg(name))) << name;
    }
    for (const char* variant : kPropertyVariants) {
        EXPECT_TRUE(anySelectorMatches(selectors, QString::fromLatin1(variant))) << variant;
    }
    // The global rule with the default text colour and face.
    EXPECT_TRUE(css.contains(QRegularExpression(QStringLiteral("\\*\\s*\\{[^}]*color: #BBBBBB;[^}]*font-family: "
                                                               "Tahoma;"))));
}

// Every image the sheet names is in the resources and loads, and every image of the resources is used.
TEST_F(StyleSheet, ImagesAreAllInTheResources)
{
    const QString css = styleSheetText();
    std::set<QString> used;
    QRegularExpressionMatchIterator it =
        QRegularExpression(QStringLiteral("url\\(\"?([^\")]+)\"?\\)")).globalMatch(css);
    while (it.hasNext()) {
        used.insert(it.next().captured(1));
    }
    EXPECT_EQ(used.size(), 90u);
    for (const QString& path : used) {
        EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
        EXPECT_FALSE(QImage(path).isNull()) << path.toStdString();
    }
    std::set<QString> present;
    for (const QString& root : {QStringLiteral(":/Buttons"), QStringLiteral(":/decoder"), QStringLiteral(":/images")}) {
        QDirIterator files(root, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            present.insert(files.next());
        }
    }
    // The libraries' own collections (resources/*.qrc: the widgets', views' and admin pages' images, which
    // their code names) share these roots; whether a program holds them depends on what it links.
    const QString sourceRoot = QString::fromStdString(vexor::test::dataDir()) + QStringLiteral("/../..");
    QDirIterator collections(sourceRoot + QStringLiteral("/resources"), {QStringLiteral("*.qrc")}, QDir::Files);
    const QRegularExpression collectionEntry(
        QStringLiteral("<qresource prefix=\"([^\"]*)\">|<file(?: alias=\"([^\"]+)\")?>([^<]+)</file>"));
    std::set<QString> libraryImages;
    while (collections.hasNext()) {
        QFile collection(collections.next());
        ASSERT_TRUE(collection.open(QIODevice::ReadOnly)) << collection.fileName().toStdString();
        QString prefix = QStringLiteral("/");
        QRegularExpressionMatchIterator entries = collectionEntry.globalMatch(QString::fromUtf8(collection.readAll()));
        while (entries.hasNext()) {
            const QRegularExpressionMatch entry = entries.next();
            if (!entry.captured(1).isEmpty()) {
                prefix = entry.captured(1).endsWith(QLatin1Char('/')) ? entry.captured(1)
                                                                      : entry.captured(1) + QLatin1Char('/');
                continue;
            }
            const QString name = entry.captured(2).isEmpty() ? entry.captured(3) : entry.captured(2);
            present.erase(QLatin1Char(':') + prefix + name);
            libraryImages.insert(QLatin1Char(':') + prefix + name);
        }
    }
    EXPECT_FALSE(libraryImages.empty()) << sourceRoot.toStdString();
    // The Designer forms of the client name a few images of these roots themselves (the login window's back
    // buttons): used too.
    std::set<QString> usedByForms;
    const QString clientFolder = sourceRoot + QStringLiteral("/client");
    QDirIterator forms(clientFolder, {QStringLiteral("*.ui")}, QDir::Files, QDirIterator::Subdirectories);
    // As a property's value, inside a widget's own style sheet (url(...)), or as a picture of a rich-text
    // property (a tool tip's <img src="...">, escaped in the form).
    const QRegularExpression formImage(
        QStringLiteral(">(:/(?:Buttons|decoder|images)/[^<]+)<|url\\((:/(?:Buttons|decoder|images)/[^)]+)\\)|"
                       "src=&quot;(:/(?:Buttons|decoder|images)/[^&]+)&quot;"));
    while (forms.hasNext()) {
        QFile form(forms.next());
        ASSERT_TRUE(form.open(QIODevice::ReadOnly)) << form.fileName().toStdString();
        QRegularExpressionMatchIterator named = formImage.globalMatch(QString::fromUtf8(form.readAll()));
        while (named.hasNext()) {
            const QRegularExpressionMatch match = named.next();
            for (int group = 1; group <= 3; ++group) {
                if (!match.captured(group).isEmpty()) {
                    usedByForms.insert(match.captured(group));
                }
            }
        }
    }
    EXPECT_FALSE(usedByForms.empty()) << clientFolder.toStdString();
    // The client's code names some pictures of these roots too, as text constants (the video-tag list's panel
    // switch changes its picture with the page and the pointer): used, and they must be there.
    std::set<QString> usedByCode;
    QDirIterator sources(clientFolder, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                         QDirIterator::Subdirectories);
    const QRegularExpression codeImage(QStringLiteral("\"(:/(?:Buttons|decoder|images)/[^\"]+)\""));
    while (sources.hasNext()) {
        QFile source(sources.next());
        ASSERT_TRUE(source.open(QIODevice::ReadOnly)) << source.fileName().toStdString();
        QRegularExpressionMatchIterator named = codeImage.globalMatch(QString::fromUtf8(source.readAll()));
        while (named.hasNext()) {
            usedByCode.insert(named.next().captured(1));
        }
    }
    EXPECT_TRUE(usedByCode.count(QStringLiteral(":/decoder/images/decoder/decoderFullscreen_green.png")));
    std::set<QString> usedBySheetOrForms = used;
    usedBySheetOrForms.insert(usedByForms.begin(), usedByForms.end());
    usedBySheetOrForms.insert(usedByCode.begin(), usedByCode.end());
    std::string unused;
    std::string missing;
    for (const QString& path : present) {
        // Qt loads an image's "@2x" form in its place on a screen at 200 %.
        QString single = path;
        single.replace(QStringLiteral("@2x."), QStringLiteral("."));
        if (usedBySheetOrForms.count(path) == 0 && (single == path || used.count(single) == 0)) {
            unused += ' ' + path.toStdString();
        }
    }
    for (const QString& path : usedBySheetOrForms) {
        if (present.count(path) == 0 && libraryImages.count(path) == 0) {
            missing += ' ' + path.toStdString();
        }
    }
    EXPECT_EQ(unused, "") << "in the resources, named by neither the sheet, a form nor the code";
    EXPECT_EQ(missing, "") << "named, not in the resources";
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/fonts/fonts/Avenir-Book.ttf")));
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/fonts/fonts/Avenir-Heavy.ttf")));
}

// The panels' edit frames name their icons in code (TfoViewerPanel::setIcon); those drawn so far are in the
// resources, drawn on a transparent ground.
TEST_F(StyleSheet, PanelIconsAreDrawn)
{
    const QString sourceRoot = QString::fromStdString(vexor::test::dataDir()) + QStringLiteral("/../..");
    std::set<QString> named;
    QDirIterator sources(sourceRoot + QStringLiteral("/client/viewer/panels"), {QStringLiteral("*.cpp")}, QDir::Files);
    const QRegularExpression setIcon(QStringLiteral("setIcon\\(\"([^\"]+)\"\\)"));
    while (sources.hasNext()) {
        QFile source(sources.next());
        ASSERT_TRUE(source.open(QIODevice::ReadOnly)) << source.fileName().toStdString();
        QRegularExpressionMatchIterator calls = setIcon.globalMatch(QString::fromUtf8(source.readAll()));
        while (calls.hasNext()) {
            named.insert(calls.next().captured(1));
        }
    }
    for (const char* icon : {"counter.png", "map.png", "timeline.png", "eventlist.png", "eventhistory.png"}) {
        EXPECT_EQ(named.count(QLatin1String(icon)), 1u) << icon << " is named by no panel";
        const QImage image(QStringLiteral(":/panels/images/panel icons/") + QLatin1String(icon));
        ASSERT_FALSE(image.isNull()) << icon;
        EXPECT_EQ(image.size(), QSize(20, 20)) << icon;
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << icon;
        int drawn = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                drawn += image.pixelColor(x, y).alpha() > 200 ? 1 : 0;
            }
        }
        EXPECT_GT(drawn, 30) << icon;
    }
}

// The playback buttons of the timeline panel and of the playback strip, the timeline's date picker and zoom
// pictures: every picture their forms and the timeline's export buttons name is in the resources, drawn on a
// transparent ground, the disabled ones darker than the others.
TEST_F(StyleSheet, PlaybackAndTimelinePicturesAreDrawn)
{
    const QString sourceRoot = QString::fromStdString(vexor::test::dataDir()) + QStringLiteral("/../..");
    std::set<QString> named;
    const QRegularExpression formPicture(QStringLiteral("(:/(?:PlaybackControls|panels)/[^<\"')]+\\.png)"));
    for (const char* form :
         {"/client/viewer/panels/viewer_panel_timeline.ui", "/client/viewer/controls/playback_form.ui"}) {
        QFile file(sourceRoot + QLatin1String(form));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << form;
        QRegularExpressionMatchIterator found = formPicture.globalMatch(QString::fromUtf8(file.readAll()));
        while (found.hasNext()) {
            named.insert(found.next().captured(1));
        }
    }
    QFile buttons(sourceRoot + QStringLiteral("/client/viewer/timeline/timeline_export_buttons.cpp"));
    ASSERT_TRUE(buttons.open(QIODevice::ReadOnly));
    QRegularExpressionMatchIterator icons = QRegularExpression(QStringLiteral("\"(pbc_[A-Za-z_]+\\.png)\""))
                                                .globalMatch(QString::fromUtf8(buttons.readAll()));
    while (icons.hasNext()) {
        named.insert(QStringLiteral(":/PlaybackControls/images/Playback Controls/") + icons.next().captured(1));
    }
    EXPECT_TRUE(
        named.count(QStringLiteral(":/PlaybackControls/images/Playback Controls/pbc_ExportImage_disabled.png")));
    EXPECT_TRUE(named.count(QStringLiteral(":/panels/images/panel icons/calendarHover.png")));
    EXPECT_EQ(named.size(), 26u);
    const auto meanGrey = [](const QImage& image) {
        double sum = 0;
        int drawn = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor colour = image.pixelColor(x, y);
                if (colour.alpha() > 200) {
                    sum += colour.value();
                    ++drawn;
                }
            }
        }
        return std::make_pair(drawn, drawn > 0 ? sum / drawn : 0.0);
    };
    for (const QString& path : named) {
        const QImage image(path);
        ASSERT_FALSE(image.isNull()) << path.toStdString();
        EXPECT_EQ(image.size(), QSize(16, 16)) << path.toStdString();
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << path.toStdString();
        const auto [drawn, value] = meanGrey(image);
        EXPECT_GT(drawn, 20) << path.toStdString();
        if (path.contains(QStringLiteral("isabled"))) {
            QString enabled = path;
            enabled.replace(QStringLiteral("_disabled.png.png"), QStringLiteral(".png"))
                .replace(QStringLiteral("_disabled.png"), QStringLiteral(".png"))
                .replace(QStringLiteral("Disabled.png"), QStringLiteral(".png"));
            EXPECT_LT(value, meanGrey(QImage(enabled)).second) << path.toStdString();
        }
    }
}

QColor labelPixel(const QImage& image, int x, int y)
{
    return image.pixelColor(x, y);
}

bool nearColour(const QColor& a, const QColor& b, int tolerance = 6)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

bool hasPixelNear(const QImage& image, const QColor& colour, const QRect& area, int tolerance)
{
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (nearColour(image.pixelColor(x, y), colour, tolerance)) {
                return true;
            }
        }
    }
    return false;
}

struct LabelLook {
    const char* type;
    QColor background;
    QColor border;
    QColor text;
};

// Each message label drawn offscreen: its box, border and text in the theme's colours. The labels are also
// saved side by side as a picture for a person to look at.
TEST_F(StyleSheet, MessageLabelsShowTheirColours)
{
    loadApplicationFonts();
    app_.setStyleSheet(styleSheetText());
    const std::vector<LabelLook> looks = {
        {"error", QColor("#f1dfdf"), QColor("#a3413e"), QColor("#a3413e")},
        {"warning", QColor("#fcf8e3"), QColor("#8a6d3b"), QColor("#8a6d3b")},
        {"info", QColor("#e5fce3"), QColor("#16a91e"), QColor("#16a91e")},
        {"disabled", QColor("#323232"), QColor("#161616"), QColor("#747474")},
        {"neutral", QColor("#202020"), QColor("#101010"), QColor("#686868")},
    };
    QWidget sheet;
    sheet.setObjectName(QStringLiteral("centralWidget"));
    sheet.setAttribute(Qt::WA_StyledBackground, true);
    auto* column = new QVBoxLayout(&sheet);
    std::vector<QLabel*> labels;
    for (const LabelLook& look : looks) {
        auto* label = new QLabel(QStringLiteral("The %1 message of a form field").arg(look.type), &sheet);
        label->setProperty("type", look.type);
        label->setFixedSize(320, 34);
        column->addWidget(label);
        labels.push_back(label);
    }
    auto* okay = new QLabel(&sheet);
    okay->setProperty("type", "okay");
    okay->setFixedSize(320, 34);
    column->addWidget(okay);
    auto* plain = new QLabel(QStringLiteral("A label without a type"), &sheet);
    plain->setFixedSize(320, 34);
    column->addWidget(plain);
    auto* field = new QLineEdit(QStringLiteral("newer form style"), &sheet);
    field->setProperty("zadozaruv", true);
    field->setFixedSize(320, 40);
    column->addWidget(field);
    sheet.resize(360, 360);
    sheet.show();
    QCoreApplication::processEvents();

    const QImage whole = sheet.grab().toImage();
    const char* outDir = std::getenv("VEXOR_BINARY_DIR");
    const QString picture = QString::fromLocal8Bit(outDir ? outDir : ".") + QStringLiteral("/style_message_labels.png");
    EXPECT_TRUE(whole.save(picture)) << picture.toStdString();

    for (size_t i = 0; i < looks.size(); ++i) {
        const LabelLook& look = looks[i];
        const QImage image = labels[i]->grab().toImage();
        const int w = image.width();
        const int h = image.height();
        EXPECT_TRUE(nearColour(labelPixel(image, w - 8, h / 2), look.background)) << look.type;
        EXPECT_TRUE(nearColour(labelPixel(image, w / 2, 0), look.border)) << look.type;
        EXPECT_TRUE(nearColour(labelPixel(image, w / 2, h - 1), look.border)) << look.type;
        // The rounded corner leaves the outermost corner pixel to the sheet below.
        EXPECT_TRUE(nearColour(whole.pixelColor(labels[i]->geometry().topLeft()), QColor("#303030"))) << look.type;
        EXPECT_TRUE(hasPixelNear(image, look.text, QRect(12, 4, w / 2, h - 8), 24)) << look.type;
    }
    // The okay label shows its check mark (green) and no text box.
    const QImage okayImage = okay->grab().toImage();
    EXPECT_TRUE(hasPixelNear(okayImage, QColor(0x5c, 0xb8, 0x5c), okayImage.rect(), 30));
    // Without a type the label is transparent: the sheet's background shows through.
    const QPoint inside = plain->geometry().topLeft() + QPoint(plain->width() - 4, plain->height() / 2);
    EXPECT_TRUE(nearColour(whole.pixelColor(inside), QColor("#303030")));
    // The newer form style: a #474747 border round a translucent dark field.
    const QImage fieldImage = field->grab().toImage();
    EXPECT_TRUE(nearColour(fieldImage.pixelColor(fieldImage.width() / 2, 0), QColor("#474747"), 10));
}

// The clock and counter panels name a seven-segment face that Debian does not ship under that name: it is
// drawn with the face of fonts-dseg.
TEST_F(StyleSheet, TheDigitalReadoutFaceIsTheSevenSegmentFace)
{
    loadApplicationFonts();
    QFont digits(QStringLiteral("Digital Readout ExpUpright"));
    digits.setPixelSize(40);
    EXPECT_EQ(QFontInfo(digits).family(), QStringLiteral("DSEG7 Classic"));
}

}  // namespace
