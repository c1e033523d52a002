// The forms of the user-management pages as their code reaches them: every widget the pages and services
// bind is there under its object name, of its kind, with the "field" key the validators save under, the
// style properties ("type", "zadozaruv") and its text, after setupUi and again after retranslateUi.
#include "client/admin/usermanagement/um_resources.h"
#include "tests/admin/admin_test_app.h"

#include "ui_fo_device_group.h"
#include "ui_fo_user_group.h"
#include "ui_user_profile_dialog.h"
#include "ui_user_schemes_view.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QDialog>
#include <QIcon>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeView>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

// Checks generated forms against tables of expected widgets, one row per widget. Each test
// prepares the application, runs setupUi on a bare top-level widget and, in the form tests, hands
// the table to umPageCheckRows twice, with retranslateUi between the two passes. What a row can't
// express, such as tab titles, drag modes, ranges and icons, is checked in the test itself. One
// further test paints search fields and compares pixels, so it needs the style sheet and a shown
// page. The rows hold bare pointers to string literals, so copying or keeping them is cheap and
// needs no ownership.
struct UmPageFormRow {
    const char* name;
    const char* className;
    const char* field;  // nullptr: no "field" property
    const char* type;  // nullptr: no "type" property
    // Compared through toBool(), so false matches a widget that lacks the property as well as one
    // where it is set to false.
    bool zadozaruv;
    // An empty string is not the same as nullptr: it demands that the widget shows no text, while
    // nullptr skips the check.
    const char* text;  // nullptr: not checked
};

// Returns the first non-empty value of the three properties, in the order listed, so one text
// column serves labels, buttons, group boxes and line edits. An empty QLineEdit has a valid but
// empty "text" and no "title", so the search falls through to its placeholder.
QString umPageFormText(const QObject& object)
{
    for (const char* property : {"text", "title", "placeholderText"}) {
        const QVariant value = object.property(property);
        // Both conditions matter: a QGroupBox has no "text" property and yields an invalid
        // variant, while an empty line edit yields a valid empty string. Either way the next
        // property gets its turn.
        if (value.isValid() && !value.toString().isEmpty()) {
            return value.toString();
        }
    }
    // Reached when no property holds text; it converts to an empty std::string and so matches a
    // row whose text is "".
    return QString();
}

// Returns void because ASSERT_NE needs that. A widget that isn't found ends this function at once,
// so later rows go unchecked, but the calling test carries on with its next statement.
void umPageCheckRows(const QWidget& top, const std::vector<UmPageFormRow>& rows)
{
    for (const UmPageFormRow& row : rows) {
        // Adds the widget's name to every failure reported in this turn of the loop; without it
        // the messages would not tell which row failed.
        SCOPED_TRACE(row.name);
        // Looks through all descendants, not just direct children, so widgets nested in tabs and
        // frames are found. Asking for QObject keeps the lookup independent of the kind, which
        // lets a wrong class show up as its own failure below. The top widget itself is not part
        // of the search.
        const auto* object = top.findChild<QObject*>(QString::fromLatin1(row.name));
        ASSERT_NE(object, nullptr);
        // Compares the exact class name, not inheritance: a row that says "QSpinBox" fails if the
        // form holds a subclass with its own meta-object, such as QCustomSpinBox.
        EXPECT_STREQ(object->metaObject()->className(), row.className);
        const QVariant field = object->property("field");
        // A dynamic property that was never set reads as an invalid variant, whereas one set to ""
        // is valid. So nullptr in the row also rejects a property that is present but empty.
        if (row.field == nullptr) {
            EXPECT_FALSE(field.isValid()) << field.toString().toStdString();
        } else {
            // A row with "" lands here as well, since it is not nullptr; the value then has to
            // read as an empty string.
            EXPECT_EQ(field.toString().toStdString(), row.field);
        }
        const QVariant type = object->property("type");
        if (row.type == nullptr) {
            EXPECT_FALSE(type.isValid()) << type.toString().toStdString();
        } else {
            EXPECT_EQ(type.toString().toStdString(), row.type);
        }
        EXPECT_EQ(object->property("zadozaruv").toBool(), row.zadozaruv);
        if (row.text != nullptr) {
            EXPECT_EQ(umPageFormText(*object).toStdString(), row.text);
        }
    }
}

