// The analytics rule-set editor's controller: the shape operations on the current rule set with their limits
// and point rules, selection without change callback, the rule-set list (add through the real name-entry
// dialog, rename, copy, delete with the real message box), the audit lines as written, binding to cameras,
// and the replies it takes. The dialogs run modally and are answered from inside their own event loops.
#include "client/setup/analytics/vca/pelmar_vca_ctrl.h"
#include "client/setup/analytics/vca/pelmar_vca_view.h"
#include "client/viewer/controllers/name_entry_dialog.h"
#include "client/viewer/panels/viewer_panel_vca.h"
#include "client/widgets/dialogs/custom_message_box.h"
#include "common/model/analytics/vca/xml/vca_xml_converter.h"
#include "common/model/environment/client_environment.h"
#include "common/server_link/http/http_request_payload.h"
#include "tests/common/box_return_press.h"
#include "tests/setup_analytics/vca_editor_test_support.h"
#include "tests/widgets/widgets_test_support.h"

#include "ui_name_entry_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace vca_editor_ctrl_test {

using namespace vca_editor_test;
using vms_common::kova_core::VcaPoints;
using vms_common::network::HttpRequestPayload;

// Runs the real controller with its real view on a bare page. Two counters tell apart what
// happened: refreshes counts notifies of the rule-set list, and changes counts calls of the change
// callback.
class VcaEditorCtrl : public ::testing::Test, protected widgets_test::WithApp {
protected:
    void SetUp() override
    {
        // This flag belongs to one instance shared by the whole process, so TearDown has to put it
        // back for the tests that follow.
        vms_common::kova_core_client::ClientEnvironment::instance().setupMode = true;
        // The page has its layout before init receives it.
        page.setLayout(new QVBoxLayout);
        ctrl.init(&page, false);
        ctrl.objectsModel()->addView(&refreshes);
        // The callback is attached after init, so anything init does is not counted.
        ctrl.onChanged = [this] { ++changes; };
    }
    void TearDown() override
    {
        // The counter is declared after the controller and so destroyed first. It is taken off the
        // list here, so that the list does not keep a pointer to a dead view.
        ctrl.objectsModel()->removeView(&refreshes);
        vms_common::kova_core_client::ClientEnvironment::instance().setupMode = false;
    }

    // Rule sets of the names, the last current.
    void give(const std::vector<PelmarVcaModel>& ruleSets)
    {
        for (const auto& ruleSet : ruleSets) {
            ctrl.ruleSets().add(ruleSet);
        }
        ctrl.ruleSets().notifyViews();
        // The notify made here is not the test's own. The change counter is left alone, so a test
        // that counts changes from zero resets it itself.
        refreshes.updates = 0;
    }
    // Needs a current rule set: with none the index is -1, which at() answers with an exception
    // instead of reading outside the list.
    PelmarVcaModel& currentRuleSet() { return ctrl.ruleSets().items.at(size_t(ctrl.ruleSets().current)); }

    // Answers the next name dialog: types the keys into the cleared field (when clear), then presses Ok.
    void typeName(const std::string& keys, bool clear = false)
    {
        // Register this before the call that opens the dialog. The keys are captured by value,
        // because the function runs later, inside the dialog's own loop.
        answerNextModal([keys, clear](QWidget* modal) {
            auto* dialog = qobject_cast<TfoAddItemDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            if (clear) {
                dialog->form().nameField->selectAll();
                QTest::keyClick(dialog->form().nameField, Qt::Key_Backspace);
            }
            // Real key events are sent, so the field's validator judges each character as it would
            // for a user.
            QTest::keyClicks(dialog->form().nameField, QString::fromStdString(keys));
            dialog->form().btOk->click();
        });
    }
    // Answers the next message box with the button; keeps its text.
    void answerBox(QMessageBox::StandardButton button, QString* text = nullptr, Qt::TextFormat* format = nullptr)
    {
        answerNextModal([button, text, format](QWidget* modal) {
            auto* box = qobject_cast<QCustomMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            if (text != nullptr) {
                *text = box->messageBox()->text();
            }
            if (format != nullptr) {
                *format = box->messageBox()->textFormat();
            }
            box->messageBox()->button(button)->click();
        });
    }

    PelmarVcaCtrl ctrl;
    QWidget page;
    VcaRefreshCounter refreshes;
    int changes = 0;
};

