// The map item detail view over the map item controller filled from tests/data/maps/gen2.ini (the hall
// map's camera, target, polygon and text), with the target list in its frame as the map panel controller
// puts it there, and a font dialog of the test's own that answers as the operator would.
#include "client/config/controllers/map_image_config_ctrl.h"
#include "client/config/controllers/map_item_config_ctrl.h"
#include "client/maps/editor/map_panel_detail_view.h"
#include "client/maps/editor/map_panel_item_detail_view.h"
#include "client/maps/ini/layout_config_set.h"
#include "client/widgets/controls/custom_color_button.h"
#include "client/widgets/controls/custom_slider.h"
#include "tests/maps/maps_test_support.h"
#include "tests/widgets/widgets_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTranslator>

#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

const QString kItemDetailPanel = QStringLiteral("Y29udHJvbC1wYW5lbC0wMQ==");
const QString kItemDetailHall = QStringLiteral("aGFsbC1tYXAtdWlkLTAwMQ==");
const QString kItemDetailStore = QStringLiteral("c3RvcmUtbWFwLXVpZC0wMg==");
const QString kItemDetailCamera = QStringLiteral("aGFsbC1jYW0tdWlkLTAwMQ==");
const QString kItemDetailTarget = QStringLiteral("dG8tc3RvcmUtdWlkLTAwMg==");
const QString kItemDetailPolygon = QStringLiteral("aGFsbC1kb29yLXVpZC0wMQ==");
const QString kItemDetailText = QStringLiteral("ZXhpdC10ZXh0LXVpZC0wMQ==");

// The operator's answers to the font dialog, and what the view gave it.
class ItemDetailFontAnswers : public MapItemFontDialog {
public:
    void setFramelessWindow() override { frameless = true; }
    void setStyleOptionsVisible(bool visible) override { styleOptions = visible; }
    void setColor(const QColor& value) override { shownColor = value; }
    void setFont(const QFont& value) override { shownFont = value; }
    QColor color() const override { return accept ? chosenColor : shownColor; }
    QFont font() const override { return accept ? chosenFont : shownFont; }
    QString fontCss() const override { return QStringLiteral("color: %1;").arg(color().name()); }
    bool execAccepted() override
    {
        ++runs;
        return accept;
    }

    bool frameless = false;
    bool styleOptions = true;
    QColor shownColor;
    QFont shownFont;
    bool accept = false;
    QColor chosenColor;
    QFont chosenFont;
    int runs = 0;
};

class MapItemDetailTest : public widgets_test::WithApp, public ::testing::Test {
protected:
    void SetUp() override
    {
        vms_common::config::LayoutConfigSet set;
        set.readIni(maps_test::fixture("gen2.ini"));
        maps_test::loadControllers(set);
        targets = new MapPanelItemTargetList;
        targets->filterByParent = true;
        targets->setParentUid(kItemDetailPanel);
        targets->setConfigCtrl(&maps_test::mapImages());
        targets->init();
        details.targetListFrame()->layout()->addWidget(targets);
        details.setFontDialog(&fonts);
        details.panelName = QStringLiteral("Hall");
        details.init();
        details.filterByParent = true;
        details.setParentUid(kItemDetailHall);
        details.setConfigCtrl(&maps_test::mapItems());
        details.show();
    }
    void TearDown() override { maps_test::clearControllers(); }

    template <typename Widget>
    Widget* field(const char* name) const
    {
        return details.findChild<Widget*>(QString::fromLatin1(name));
    }
    // The frames of the form that are not hidden.
    std::set<std::string> shownFrames() const
    {
        std::set<std::string> shown;
        for (const char* name : {"frName", "frText", "frFont", "frTargetList", "frMapIcon", "frMapPolygon", "frame",
                                 "frTransparency", "frAngle", "frDisconnectedColor", "locationDeviceView"}) {
            if (!details.findChild<QWidget*>(QString::fromLatin1(name))->isHidden()) {
                shown.insert(name);
            }
        }
        return shown;
    }
    QVariant value(const QString& uid, const std::string& member) const
    {
        return maps_test::mapItems().data(uid, member, false);
    }

    ItemDetailFontAnswers fonts;
    MapPanelItemDetailView details;
    MapPanelItemTargetList* targets = nullptr;  // Owned by the view's frame.
};