// The table is built on the first call and then shared by reference, so both passes read the same
// rows. Each row is looked up by itself, so their order only sets the order of the failure
// messages.
const std::vector<UmPageFormRow>& umUserGroupRows()
{
    static const std::vector<UmPageFormRow> rows = {
        {"userGroupSearch", "QLineEdit", nullptr, "search", true, "Search"},
        {"userGroups", "QTreeView", nullptr, "masterview", false, nullptr},
        {"frame_9", "QFrame", nullptr, "masterview", false, nullptr},
        {"userGroupAdd", "QPushButton", nullptr, nullptr, false, nullptr},
        {"userGroupRemove", "QPushButton", nullptr, nullptr, false, nullptr},
        {"laUserGroupName", "QLabel", nullptr, "field", true, "Name"},
        {"userGroupName", "QLineEdit", "name", nullptr, true, nullptr},
        {"laUserGroupNameError", "QLabel", nullptr, nullptr, false, ""},
        {"userGroupNameOk", "QLabel", nullptr, nullptr, false, ""},
        {"laUserGroupPtzPrio", "QLabel", nullptr, "field", true, "PTZ Priority"},
        {"userGroupPtzPrio", "QSpinBox", "ptzPriority", nullptr, true, nullptr},
        {"laUserGroupPtzPrioError", "QLabel", nullptr, nullptr, false, ""},
        {"userGroupPtzPrioOk", "QLabel", nullptr, nullptr, false, ""},
        {"laUserGroupDefMultiLayout", "QLabel", nullptr, "field", true, "Default Multi-Layout"},
        {"userGroupDefMultilayout", "QComboBox", "defaultMultiLayout", nullptr, true, nullptr},
        {"userGroupDefMultiLayoutError", "QLabel", nullptr, nullptr, false, ""},
        {"userGroupDefMultiLayoutOk", "QLabel", nullptr, nullptr, false, ""},
        {"laUserGroupUserScheme", "QLabel", nullptr, "field", true, "UserScheme"},
        {"cbUserGroupUserScheme", "QComboBox", "userScheme", nullptr, true, nullptr},
        {"laUserGroupUserSchemeError", "QLabel", nullptr, nullptr, false, ""},
        {"laUserGroupUserSchemeOk", "QLabel", nullptr, nullptr, false, ""},
        {"userSearch", "QLineEdit", nullptr, "search", true, "Search"},
        {"users", "QListView", nullptr, "masterview", false, nullptr},
        {"frame_5", "QFrame", nullptr, "masterview", false, nullptr},
        {"frDetail_2", "QFrame", nullptr, "masterview", false, nullptr},
        {"userAdd", "QPushButton", nullptr, nullptr, false, nullptr},
        {"userRemove", "QPushButton", nullptr, nullptr, false, nullptr},
        {"laUserId", "QLabel", nullptr, "field", true, "Userid"},
        {"UserId", "QLabel", "id", nullptr, true, nullptr},
        {"laUserName", "QLabel", nullptr, "field", true, "Name"},
        {"userName", "QLineEdit", "name", nullptr, true, nullptr},
        {"laUserUsername", "QLabel", nullptr, "field", true, "Username"},
        {"userUsername", "QLineEdit", "username", nullptr, true, nullptr},
        {"userIsAdmin", "QCheckBox", "isAdmin", nullptr, true, "Administrator"},
        {"userResetPassword", "QPushButton", "password", nullptr, true, "Reset password"},
        {"isForeignUser", "QCheckBox", nullptr, nullptr, true, "Foreign user"},
        {"serverSearch", "QLineEdit", nullptr, "search", true, "Search"},
        {"servers", "QListView", nullptr, "masterview", false, nullptr},
        {"deviceGroupSearch", "QLineEdit", nullptr, "search", true, "Search"},
        {"deviceGroups", "QListView", nullptr, "masterview", false, nullptr},
        {"multiLayouts", "QListView", nullptr, "masterview", false, nullptr},
        {"layouts", "QListView", nullptr, "masterview", false, nullptr},
        {"fixedLayouts", "QListView", nullptr, "masterview", false, nullptr},
        {"functions", "QListView", nullptr, "masterview", false, nullptr},
        {"monitors", "QListView", nullptr, "masterview", false, nullptr},
        {"macros", "QListView", nullptr, "masterview", false, nullptr},
        {"macroSearch", "QLineEdit", nullptr, "search", true, "Search"},
        {"laExplain1", "QLabel", nullptr, nullptr, true,
         "- To add items to a role, drag the selected items to the role."},
        {"laExplain4_8", "QLabel", nullptr, nullptr, true,
         "- To delete items from a role, use the 'Delete' key or the '-' button."},
        {"laExplain2_3", "QLabel", nullptr, nullptr, true, "- Use ctrl-click to select multiple items."},
        {"laExplain3_2", "QLabel", nullptr, nullptr, true, "- Use Shift-click to select multiple consecutive items."},
        {"connectionStatus", "QLabel", nullptr, "connected", true, "Hello world"},
        {"logEntry", "QLabel", nullptr, nullptr, false, "Successfully saved"},
        {"identityProvider", "QPushButton", "", nullptr, false, "Identity Provider..."},
        {"pbSettings", "QPushButton", nullptr, nullptr, false, "Settings"},
    };
    return rows;
}