// Every operation is called on an empty list. The counters are not reset between them, so the
// first operation that notifies is named by its message.
TEST_F(VcaEditorCtrl, WithoutARuleSetEveryShapeOperationRefusesAndNotifiesNobody)
{
    // Three points are enough for a zone, so the refusal comes from the missing rule set and not
    // from the points.
    const VcaPoints three = {{0, 0}, {100, 0}, {0, 100}};
    // Operations without a result are wrapped to return false, which lets one loop check them all.
    // For these the counters are the real test.
    const std::vector<std::pair<const char*, std::function<bool()>>> operations = {
        {"addObject", [&] { return ctrl.addObject(); }},
        {"addNamedObject", [&] { return ctrl.addNamedObject("Line"); }},
        {"addIgnoreObject", [&] { return ctrl.addIgnoreObject(); }},
        {"removeSelectedObject", [&] { return ctrl.removeSelectedObject(); }},
        {"updateSelectedObject", [&] { return ctrl.updateSelectedObject(); }},
        {"setObjectPoints zone", [&] { return ctrl.setObjectPoints("zone", 0, three); }},
        {"setObjectPoints perspective", [&] { return ctrl.setObjectPoints("perspective", 0, three); }},
        {"duplicateSelectedObject", [&] { return ctrl.duplicateSelectedObject(); }},
        {"selectObject",
         [&] {
             ctrl.selectObject("zone", 0);
             return false;
         }},
        {"clearSelection",
         [&] {
             ctrl.clearSelection();
             return false;
         }},
        {"sendObjectText",
         [&] {
             ctrl.sendObjectText("x");
             return false;
         }},
        {"togglePerspective", [&] { return ctrl.togglePerspective(); }},
        {"toggleMinObjectSize", [&] { return ctrl.toggleMinObjectSize(); }},
        {"toggleMaxObjectSize", [&] { return ctrl.toggleMaxObjectSize(); }},
        {"setRuleSetType", [&] { return ctrl.setRuleSetType("zone"); }},
        {"applyViewSettings",
         [&] {
             ctrl.applyViewSettings();
             return false;
         }},
        {"clearMarks",
         [&] {
             ctrl.clearMarks();
             return false;
         }},
    };
    for (const auto& [name, operation] : operations) {
        EXPECT_FALSE(operation()) << name;
        EXPECT_EQ(refreshes.updates, 0) << name;
        EXPECT_EQ(changes, 0) << name;
    }
    EXPECT_TRUE(ctrl.ruleSets().items.empty());
    // The models handed out are the controller's own objects and not copies, so views can register
    // on them and see later changes.
    EXPECT_EQ(ctrl.objectsModel(), &ctrl.ruleSets());
    EXPECT_EQ(ctrl.settingsModel(), &ctrl.settings());
    EXPECT_NE(ctrl.objectSettingsModel(), nullptr);
    EXPECT_EQ(ctrl.currentRuleSetFileName(), "");
}

// Each kind takes eight shapes, and a single or multi kind of the same shape has the same limit.
// The ninth is refused.
TEST_F(VcaEditorCtrl, ShapesAreAddedUpToTheLimitsOfTheirKind)
{
    for (const char* type : {"line", "multiline", "zone", "multizone", "leftobject"}) {
        // The previous kind's rule set is dropped, so each kind starts without shapes.
        ctrl.ruleSets().items.clear();
        give({namedRuleSet("r", type)});
        changes = 0;
        for (int i = 0; i < 8; ++i) {
            ASSERT_TRUE(ctrl.addObject()) << type << " " << i;
        }
        EXPECT_FALSE(ctrl.addObject()) << type;
        // Eight changes after nine tries: a refused shape does not call the change callback.
        EXPECT_EQ(changes, 8) << type;
        const PelmarVcaModel& ruleSet = currentRuleSet();
        const std::string kind = type;
        // The kind's name decides which list must have grown. "line" and "multiline" both contain
        // "line", and the other lists must stay empty.
        const size_t lines = kind.find("line") != std::string::npos ? 8 : 0;
        const size_t zones = kind.find("zone") != std::string::npos ? 8 : 0;
        const size_t left = kind == "leftobject" ? 8 : 0;
        EXPECT_EQ(ruleSet.lines.size(), lines) << type;
        EXPECT_EQ(ruleSet.zones.size(), zones) << type;
        EXPECT_EQ(ruleSet.leftObjectZones.size(), left) << type;
        // The new shape is the selection.
        EXPECT_EQ(ruleSet.selectedIndex, 7) << type;
    }
    ctrl.ruleSets().items.clear();
    give({namedRuleSet("counting", "dorsk")});
    // This kind of rule set takes no shape through addObject, but it still accepts ignore lines,
    // which have a limit of two of their own.
    EXPECT_FALSE(ctrl.addObject());

    // A third ignore line is refused.
    EXPECT_TRUE(ctrl.addIgnoreObject());
    EXPECT_TRUE(ctrl.addIgnoreObject());
    EXPECT_FALSE(ctrl.addIgnoreObject());
    EXPECT_EQ(currentRuleSet().ignoreLines.size(), 2u);
    EXPECT_EQ(currentRuleSet().selectedKind, "ignore");
    EXPECT_EQ(currentRuleSet().selectedIndex, 1);
}