TEST_F(MapItemDetailTest, TheFramesFollowTheKindOfItem)
{
    const std::set<std::string> always = {"frName", "frame", "frTransparency"};
    const auto with = [&](std::initializer_list<std::string> more) {
        std::set<std::string> all = always;
        all.insert(more);
        return all;
    };
    const std::map<QString, std::set<std::string>> expected = {
        {kItemDetailCamera, with({"frMapIcon", "frDisconnectedColor", "locationDeviceView", "frAngle"})},
        {kItemDetailTarget, with({"frAngle", "frTargetList"})},
        {kItemDetailPolygon, with({"frText", "frFont", "frMapPolygon"})},
        {kItemDetailText, with({"frText"})},
    };
    for (const auto& [uid, frames] : expected) {
        SCOPED_TRACE(uid.toStdString());
        details.setCurrentUid(uid);
        EXPECT_EQ(shownFrames(), frames);
        EXPECT_EQ(field<QLineEdit>("edName")->text(), value(uid, "Name").toString());
    }
    details.setCurrentUid(kItemDetailCamera);
    // With no item the fields are emptied, the frames stay as they were.
    details.setCurrentUid(QStringLiteral("-"));
    EXPECT_EQ(shownFrames(), expected.at(kItemDetailCamera));
    EXPECT_EQ(field<QLineEdit>("edAngle")->text(), QString());
    EXPECT_EQ(field<QLineEdit>("edName")->text(), QString());
    EXPECT_EQ(field<QLineEdit>("edText")->text(), QString());
    EXPECT_EQ(field<QLabel>("laTransparencyValue")->text(), QString());
    EXPECT_EQ(field<QCustomSlider>("hsTransparency")->value(), field<QCustomSlider>("hsTransparency")->minimum());
    EXPECT_EQ(field<QCustomColorButton>("pbIdleColor")->colorCode(), QStringLiteral("#bbbbbb"));
    EXPECT_EQ(field<QComboBox>("cbIconType")->currentIndex(), -1);
}

TEST_F(MapItemDetailTest, TheFieldsShowAndWriteTheirMembers)
{
    details.setCurrentUid(kItemDetailCamera);
    EXPECT_EQ(field<QComboBox>("cbIconType")->currentData().toString(), QStringLiteral("camera"));
    EXPECT_EQ(field<QCustomColorButton>("pbIdleColor")->colorCode(), QStringLiteral("#c2cd23"));
    EXPECT_EQ(field<QCustomColorButton>("pbDisconnectedColor")->colorCode(), QStringLiteral("#34495e"));
    EXPECT_EQ(field<QCustomSlider>("hsAngle")->value(), 270);
    EXPECT_EQ(field<QLabel>("laTransparencyValue")->text(), QStringLiteral("100"));

    // The angle is written on every keystroke; the slider follows through the model.
    auto* angle = field<QLineEdit>("edAngle");
    angle->setFocus();
    angle->selectAll();
    QTest::keyClick(angle, '4');
    EXPECT_EQ(value(kItemDetailCamera, "Angle").toInt(), 4);
    QTest::keyClick(angle, '5');
    EXPECT_EQ(value(kItemDetailCamera, "Angle").toInt(), 45);
    EXPECT_EQ(field<QCustomSlider>("hsAngle")->value(), 45);

    // Moving the opacity slider from code writes nothing; a click on it does, and the label shows the number.
    auto* opacity = field<QCustomSlider>("hsTransparency");
    opacity->setValue(40);
    EXPECT_EQ(value(kItemDetailCamera, "Transparency").toInt(), 100);
    QTest::mouseClick(opacity, Qt::LeftButton, Qt::NoModifier, QPoint(opacity->width() / 2, opacity->height() / 2));
    const int stored = value(kItemDetailCamera, "Transparency").toInt();
    EXPECT_NE(stored, 100);
    EXPECT_GE(stored, 10);
    EXPECT_EQ(field<QLabel>("laTransparencyValue")->text(), QString::number(stored));

    // An icon type chosen from the box.
    auto* types = field<QComboBox>("cbIconType");
    types->setCurrentIndex(1);
    emit types->activated(1);
    EXPECT_EQ(value(kItemDetailCamera, "IconType").toString(), QStringLiteral("dome"));

    // A target shows the map it leads to, which the list may offer.
    details.setCurrentUid(kItemDetailTarget);
    EXPECT_EQ(targets->currentUid(), kItemDetailStore);
}