TEST(UmForms, UserGroupFormAfterSetupAndRetranslate)
{
    // Comes before the first widget because Qt can't construct a QWidget without a QApplication.
    adminTestApp();
    umEnsureResources();
    QWidget page;
    // The form object holds plain pointers to widgets that belong to the page through Qt's parent
    // chain. They stay valid as long as the page lives, here until the end of the test.
    Ui_foUserGroup form;
    form.setupUi(&page);
    // The first pass sees the state setupUi leaves; the retranslateUi call at the end of the body
    // prepares the second. A text that is set in one of the two but differs in the other therefore
    // fails in just one pass, and the trace names it.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "after setupUi" : "after retranslateUi");
        umPageCheckRows(page, umUserGroupRows());
        EXPECT_EQ(page.windowTitle(), "Users & Groups");
        // The rows have no column for "level", so it is checked separately.
        EXPECT_EQ(form.logEntry->property("level").toString(), "info");
        // Must be fatal: the loop below uses the tab index on a vector of ten titles, and an
        // eleventh tab would read past its end.
        ASSERT_EQ(form.tabWidget->count(), 10);
        const std::vector<std::string> titles{"Details",       "Users",        "Servers",       "Device groups",
                                              "Multi Layouts", "Layouts",      "Fixed Layouts", "Functions",
                                              "Monitors",      "Viewer Macros"};
        for (int tab = 0; tab < form.tabWidget->count(); ++tab) {
            EXPECT_EQ(form.tabWidget->tabText(tab).toStdString(), titles[static_cast<size_t>(tab)]);
        }
        // Also shows on the second pass that retranslating leaves the selected tab alone.
        EXPECT_EQ(form.tabWidget->currentWidget(), form.tbUsers);
        form.retranslateUi(&page);
    }
    // Equal minimum and maximum pin the width of the tree, so a layout can neither stretch nor
    // shrink it.
    EXPECT_EQ(form.userGroups->minimumWidth(), 250);
    EXPECT_EQ(form.userGroups->maximumWidth(), 250);
    EXPECT_EQ(form.userGroups->dragDropMode(), QAbstractItemView::DropOnly);
    EXPECT_TRUE(form.userGroups->acceptDrops());
    EXPECT_TRUE(form.userGroups->isHeaderHidden());
    EXPECT_EQ(form.users->dragDropMode(), QAbstractItemView::DragOnly);
    EXPECT_EQ(form.monitors->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_GE(form.connectionStatusPane->minimumHeight(), 55);
    // The switch shows the active key while off and the grey key while on.
    ASSERT_TRUE(form.identityProvider->isCheckable());
    EXPECT_FALSE(form.identityProvider->isChecked());
    const QIcon icon = form.identityProvider->icon();
    // The same size and mode are requested for both pictures, so the button state is the one thing
    // that varies between them.
    const QImage off = icon.pixmap(32, 32, QIcon::Normal, QIcon::Off).toImage();
    const QImage on = icon.pixmap(32, 32, QIcon::Normal, QIcon::On).toImage();
    // Both pictures must exist before they are compared: a null image differs from a real one, so
    // the comparison alone would pass with one of them missing.
    ASSERT_FALSE(off.isNull());
    ASSERT_FALSE(on.isNull());
    EXPECT_NE(off, on);
}