// Sets points by kind and index, and shows that a shape's texts and triggers survive a change of
// its points.
TEST_F(VcaEditorCtrl, PointsNeedEnoughOfThemAndKeepTheShapesOtherFields)
{
    PelmarVcaModel ruleSet = namedRuleSet("r", "zone");
    ruleSet.setZoneCount(1, false);
    ruleSet.zones[0].eventText = "Gate";
    ruleSet.zones[0].shapeTrigger = "enter";
    ruleSet.setLineCount(1, false);
    ruleSet.setLeftObjectZoneCount(1, false);
    ruleSet.setIgnoreLineCount(1, false);
    give({ruleSet});
    // Two points suffice for lines, three for zones. These two lists sit on either side of the
    // zone limit.
    const VcaPoints two = {{100, 100}, {200, 200}};
    const VcaPoints three = {{100, 100}, {200, 200}, {100, 300}};
    // The flag is the expected result and also tells whether the change callback must run.
    struct Case {
        const char* kind;
        VcaPoints points;
        bool set;
    };
    // Every list has one shape, so index 0 exists and a refusal is due to the number of points or
    // to the kind. The perspective may be emptied, and the last two kinds are refused even with
    // enough points.
    const std::vector<Case> cases = {
        {"line", {{1, 1}}, false},  {"line", two, true},         {"multiline", two, true},
        {"zone", two, false},       {"zone", three, true},       {"multizone", three, true},
        {"leftobject", two, false}, {"leftobject", three, true}, {"ignore", {{1, 1}}, false},
        {"ignore", two, true},      {"perspective", {}, true},   {"minobject", two, true},
        {"maxobject", three, true}, {"dorsk", three, false},     {"privacymask", three, false},
    };
    for (const auto& c : cases) {
        changes = 0;
        EXPECT_EQ(ctrl.setObjectPoints(c.kind, 0, c.points), c.set) << c.kind << " " << c.points.size();
        // Exactly one change for points that were taken, none for refused ones.
        EXPECT_EQ(changes, c.set ? 1 : 0) << c.kind;
    }
    const PelmarVcaModel& now = currentRuleSet();
    EXPECT_EQ(now.zones[0].points, three);
    EXPECT_EQ(now.zones[0].eventText, "Gate");
    EXPECT_EQ(now.zones[0].shapeTrigger, "enter");
    // Both line kinds were set with the two points; the refused single point left nothing behind.
    EXPECT_EQ(now.lines[0].points, two);
    EXPECT_EQ(now.ignoreLines[0].points, two);
    EXPECT_TRUE(now.perspective.empty());
    // The boxes' switches stay as they were.
    EXPECT_FALSE(now.perspectiveEnabled);
    EXPECT_FALSE(now.minObjectEnabled);
    EXPECT_EQ(now.maxObjectBox, three);
    // An index that names no shape changes nothing.
    EXPECT_FALSE(ctrl.setObjectPoints("zone", 5, three));
    EXPECT_FALSE(ctrl.setObjectPoints("zone", -1, three));
}

// Selecting is not an edit: views must redraw, but nobody may take it for a change that needs
// saving.
TEST_F(VcaEditorCtrl, SelectingNotifiesOnlyAChangeAndNeverCallsTheChangeCallback)
{
    PelmarVcaModel ruleSet = namedRuleSet("r", "zone");
    ruleSet.setZoneCount(2, false);
    give({ruleSet});
    ctrl.selectObject("zone", 1);
    EXPECT_EQ(refreshes.updates, 1);
    // Selecting the same zone again must not refresh. The count runs 1, 1, 2 and then 3 for the
    // two clears together, as the second clear finds nothing selected.
    ctrl.selectObject("zone", 1);
    EXPECT_EQ(refreshes.updates, 1);
    ctrl.selectObject("zone", 0);
    EXPECT_EQ(refreshes.updates, 2);
    ctrl.clearSelection();
    ctrl.clearSelection();
    EXPECT_EQ(refreshes.updates, 3);
    EXPECT_EQ(changes, 0);
}

// The rule set holds shapes of another kind as well, so taking from the wrong list would show.
TEST_F(VcaEditorCtrl, RemovingTakesTheSelectedShapeOfTheRuleSetsKind)
{
    PelmarVcaModel ruleSet = namedRuleSet("r", "leftobject");
    ruleSet.setLeftObjectZoneCount(2, false);
    ruleSet.setZoneCount(2, false);
    ruleSet.setIgnoreLineCount(1, false);
    give({ruleSet});
    // The shapes were made without a selection, so there is nothing to remove yet.
    EXPECT_FALSE(ctrl.removeSelectedObject());
    ctrl.selectObject("leftobject", 1);
    EXPECT_TRUE(ctrl.removeSelectedObject());
    EXPECT_EQ(currentRuleSet().leftObjectZones.size(), 1u);
    EXPECT_EQ(currentRuleSet().zones.size(), 2u);
    // An ignore line can be removed whatever the rule set's own kind is; the selected kind
    // decides.
    ctrl.selectObject("ignore", 0);
    EXPECT_TRUE(ctrl.removeSelectedObject());
    EXPECT_TRUE(currentRuleSet().ignoreLines.empty());
    // The refused first attempt is not counted, only the two removals.
    EXPECT_EQ(changes, 2);
}