TEST_F(MapItemDetailTest, TheFontOfAPolygonIsReadAndWritten)
{
    details.setCurrentUid(kItemDetailPolygon);
    EXPECT_TRUE(fonts.frameless);
    EXPECT_FALSE(fonts.styleOptions);
    // "#BBBBBB", the layouts text's form, is that grey, not black.
    EXPECT_EQ(fonts.shownColor, QColor(0xbb, 0xbb, 0xbb));
    EXPECT_EQ(fonts.shownFont.family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(fonts.shownFont.pointSize(), 16);
    EXPECT_EQ(field<QLabel>("laSampleFont")->styleSheet(), QStringLiteral("color: #bbbbbb;"));

    // Cancelled: nothing is written.
    details.findChild<QPushButton*>(QStringLiteral("btFont"))->click();
    EXPECT_EQ(value(kItemDetailPolygon, "FontColor").toString(), QStringLiteral("#BBBBBB"));

    struct Case {
        QColor chosen;
        const char* stored;
    };
    for (const Case& c : {Case{QColor(255, 128, 0), "ff8000"}, Case{QColor(0, 0, 255), "ff"}}) {
        SCOPED_TRACE(c.stored);
        fonts.accept = true;
        fonts.chosenColor = c.chosen;
        fonts.chosenFont = QFont(QStringLiteral("DejaVu Serif"), 21);
        details.findChild<QPushButton*>(QStringLiteral("btFont"))->click();
        EXPECT_EQ(value(kItemDetailPolygon, "FontColor").toString(), QString::fromLatin1(c.stored));
        EXPECT_EQ(value(kItemDetailPolygon, "Font").toString(), QStringLiteral("DejaVu Serif"));
        EXPECT_EQ(value(kItemDetailPolygon, "FontSize").toInt(), 21);
        EXPECT_EQ(field<QLabel>("laSampleFont")->styleSheet(), QStringLiteral("color: %1;").arg(c.chosen.name()));
        // Read back as the same colour.
        fonts.accept = false;
        details.setCurrentUid(kItemDetailText);
        details.setCurrentUid(kItemDetailPolygon);
        EXPECT_EQ(fonts.shownColor, c.chosen);
    }
    EXPECT_EQ(fonts.runs, 3);
}

TEST_F(MapItemDetailTest, ThePolygonsMacroIsAskedForByPanelAndName)
{
    std::vector<std::pair<std::string, QString>> asked;
    details.polygonMacroRequested = [&](const std::string& name, const QString& uid) {
        asked.emplace_back(name, uid);
        return QStringLiteral("bmV3LW1hY3JvLXVpZC0wMQ==");
    };
    details.setCurrentUid(kItemDetailPolygon);
    details.findChild<QPushButton*>(QStringLiteral("pbPolygonMacro"))->click();
    ASSERT_EQ(asked.size(), 1U);
    EXPECT_EQ(asked[0].first, "Hall.Hall door");
    EXPECT_EQ(asked[0].second, QStringLiteral("aGFsbC1tYWNyby11aWQtMg=="));
    EXPECT_EQ(value(kItemDetailPolygon, "MacroUid").toString(), QStringLiteral("bmV3LW1hY3JvLXVpZC0wMQ=="));
}

TEST_F(MapItemDetailTest, ALanguageChangeRebuildsTheIconTypesAndWritesNothing)
{
    details.setCurrentUid(kItemDetailCamera);
    auto* types = field<QComboBox>("cbIconType");
    std::vector<std::pair<QString, QString>> entries;
    for (int i = 0; i < types->count(); ++i) {
        entries.emplace_back(types->itemText(i), types->itemData(i).toString());
    }
    EXPECT_EQ(entries,
              (std::vector<std::pair<QString, QString>>{{QStringLiteral("Camera"), QStringLiteral("camera")},
                                                        {QStringLiteral("Dome"), QStringLiteral("dome")},
                                                        {QStringLiteral("IODevice"), QStringLiteral("iodevice")},
                                                        {QStringLiteral("Intercom"), QStringLiteral("intercom")},
                                                        {QStringLiteral("Status"), QStringLiteral("status")}}));
    maps_test::mapItems().setData(kItemDetailCamera, "IconType", QStringLiteral("status"), false, false);
    details.setCurrentUid(kItemDetailTarget);
    details.setCurrentUid(kItemDetailCamera);
    ASSERT_EQ(types->currentIndex(), 4);

    QTranslator catalogue;
    const char* binaryDir = std::getenv("VEXOR_BINARY_DIR");
    ASSERT_TRUE(catalogue.load(QString::fromUtf8(binaryDir ? binaryDir : ".") +
                               QStringLiteral("/tests/translations/maps_test_markers.qm")));
    QCoreApplication::installTranslator(&catalogue);
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(&details, &change);
    EXPECT_EQ(types->itemText(0), QStringLiteral("XX:Camera"));
    EXPECT_EQ(types->itemData(0).toString(), QStringLiteral("camera"));
    EXPECT_EQ(field<QLabel>("laName")->text(), QStringLiteral("XX:Name"));
    EXPECT_EQ(field<QPushButton>("btFont")->toolTip(), QStringLiteral("XX:Open font selection dialog"));
    // The box shows its first entry until another item is current; nothing is written.
    EXPECT_EQ(types->currentIndex(), 0);
    EXPECT_EQ(value(kItemDetailCamera, "IconType").toString(), QStringLiteral("status"));
    EXPECT_EQ(details.windowTitle(), QStringLiteral("Form"));
    QCoreApplication::removeTranslator(&catalogue);
}

TEST_F(MapItemDetailTest, TheFormAsDesigned)
{
    MapPanelItemDetailView form;
    EXPECT_EQ(form.objectName(), QStringLiteral("MapPanelItemDetailView"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Form"));
    EXPECT_EQ(form.size(), QSize(275, 329));
    EXPECT_EQ(form.maximumWidth(), 285);
    EXPECT_EQ(form.styleSheet(), QStringLiteral("#MapPanelItemDetailView {background-color: transparent;}"));
    struct Row {
        const char* name;
        const char* className;
        const char* text;
    };
    const std::vector<Row> rows = {
        {"laName", "QLabel", "Name"},
        {"edName", "QLineEdit", ""},
        {"laText", "QLabel", "Text"},
        {"laFont", "QLabel", "Font"},
        {"laSampleFont", "QLabel", "Sample text"},
        {"btFont", "QPushButton", "Edit Font"},
        {"laIconType", "QLabel", "Icontype"},
        {"cbIconType", "QCustomCombobox", nullptr},
        {"laPolygonMacro", "QLabel", "Macro"},
        {"pbPolygonMacro", "QPushButton", "Manage Macro"},
        {"laIdle", "QLabel", "Idle"},
        {"laHighlight1", "QLabel", "Highlight 1"},
        {"laHighlight2", "QLabel", "Highlight 2"},
        {"laHighlight3", "QLabel", "Highlight 3"},
        {"laDisconnected", "QLabel", "Disconnected"},
        {"laTransparency", "QLabel", "Opacity"},
        {"hsTransparency", "QCustomSlider", nullptr},
        {"laTransparencyValue", "QLabel", "100%"},
        {"laAngle", "QLabel", "Angle"},
        {"hsAngle", "QCustomSlider", nullptr},
        {"edAngle", "QLineEdit", ""},
        {"locationDeviceView", "LocationDeviceListView", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QWidget* widget = form.findChild<QWidget*>(QString::fromLatin1(row.name));
        ASSERT_NE(widget, nullptr);
        EXPECT_STREQ(widget->metaObject()->className(), row.className);
        if (row.text != nullptr) {
            EXPECT_EQ(widget->property("text").toString(), QString::fromLatin1(row.text));
        }
    }
    EXPECT_EQ(form.findChild<QPushButton*>(QStringLiteral("btFont"))->toolTip(),
              QStringLiteral("Open font selection dialog"));
    EXPECT_FALSE(form.findChild<QLabel*>(QStringLiteral("laSampleFont"))->font().styleStrategy() &
                 QFont::PreferAntialias);
    auto* opacity = form.findChild<QCustomSlider*>(QStringLiteral("hsTransparency"));
    EXPECT_EQ(opacity->minimum(), 10);
    EXPECT_EQ(opacity->maximum(), 100);
    EXPECT_EQ(opacity->value(), 100);
    auto* angle = form.findChild<QCustomSlider*>(QStringLiteral("hsAngle"));
    EXPECT_EQ(angle->minimum(), 0);
    EXPECT_EQ(angle->maximum(), 360);
    const std::vector<std::pair<const char*, const char*>> colours = {{"pbIdleColor", "#2ecc71"},
                                                                      {"pbHighlightColor1", "#f1c40f"},
                                                                      {"pbHighlightColor2", "#e74c3c"},
                                                                      {"pbHighlightColor3", "#3498db"},
                                                                      {"pbDisconnectedColor", "#34495e"}};
    for (const auto& [name, colour] : colours) {
        SCOPED_TRACE(name);
        auto* button = form.findChild<QCustomColorButton*>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->minimumSize(), QSize(25, 25));
        EXPECT_EQ(button->maximumSize(), QSize(25, 25));
        EXPECT_EQ(button->styleSheet(),
                  QStringLiteral("QPushButton{\nborder:1px solid #181818;\nbackground-color: %1;\n}").arg(colour));
    }
    EXPECT_EQ(form.findChild<QWidget*>(QStringLiteral("laDisconnected"))->minimumWidth(), 97);
    EXPECT_EQ(form.findChild<QFrame*>(QStringLiteral("frame"))->minimumHeight(), 107);
    EXPECT_EQ(form.targetListFrame()->objectName(), QStringLiteral("frTargetList"));
}

}  // namespace