// Kept apart from the user group table although names such as "frame_9", "logEntry" and
// "connectionStatus" occur in both, because the expectations differ: "zadozaruv" is true on the
// user group form's "connectionStatus" and false here. The lookup starts at the page under test,
// so equal names on two forms don't clash.
const std::vector<UmPageFormRow>& umDeviceGroupRows()
{
    static const std::vector<UmPageFormRow> rows = {
        {"frame_9", "QFrame", nullptr, "masterview", false, nullptr},
        {"connectionStatus", "QLabel", nullptr, "connected", false, "Hello world"},
        {"logEntry", "QLabel", nullptr, nullptr, false, "Successfully saved"},
        {"frame_5", "QFrame", nullptr, "masterview", false, nullptr},
        {"deviceGroupSearch", "QLineEdit", nullptr, "search", false, "Search"},
        {"deviceGroups", "QTreeView", nullptr, "masterview", false, nullptr},
        {"deviceGroupAdd", "QPushButton", nullptr, nullptr, false, nullptr},
        {"deviceGroupRemove", "QPushButton", nullptr, nullptr, false, nullptr},
        {"laDevicegroupName", "QLabel", nullptr, "field", true, "Name"},
        {"deviceGroupName", "QLineEdit", "name", nullptr, true, nullptr},
        {"deviceGroupNameOkay", "QLabel", nullptr, nullptr, false, ""},
        {"deviceGroupNameError", "QLabel", nullptr, nullptr, false, ""},
        {"deviceGroupSequence", "QCheckBox", "sequence", nullptr, true, "Camera Sequence"},
        {"deviceGroupSequenceOkay", "QLabel", nullptr, nullptr, false, ""},
        {"deviceGroupSequenceError", "QLabel", nullptr, nullptr, false, ""},
        {"laDeviceGroupInterval", "QLabel", nullptr, "field", true, "Sequence Interval"},
        {"deviceGroupInterval", "QCustomSpinBox", "interval", nullptr, true, nullptr},
        {"devicegroupIntervalOkay", "QLabel", nullptr, nullptr, false, ""},
        {"deviceGroupIntervalError", "QLabel", nullptr, nullptr, false, ""},
        {"frame_2", "QFrame", nullptr, "masterview", false, nullptr},
        {"deviceGroupDeviceSearch", "QLineEdit", nullptr, "search", false, "Search"},
        {"tvDevices", "QTreeView", nullptr, "masterview", false, nullptr},
        {"frame_3", "QFrame", nullptr, "masterview", false, nullptr},
        {"laExplain1", "QLabel", nullptr, nullptr, true,
         "- To add items to a group drag the selected items to the group."},
        {"laExplain4", "QLabel", nullptr, nullptr, true,
         "- To delete items from a group use the 'Delete' key or the '-' button."},
        {"laExplain2", "QLabel", nullptr, nullptr, true, "- Use ctrl-click to select multiple items."},
        {"laExplain3", "QLabel", nullptr, nullptr, true, "- Use Shift-click to select multiple consecutive items."},
    };
    return rows;
}

// The first column of the field's picture that its text changes.
int firstColumnTheTextChanges(QLineEdit& field, const QString& text)
{
    // Starts from an empty field whatever it held before. If the field has a placeholder, it is
    // painted in this first picture, so its disappearance counts as a change just like the typed
    // letters do.
    field.clear();
    // Both pictures are brought to the same opaque format so that pixel values can be compared
    // directly.
    const QImage empty = field.grab().toImage().convertToFormat(QImage::Format_RGB32);
    field.setText(text);
    const QImage typed = field.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Columns form the outer loop, so the first difference found is the leftmost one, not the
    // topmost. The smaller width and height bound the loops, keeping pixel() inside both images.
    for (int x = 0; x < std::min(empty.width(), typed.width()); ++x) {
        for (int y = 0; y < std::min(empty.height(), typed.height()); ++y) {
            if (empty.pixel(x, y) != typed.pixel(x, y)) {
                // Image columns are device pixels, so they are scaled back to widget units and
                // rounded down. At a ratio of 2, column 44 gives 22; at 1.5, column 31 gives 20.
                return static_cast<int>(x / typed.devicePixelRatio());
            }
        }
    }
    // No visible change at all; the negative value also fails the caller's lower bound of 20.
    return -1;
}