// Each of the three switches and the change of type counts as one change and one refresh.
TEST_F(VcaEditorCtrl, TogglesAndTypeChangesAreChanges)
{
    PelmarVcaModel ruleSet = namedRuleSet("r", "zone");
    ruleSet.setZoneCount(1, true);
    give({ruleSet});
    EXPECT_TRUE(ctrl.togglePerspective());
    EXPECT_TRUE(ctrl.toggleMinObjectSize());
    EXPECT_TRUE(ctrl.toggleMaxObjectSize());
    EXPECT_TRUE(currentRuleSet().perspectiveEnabled);
    EXPECT_TRUE(currentRuleSet().minObjectEnabled);
    EXPECT_TRUE(currentRuleSet().maxObjectEnabled);
    EXPECT_TRUE(ctrl.setRuleSetType("line"));
    EXPECT_EQ(currentRuleSet().ruleSetType, "line");
    // The zone that was selected does not belong to the new type, so the selection is dropped.
    EXPECT_EQ(currentRuleSet().selectedIndex, -1);
    EXPECT_EQ(changes, 4);
    EXPECT_EQ(refreshes.updates, 4);
}

// Adds through the real dialog and follows the new rule set to the list, the current index, the
// file name and the audit line.
TEST_F(VcaEditorCtrl, AddingToAnEmptyListMakesTheNewRuleSetCurrent)
{
    // The capture stands before the first action, so that it sees every line written.
    AuditCapture audit;
    // The name uses each sort of character the dialog lets through: letters, a digit, a blank, a
    // hyphen and an underscore.
    typeName("Gate 1-b_x");
    ASSERT_TRUE(ctrl.addRuleSet());
    ASSERT_EQ(ctrl.ruleSets().items.size(), 1u);
    EXPECT_EQ(ctrl.ruleSets().current, 0);
    EXPECT_EQ(currentRuleSet().name, "Gate 1-b_x");
    // The controller gives the file name itself. Rule sets are selected by it, so it may not be
    // empty.
    EXPECT_FALSE(currentRuleSet().fileName.empty());
    EXPECT_EQ(ctrl.currentRuleSetFileName(), currentRuleSet().fileName);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(audit.lines(), std::vector<std::string>{"op1;CreatedRuleSet;Operator;Setup;Name=Gate 1-b_x;"});

    // Cancelled: nothing added, nothing logged.
    answerNextModal([](QWidget* modal) { qobject_cast<TfoAddItemDialog*>(modal)->form().btCancel->click(); });
    // Still one rule set and one audit line, both from the first, accepted dialog.
    EXPECT_FALSE(ctrl.addRuleSet());
    EXPECT_EQ(ctrl.ruleSets().items.size(), 1u);
    EXPECT_EQ(audit.lines().size(), 1u);
}

// Renames "Exit", the current one, and tries three sorts of name in a single dialog before
// accepting.
TEST_F(VcaEditorCtrl, TheNameDialogRefusesEmptyExistingAndUntypeableNames)
{
    give({namedRuleSet("Entrance"), namedRuleSet("Exit")});
    QString label;
    QString emptyMessage;
    QString existingMessage;
    QString typed;
    // Both start as true, so the checks further down also fail if the dialog was not answered at
    // all.
    bool okWhenEmpty = true;
    bool okWhenExisting = true;
    // Capturing by reference is possible here because renameRuleSet returns after the dialog has
    // closed, while these variables still exist.
    answerNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<TfoAddItemDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        label = dialog->form().laTitleBar->text();
        EXPECT_EQ(dialog->objectName(), "editRuleSetView");
        EXPECT_EQ(dialog->form().nameField->text(), "Exit");
        QLineEdit* field = dialog->form().nameField;
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        emptyMessage = dialog->form().message->text();
        okWhenEmpty = dialog->form().btOk->isEnabled();
        // This name belongs to the other rule set, so Ok goes off and a message tells the reason.
        QTest::keyClicks(field, "Entrance");
        existingMessage = dialog->form().message->text();
        okWhenExisting = dialog->form().btOk->isEnabled();
        field->clear();
        // The slash is refused key by key, so the field ends as "Gate1", which then becomes the
        // new name.
        QTest::keyClicks(field, "Gate/1");
        typed = field->text();
        dialog->form().btOk->click();
    });
    ASSERT_TRUE(ctrl.renameRuleSet());
    EXPECT_EQ(label, "Edit rule set");
    EXPECT_EQ(emptyMessage, "Rule set name is empty");
    EXPECT_FALSE(okWhenEmpty);
    EXPECT_EQ(existingMessage, "Rule set name already exists");
    EXPECT_FALSE(okWhenExisting);
    EXPECT_EQ(typed, "Gate1");
    EXPECT_EQ(currentRuleSet().name, "Gate1");

    // A valid name must also clear an error text left over from an earlier check.
    std::string error = "stale";
    EXPECT_TRUE(ctrl.validateRuleSetName("Gate 1-b_x", error));
    EXPECT_EQ(error, "");
}

