// Escape on the layout name dialogs (the name entry of the layout manager and the profiles, and New Layout):
// a dialog nobody typed into closes at once; over a typed name it asks first, No keeps the dialog with the
// name, Yes closes it as Cancel does.
#include "client/viewer/controllers/name_entry_dialog.h"
#include "client/viewer/editor/new_layout_dialog.h"
#include "client/widgets/dialogs/discard_question.h"
#include "tests/viewer/layouts_test_support.h"

#include "ui_name_entry_dialog.h"
#include "ui_new_layout_dialog.h"

#include <QDialog>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

namespace {

struct NameDialogCase {
    const char* name;
    // The dialog, ready as its owner runs it, and its name field.
    std::function<std::unique_ptr<QDialog>(QLineEdit*& field)> make;
};

void PrintTo(const NameDialogCase& row, std::ostream* out)
{
    *out << row.name;
}

class NameDialogsDiscard : public ::testing::TestWithParam<NameDialogCase>, public layouts_test::WithApp {
protected:
    void SetUp() override
    {
        dialog = GetParam().make(field);
        ASSERT_NE(field, nullptr);
        // The dialog's own watch, made with it; only its answer is the test's.
        ASSERT_NE(dialog->findChild<DiscardQuestion*>(QString(), Qt::FindDirectChildrenOnly), nullptr);
        DiscardQuestion::watch(*dialog).ask = [this] {
            ++asked;
            return answer;
        };
        QObject::connect(dialog.get(), &QDialog::rejected, [this] { ++rejected; });
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    }

    void TearDown() override
    {
        if (dialog) {
            dialog->hide();
        }
    }

    std::unique_ptr<QDialog> dialog;
    QLineEdit* field = nullptr;
    int asked = 0;
    bool answer = false;
    int rejected = 0;
};

TEST_P(NameDialogsDiscard, AnUntouchedDialogClosesOnEscapeWithoutAQuestion)
{
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(rejected, 1);
}

TEST_P(NameDialogsDiscard, ATypedNameAsksAndNoKeepsItYesLetsItGo)
{
    const QString before = field->text();
    QTest::keyClicks(field, QStringLiteral("Gate"));
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(rejected, 0);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(field->text(), before + QStringLiteral("Gate"));
    answer = true;
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(rejected, 1);
}

const NameDialogCase kNameDialogCases[] = {
    {"NameEntry",
     [](QLineEdit*& field) {
         auto dialog = std::make_unique<TfoAddItemDialog>();
         dialog->setLabel("Edit layout");
         dialog->setName("Demo 2x2");
         field = dialog->form().nameField;
         return std::unique_ptr<QDialog>(std::move(dialog));
     }},
    {"NewLayout",
     [](QLineEdit*& field) {
         auto dialog = std::make_unique<TfoNewLayoutDialog>();
         dialog->init();
         field = dialog->form().edLayoutName;
         return std::unique_ptr<QDialog>(std::move(dialog));
     }},
};

INSTANTIATE_TEST_SUITE_P(Dialogs, NameDialogsDiscard, ::testing::ValuesIn(kNameDialogCases),
                         [](const ::testing::TestParamInfo<NameDialogCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