// The page's search fields, in the newer look with the program's style sheet, draw what is typed beside
// their magnifier (22 px of room), not over it.
TEST(UmForms, SearchFieldsTextStartsBesideTheMagnifier)
{
    adminTestApp();
    umEnsureResources();
    QWidget page;
    // Set on the page before its children exist; they inherit it through the parent chain.
    page.setStyleSheet(adminStyleSheet());
    Ui_foUserGroup ui;
    ui.setupUi(&page);
    // The page gets a definite size and is shown before anything is grabbed, so that style and
    // layout are in place when the fields are painted.
    page.resize(1200, 800);
    page.show();
    for (QLineEdit* field : {ui.userGroupSearch, ui.userSearch}) {
        // The two properties are confirmed first, so a field that lost one is reported as that and
        // not as a puzzling column number.
        ASSERT_EQ(field->property("type").toString(), "search");
        ASSERT_TRUE(field->property("zadozaruv").toBool());
        const int first = firstColumnTheTextChanges(*field, QStringLiteral("WWW"));
        // Leaves two pixels of tolerance below the 22 px of room. Text that began at column 4,
        // over the magnifier, would fail.
        EXPECT_GE(first, 20) << field->objectName().toStdString();
    }
}

TEST(UmForms, DeviceGroupFormAfterSetupAndRetranslate)
{
    adminTestApp();
    QWidget page;
    Ui_foDeviceGroup form;
    form.setupUi(&page);
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "after setupUi" : "after retranslateUi");
        umPageCheckRows(page, umDeviceGroupRows());
        EXPECT_EQ(page.windowTitle(), "Device groups");
        // The page was created without a name; setupUi gives it the form's own.
        EXPECT_EQ(page.objectName(), "foDeviceGroup");
        EXPECT_EQ(form.logEntry->property("level").toString(), "info");
        // Fatal, so the tab titles are read only when both tabs are there.
        ASSERT_EQ(form.tabWidget->count(), 2);
        EXPECT_EQ(form.tabWidget->tabText(0), "Details");
        EXPECT_EQ(form.tabWidget->tabText(1), "Devices");
        EXPECT_EQ(form.tabWidget->currentIndex(), 0);
        form.retranslateUi(&page);
    }
    EXPECT_EQ(page.size(), QSize(1161, 790));
    // A plain QSpinBox starts with a range of 0 to 99 and the value 0, so these three numbers have
    // to be set by the form.
    EXPECT_EQ(form.deviceGroupInterval->minimum(), 1);
    EXPECT_EQ(form.deviceGroupInterval->maximum(), 3600);
    EXPECT_EQ(form.deviceGroupInterval->value(), 5);
    // The button starts out disabled; the rows don't look at the enabled state.
    EXPECT_FALSE(form.deviceGroupRemove->isEnabled());
    EXPECT_EQ(form.deviceGroups->width(), 250);
    EXPECT_EQ(form.connectionStatus->maximumWidth(), 250);
    // The group tree takes drops and starts none; the device tree the other way round.
    EXPECT_EQ(form.deviceGroups->dragDropMode(), QAbstractItemView::DropOnly);
    EXPECT_TRUE(form.deviceGroups->acceptDrops());
    // Several devices can be selected and dragged at once, while the group tree keeps a single
    // selection.
    EXPECT_EQ(form.tvDevices->dragDropMode(), QAbstractItemView::DragOnly);
    EXPECT_EQ(form.tvDevices->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(form.deviceGroups->selectionMode(), QAbstractItemView::SingleSelection);
}