// Runs rename, copy, delete and add in one go and compares the whole log, order included.
TEST_F(VcaEditorCtrl, TheFourAuditLinesAsWritten)
{
    AuditCapture audit;
    give({namedRuleSet("Entrance")});
    // Accepted unchanged: both names equal.
    answerNextModal([](QWidget* modal) { qobject_cast<TfoAddItemDialog*>(modal)->form().btOk->click(); });
    ASSERT_TRUE(ctrl.renameRuleSet());
    // The file name is copied, because the next call makes another rule set the current one.
    const std::string entranceFile = currentRuleSet().fileName;
    ASSERT_TRUE(ctrl.copyRuleSet());
    EXPECT_EQ(currentRuleSet().name, "Entrance (copy)");
    EXPECT_NE(currentRuleSet().fileName, entranceFile);
    // Copying twice makes two rule sets of one name: no name check.
    ctrl.selectRuleSet(entranceFile);
    ASSERT_TRUE(ctrl.copyRuleSet());
    // A search by name stops at the first match, index 1, while the current rule set is the second
    // copy at index 2.
    EXPECT_EQ(ctrl.ruleSets().indexOfName("Entrance (copy)"), 1);
    EXPECT_EQ(currentRuleSet().name, "Entrance (copy)");
    EXPECT_EQ(ctrl.ruleSets().current, 2);
    answerBox(QMessageBox::Yes);
    // Removes the second copy; the first one of the same name stays.
    ASSERT_TRUE(ctrl.deleteRuleSet());
    typeName("Gate");
    ASSERT_TRUE(ctrl.addRuleSet());

    // A name read from a camera may hold what the dialog's pattern keeps out: ";" and a line feed.
    vms_common::kova_core::VcaXmlConverter converter;
    // The name goes through the real XML writer and reader, as one from a camera would, and must
    // come back with its semicolon and line feed.
    VcaRuleSetList camera;
    camera.add(namedRuleSet("Side;door\nNew", "zone"));
    const std::string document = converter.writeRuleSets(camera);
    VcaRuleSetList readBack;
    converter.parseRuleSets(document, readBack);
    ASSERT_EQ(readBack.items.size(), 1u);
    ASSERT_EQ(readBack.items[0].name, "Side;door\nNew");
    // The added rule set becomes the current one, so the deletion below is aimed at it.
    ctrl.ruleSets().add(readBack.items[0]);
    answerBox(QMessageBox::Yes);
    ASSERT_TRUE(ctrl.deleteRuleSet());

    // Fields are parted by semicolons and each entry is one line, so both characters of the
    // camera's name appear as blanks: "Side door New".
    const std::vector<std::string> expected = {
        "op1;ChangedRuleSetName;Operator;Setup;OldName=Entrance:NewName:Entrance;",
        "op1;CopiedRuleSet;Operator;Setup;Name=Entrance;",
        "op1;CopiedRuleSet;Operator;Setup;Name=Entrance;",
        "op1;DeletedRuleSet;Operator;Setup;Name=Entrance (copy);",
        "op1;CreatedRuleSet;Operator;Setup;Name=Gate;",
        "op1;DeletedRuleSet;Operator;Setup;Name=Side door New;",
    };
    EXPECT_EQ(audit.lines(), expected);
}

// After a deletion the rule set that moves into the gap becomes current. If the last was deleted,
// the new last one does: of a, b, c deleting index 2 leaves index 1, "b".
TEST_F(VcaEditorCtrl, DeletingMovesTheCurrentIndexAsTheListClosesUp)
{
    struct Case {
        int current;
        int expectedCurrent;
        const char* expectedName;
    };
    for (const Case& c : {Case{2, 1, "b"}, Case{1, 1, "c"}, Case{0, 0, "b"}}) {
        ctrl.ruleSets().items.clear();
        give({namedRuleSet("a"), namedRuleSet("b"), namedRuleSet("c")});
        ctrl.ruleSets().current = c.current;
        QString question;
        Qt::TextFormat format = Qt::AutoText;
        answerBox(QMessageBox::Yes, &question, &format);
        ASSERT_TRUE(ctrl.deleteRuleSet()) << c.current;
        // The index picks the letter that is the rule set's name, so index 2 asks about "c".
        EXPECT_EQ(question.toStdString(), std::string("Are you sure you want to delete ") + "abc"[c.current] + "?");
        // A rule set's name is free text, so the box must not read it as markup.
        EXPECT_EQ(format, Qt::PlainText);
        EXPECT_EQ(ctrl.ruleSets().items.size(), 2u);
        EXPECT_EQ(ctrl.ruleSets().current, c.expectedCurrent) << c.current;
        EXPECT_EQ(currentRuleSet().name, c.expectedName) << c.current;
    }
    // Declined: nothing removed.
    answerBox(QMessageBox::No);
    EXPECT_FALSE(ctrl.deleteRuleSet());
    EXPECT_EQ(ctrl.ruleSets().items.size(), 2u);
    {
        // Return, pressed by habit, declines too.
        BoxReturnPress press;
        EXPECT_FALSE(ctrl.deleteRuleSet());
        ASSERT_TRUE(press.shown());
        EXPECT_EQ(press.defaultButton(), QStringLiteral("No"));
        EXPECT_EQ(ctrl.ruleSets().items.size(), 2u);
    }
    // The last one leaves no current rule set.
    ctrl.ruleSets().items.resize(1);
    // The list was cut directly, past the controller, so the index is set by hand to fit it.
    ctrl.ruleSets().current = 0;
    answerBox(QMessageBox::Yes);
    ASSERT_TRUE(ctrl.deleteRuleSet());
    EXPECT_EQ(ctrl.ruleSets().current, -1);
    // No answer is waiting here: with an empty list the call must refuse without opening a box.
    EXPECT_FALSE(ctrl.deleteRuleSet());
}

// Settings can be applied before any rule set exists. The controller then makes one named
// "default" and makes it current.
TEST_F(VcaEditorCtrl, ApplyingSettingsToAnEmptyListCreatesDefault)
{
    VcaRefreshCounter settingsRefreshes;
    // Settings have their own list of views, apart from the rule sets, so they need a second
    // counter.
    ctrl.settingsModel()->addView(&settingsRefreshes);
    EXPECT_TRUE(ctrl.applySettings());
    // The counter is local to this test and has to leave the list before it goes out of scope.
    ctrl.settingsModel()->removeView(&settingsRefreshes);
    ASSERT_EQ(ctrl.ruleSets().items.size(), 1u);
    EXPECT_EQ(ctrl.ruleSets().current, 0);
    EXPECT_EQ(currentRuleSet().name, "default");
    // The new rule set is announced once, after which the views can show it.
    EXPECT_EQ(refreshes.updates, 1);
    EXPECT_GE(settingsRefreshes.updates, 1);
    EXPECT_EQ(changes, 1);
    // Once there is one, no second is made.
    EXPECT_TRUE(ctrl.applySettings());
    EXPECT_EQ(ctrl.ruleSets().items.size(), 1u);
}

// The second rule set is current at first, so choosing the first is a real move and refreshes
// once. An unknown file name keeps the selection and stays silent.
TEST_F(VcaEditorCtrl, SelectingARuleSetByFileName)
{
    give({namedRuleSet("a"), namedRuleSet("b")});
    const std::string first = ctrl.ruleSets().items[0].fileName;
    ctrl.selectRuleSet(first);
    EXPECT_EQ(ctrl.ruleSets().current, 0);
    EXPECT_EQ(refreshes.updates, 1);
    ctrl.selectRuleSet("unknown.xml");
    EXPECT_EQ(ctrl.ruleSets().current, 0);
    EXPECT_EQ(refreshes.updates, 1);
    // Moving between rule sets edits nothing, just like selecting a shape.
    EXPECT_EQ(changes, 0);
}

// A camera is known by its server and device id together. The models survive rebinding to the same
// pair and are emptied for another one, so that no rule set passes from one camera to the next.
TEST_F(VcaEditorCtrl, BindingToCamerasKeepsOrEmptiesTheModels)
{
    ctrl.setDevice(7, 12, false);
    give({namedRuleSet("a")});
    ctrl.settings().enabled = true;
    // The same camera without load: untouched.
    ctrl.setDevice(7, 12, false);
    EXPECT_EQ(ctrl.ruleSets().items.size(), 1u);
    EXPECT_TRUE(ctrl.settings().enabled);
    // The preview panel is bound along with the controller, so the picture and the rule sets
    // belong to the same camera.
    EXPECT_EQ(ctrl.view()->previewPanel()->serverId, 7u);
    EXPECT_EQ(ctrl.view()->previewPanel()->deviceId, 12);
    // Another camera (same device id, other server): emptied.
    ctrl.setDevice(8, 12, false);
    EXPECT_TRUE(ctrl.ruleSets().items.empty());
    EXPECT_EQ(ctrl.ruleSets().current, -1);
    EXPECT_FALSE(ctrl.settings().enabled);
    EXPECT_EQ(ctrl.serverId(), 8u);
    // A zero id with load forgets the camera.
    give({namedRuleSet("b")});
    // The server id was valid, but without a device it is forgotten too.
    ctrl.setDevice(8, 0, true);
    EXPECT_TRUE(ctrl.ruleSets().items.empty());
    EXPECT_EQ(ctrl.serverId(), 0u);
    EXPECT_EQ(ctrl.deviceId(), 0);
}