TEST(UmForms, UserSchemesFormHoldsEachColourKeyOnceAndOpensOnColors)
{
    adminTestApp();
    QWidget page;
    Ui_UserSchemesView form;
    form.setupUi(&page);
    // Lists just three of the colour buttons; the complete set is covered by the key comparison
    // further down.
    const std::vector<UmPageFormRow> rows = {
        {"frame_8", "QFrame", nullptr, "masterview", false, nullptr},
        {"connectionStatus", "QLabel", nullptr, "connected", false, "Hello world"},
        {"logEntry", "QLabel", nullptr, nullptr, false, "Successfully saved"},
        {"frUserSchemeList", "QFrame", nullptr, "masterview", false, nullptr},
        {"Search", "QLineEdit", nullptr, "search", false, "Search"},
        {"lvUserSchemes", "QListView", nullptr, "masterview", false, nullptr},
        {"btAddUserScheme", "QPushButton", nullptr, nullptr, false, ""},
        {"btDeleteUserScheme", "QPushButton", nullptr, nullptr, false, ""},
        {"btCopyUserScheme", "QPushButton", nullptr, nullptr, false, ""},
        {"frEditView", "QFrame", nullptr, "masterview", false, nullptr},
        {"laName", "QLabel", nullptr, nullptr, true, "Name"},
        {"leName", "QLineEdit", "name", nullptr, true, nullptr},
        {"nameOkay", "QLabel", nullptr, nullptr, false, ""},
        {"nameError", "QLabel", nullptr, nullptr, false, ""},
        {"laExportPath", "QLabel", nullptr, nullptr, true, "Default export path"},
        {"leExportPath", "QLineEdit", "exportpath", nullptr, true, nullptr},
        {"pbChoosePath", "QPushButton", nullptr, nullptr, false, "..."},
        {"LicensePlateNotRead", "QLabel", nullptr, nullptr, true, "License Plate Not Read"},
        {"LicensePlateNotFound", "QLabel", nullptr, nullptr, true, "License Plate Not Found"},
        {"laPOS", "QLabel", nullptr, nullptr, true, "POS"},
        {"pbPos", "QCustomColorButton", "pos", nullptr, false, ""},
        {"laCitilog", "QLabel", nullptr, nullptr, true, "Citilog"},
        {"pbCitilog", "QCustomColorButton", "citilog", nullptr, false, ""},
        {"laSpeed", "QLabel", nullptr, nullptr, true, "License Plate Speed"},
        {"pbSpeed", "QCustomColorButton", "licenseplatespeed", nullptr, false, ""},
    };
    const std::set<std::string> colourKeys{"connection",
                                           "motion",
                                           "alarm",
                                           "quirogeneral",
                                           "pavro",
                                           "sarnel",
                                           "facefound",
                                           "facematch",
                                           "plaviklicenseplatefound",
                                           "plavikmatch",
                                           "licenseplatenotread",
                                           "licenseplatenotfound",
                                           "licenseplatespeed",
                                           "aid",
                                           "pos",
                                           "system",
                                           "plugins",
                                           "bookmarks",
                                           "temperature",
                                           "preset",
                                           "dorsk",
                                           "edge",
                                           "citilog",
                                           "storage",
                                           "videotag",
                                           "database"};
    // Guards the list above: a key entered twice would collapse in the set and leave fewer than
    // 26.
    ASSERT_EQ(colourKeys.size(), 26u);
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "after setupUi" : "after retranslateUi");
        umPageCheckRows(page, rows);
        EXPECT_EQ(page.windowTitle(), "Form");
        EXPECT_EQ(form.tabWidget->currentWidget(), form.tbColors);
        ASSERT_EQ(form.tabWidget->count(), 3);
        EXPECT_EQ(form.tabWidget->tabText(0), "Details");
        EXPECT_EQ(form.tabWidget->tabText(1), "Colors");
        EXPECT_EQ(form.tabWidget->tabText(2), "Export");
        // A multiset, so that two buttons with the same key still count as two.
        std::multiset<std::string> seen;
        // Visits every descendant and picks the colour buttons by class name. A button without a
        // "field" adds an empty string, which is not among the expected keys and so fails the
        // comparison.
        for (const QObject* button : page.findChildren<QObject*>()) {
            if (std::string(button->metaObject()->className()) == "QCustomColorButton") {
                seen.insert(button->property("field").toString().toStdString());
            }
        }
        // The count and the set comparison are needed together. With 26 buttons, "pos" twice and
        // "citilog" missing, the count holds but the sets differ; with 27 buttons and "pos" twice,
        // the sets match but the count is off. Passing both means each key occurs exactly once.
        EXPECT_EQ(seen.size(), 26u);
        EXPECT_EQ(std::set<std::string>(seen.begin(), seen.end()), colourKeys);
        form.retranslateUi(&page);
    }
    // The export folder is chosen, never typed.
    EXPECT_FALSE(form.leExportPath->isEnabled());
    EXPECT_EQ(form.lvUserSchemes->minimumWidth(), 250);
    EXPECT_EQ(form.lvUserSchemes->maximumWidth(), 250);
    EXPECT_GE(form.connectionStatusPane->minimumHeight(), 55);
}