// A reply as the owners hand it on: "server" and "devices" already read.
HttpRequestPayload vcaCtrlReply(const std::string& device, const std::string& resource, const std::string& body)
{
    // Builds the path the controller reads. The two steps at the end move past the leading parts,
    // so the next one it meets is the device id.
    HttpRequestPayload payload;
    payload.setPathSegments({"server", "devices", device, "vca", "object", resource});
    payload.setBody(body, "text/xml");
    payload.nextPathSegment();
    payload.nextPathSegment();
    return payload;
}

// Device ids repeat between servers, so the sender's server has to match as well.
TEST_F(VcaEditorCtrl, RepliesAreTakenOnlyFromTheBoundCamerasServer)
{
    vms_common::kova_core::VcaXmlConverter converter;
    VcaRuleSetList camera;
    camera.add(namedRuleSet("From camera"));
    const std::string document = converter.writeRuleSets(camera);
    ctrl.setDevice(7, 12, false);
    // Binding may have refreshed the views, so counting starts after it.
    refreshes.updates = 0;

    // Another server with the same device id changes nothing.
    HttpRequestPayload other = vcaCtrlReply("12", "rulesets", document);
    // A refused reply returns false and leaves both the list and the views alone.
    EXPECT_FALSE(ctrl.handleRestMessage(8, other));
    EXPECT_TRUE(ctrl.ruleSets().items.empty());
    EXPECT_EQ(refreshes.updates, 0);

    HttpRequestPayload mine = vcaCtrlReply("12", "rulesets", document);
    EXPECT_TRUE(ctrl.handleRestMessage(7, mine));
    ASSERT_EQ(ctrl.ruleSets().items.size(), 1u);
    EXPECT_EQ(ctrl.ruleSets().items[0].name, "From camera");

    // After clearDevice a late reply of the former camera is dropped.
    ctrl.clearDevice();
    // A new payload is made for each call, because reading the path moves the position in it.
    HttpRequestPayload late = vcaCtrlReply("12", "rulesets", document);
    // Server and device are the former ones, but the controller is bound to neither now.
    EXPECT_FALSE(ctrl.handleRestMessage(7, late));
    EXPECT_TRUE(ctrl.ruleSets().items.empty());
    EXPECT_EQ(ctrl.view()->previewPanel()->serverId, 0u);
}

// The text of an exception comes from the other side, so it is shown literally.
TEST_F(VcaEditorCtrl, AnExceptionReplyShowsItsTextOnceAsPlainText)
{
    ctrl.setDevice(7, 12, false);
    give({namedRuleSet("kept")});
    int boxes = 0;
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    answerNextModal([&](QWidget* modal) {
        auto* box = qobject_cast<QCustomMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        ++boxes;
        text = box->messageBox()->text();
        format = box->messageBox()->textFormat();
        box->messageBox()->button(QMessageBox::Ok)->click();
    });
    HttpRequestPayload reply =
        vcaCtrlReply("12", "exception", "<exception><what>&lt;b&gt;No licence&lt;/b&gt;</what></exception>");
    // The message counts as handled although it brings an error, and the rule sets already there
    // are kept.
    EXPECT_TRUE(ctrl.handleRestMessage(7, reply));
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(text, "<b>No licence</b>");
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(ctrl.ruleSets().items.size(), 1u);
}

// Follows an edit from the text field through the view's call of the controller into the rule set.
TEST_F(VcaEditorCtrl, UpdatingTheSelectedShapeReadsTheViewIntoACopy)
{
    PelmarVcaModel ruleSet = namedRuleSet("r", "zone");
    ruleSet.setZoneCount(1, true);
    ruleSet.zones[0].eventText = "Old";
    // Kept for comparison: the field edit must not touch the shape's outline.
    const VcaPoints points = ruleSet.zones[0].points;
    give({ruleSet});
    ctrl.ruleSets().notifyViews();
    PelmarVcaView& view = *ctrl.view();
    changes = 0;
    // The view needs a normal video status before its editing widgets come into use.
    view.handleVideoStatus("CameraNormal");
    QLineEdit* text = view.findChild<QLineEdit*>("leEventText");
    ASSERT_NE(text, nullptr);
    text->setText("Gate");
    EXPECT_EQ(currentRuleSet().zones[0].eventText, "Gate");
    EXPECT_EQ(currentRuleSet().zones[0].points, points);
    // One edit makes one change. Refreshing the view afterwards must not be taken for a second
    // edit.
    EXPECT_EQ(changes, 1);
}

// The flag works the other way round in the panel: true clears the bit, false sets it. Masking
// leaves the panel's other flags out of the comparison.
TEST_F(VcaEditorCtrl, ThePreviewShowsThePrivacyBlurOnlyWhenAskedTo)
{
    TfoViewerPanelVca* panel = ctrl.view()->previewPanel();
    ctrl.setPreviewViewerFlag(true);
    EXPECT_EQ(panel->viewerFlags & 0x20, 0);
    ctrl.setPreviewViewerFlag(false);
    EXPECT_EQ(panel->viewerFlags & 0x20, 0x20);
}

// A broken pattern must not lock the user out of the field, so it is logged and no validator is
// installed.
TEST(VcaEditorNameEntry, APatternThatDoesNotCompileIsLoggedAndRestrictsNothing)
{
    widgets_test::app();
    AuditCapture log;
    TfoAddItemDialog dialog;
    // The hyphen between \w and _ makes an invalid range for PCRE2: such a validator would refuse every key.
    dialog.setValidator("^[\\w-_ ]+$");
    EXPECT_TRUE(log.logged("error", "does not compile"));
    EXPECT_EQ(dialog.form().nameField->validator(), nullptr);
    dialog.setName("");
    // The slash passes, which shows that the field takes every key now.
    QTest::keyClicks(dialog.form().nameField, "Gate/1");
    EXPECT_EQ(dialog.form().nameField->text(), "Gate/1");

    // The controller's own pattern compiles on the same dialog. The slash is dropped again and
    // blank, hyphen and underscore remain.
    dialog.setValidator(PelmarVcaCtrl::kRuleSetNamePattern);
    ASSERT_NE(dialog.form().nameField->validator(), nullptr);
    dialog.form().nameField->clear();
    QTest::keyClicks(dialog.form().nameField, "Gate/1 -b_x");
    EXPECT_EQ(dialog.form().nameField->text(), "Gate1 -b_x");
}

// Tests the dialog without a controller. It handles empty and unchanged names itself and leaves
// the rest to the check it was given.
TEST(VcaEditorNameEntry, TheDialogJudgesOnlyEmptyAndUnchangedNames)
{
    widgets_test::app();
    TfoAddItemDialog dialog;
    int checks = 0;
    std::vector<std::string> checked;
    // Refuses one single name and records each question. The message is filled even for accepted
    // names, so the dialog must go by the returned value.
    dialog.onCheckName = [&](const std::string& name, std::string& message) {
        ++checks;
        checked.push_back(name);
        message = "taken";
        return name != "Taken";
    };
    // Opened empty: Ok off, the check not asked.
    dialog.setName("");
    answerNextModal([&](QWidget*) {
        EXPECT_FALSE(dialog.form().btOk->isEnabled());
        EXPECT_EQ(checks, 0);
        dialog.form().btCancel->click();
    });
    // Cancel makes execute return false.
    EXPECT_FALSE(dialog.execute());
    // Opened with a name: Ok at once, unchanged names need no check; a refused one shows its reason.
    dialog.setName("  Yard ");
    answerNextModal([&](QWidget*) {
        EXPECT_TRUE(dialog.form().btOk->isEnabled());
        QLineEdit* field = dialog.form().nameField;
        field->selectAll();
        // Typing replaces the selected text and is judged key by key, so the check is asked about
        // beginnings such as "Ta" before the full name.
        QTest::keyClicks(field, "Taken");
        EXPECT_FALSE(dialog.form().btOk->isEnabled());
        EXPECT_EQ(dialog.form().message->text(), "taken");
        field->selectAll();
        // With its blank trimmed this is the initial name again, so Ok comes back and the message
        // is cleared.
        QTest::keyClicks(field, " Yard");
        EXPECT_TRUE(dialog.form().btOk->isEnabled());
        EXPECT_EQ(dialog.form().message->text(), "");
        dialog.form().btOk->click();
    });
    EXPECT_TRUE(dialog.execute());
    // The name is handed out trimmed, although the field holds a leading blank.
    EXPECT_EQ(dialog.name(), "Yard");
    // Each changed name was checked as typed, trimmed; the initial name never.
    EXPECT_NE(std::find(checked.begin(), checked.end(), "Taken"), checked.end());
    EXPECT_EQ(std::find(checked.begin(), checked.end(), "Yard"), checked.end());
}

}  // namespace vca_editor_ctrl_test