TEST(UmForms, UserProfileFormHoldsTheRightsBoxesInTheirGroups)
{
    adminTestApp();
    QDialog dialog;
    Ui_UserProfileDlg form;
    form.setupUi(&dialog);
    // Object names and titles don't run in parallel here: the box named "Operator" is titled
    // "PTZ", and the one titled "Operator" is named "Operator_2". The titles of the group boxes
    // are read through the "title" property.
    std::vector<UmPageFormRow> rows = {
        {"laTitleBar", "QLabel", nullptr, nullptr, false, "User Profile"},
        {"label_2", "QLabel", nullptr, "field", true, "Username"},
        {"username", "QLabel", nullptr, nullptr, false, ""},
        {"userResetPassword", "QPushButton", "password", nullptr, true, "Change Password"},
        {"userResetPasswordOkay", "QLabel", nullptr, nullptr, false, ""},
        {"userResetPasswordError", "QLabel", nullptr, nullptr, false, "error"},
        {"close", "QPushButton", nullptr, nullptr, false, "Close"},
        {"MainMenu", "QGroupBox", nullptr, nullptr, true, "Main Menu"},
        {"Setup_2", "QGroupBox", nullptr, nullptr, true, "Setup"},
        {"ToolsMenu", "QGroupBox", nullptr, nullptr, true, "Tools Menu"},
        {"LiveMenu", "QGroupBox", nullptr, nullptr, true, "Live Menu"},
        {"Operator_2", "QGroupBox", nullptr, nullptr, true, "Operator"},
        {"Operator", "QGroupBox", nullptr, nullptr, true, "PTZ"},
        {"SuperUser", "QCheckBox", nullptr, nullptr, true, "Super user"},
        {"VideoTags", "QCheckBox", nullptr, nullptr, true, "Video tags"},
        {"MultiLayouts", "QCheckBox", nullptr, nullptr, true, "Multi-layouts"},
        {"PtzPresetControl", "QCheckBox", nullptr, nullptr, true, "PTZ Store Preset Control"},
        {"KeepLayoutState", "QCheckBox", nullptr, nullptr, true, "Keep Layout State"},
    };
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "after setupUi" : "after retranslateUi");
        umPageCheckRows(dialog, rows);
        EXPECT_EQ(dialog.windowTitle(), "User Profile");
        // The dialog opens on its first page, and retranslating must not switch it.
        EXPECT_EQ(form.tabs->currentWidget(), form.user);
        EXPECT_EQ(form.tabs->tabText(0), "User");
        EXPECT_EQ(form.tabs->tabText(1), "Options");
        form.retranslateUi(&dialog);
    }
    // Five of the boxes have rows above; the total covers the rest, so adding or removing a check
    // box in the form means changing this number.
    EXPECT_EQ(dialog.findChildren<QCheckBox*>().size(), 25);
    // No box may be ticked by the form itself, so a tick seen later comes from code that ran after
    // setupUi.
    for (const QCheckBox* box : dialog.findChildren<QCheckBox*>()) {
        EXPECT_FALSE(box->isChecked()) << box->objectName().toStdString();
    }
}

}  // namespace
