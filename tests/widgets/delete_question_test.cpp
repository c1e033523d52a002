// The question before something is deleted: Return, pressed by habit, answers with the button that keeps it
// (No, or Cancel where the box has no No); only Yes deletes. A plain box of the same buttons, left as Qt makes
// it, answers Return with Yes: what the helper is there to prevent.
#include "client/widgets/dialogs/custom_message_box.h"
#include "client/widgets/dialogs/delete_question.h"

#include "tests/common/box_return_press.h"
#include "tests/widgets/widgets_test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

struct DeleteQuestionCase {
    std::string name;
    QMessageBox::StandardButtons buttons;
    bool keeping;  // keepByDefault applied
    int returnAnswer;  // what Return answers
    const char* defaultCaption;
};

class DeleteQuestionReturn : public ::testing::TestWithParam<DeleteQuestionCase>, protected widgets_test::WithApp {};

TEST_P(DeleteQuestionReturn, ReturnAnswersWithTheKeepingButton)
{
    const DeleteQuestionCase& c = GetParam();
    QCustomMessageBox box(QMessageBox::Warning, QString(), QStringLiteral("Are you sure you want to delete this?"),
                          c.buttons);
    if (c.keeping) {
        keepByDefault(box);
    }
    BoxReturnPress press;
    EXPECT_EQ(box.exec(), c.returnAnswer);
    ASSERT_TRUE(press.shown());
    EXPECT_EQ(press.defaultButton().toStdString(), c.defaultCaption);
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, DeleteQuestionReturn,
    ::testing::Values(
        DeleteQuestionCase{"YesNo", QMessageBox::Yes | QMessageBox::No, true, QMessageBox::No, "No"},
        DeleteQuestionCase{"YesCancel", QMessageBox::Yes | QMessageBox::Cancel, true, QMessageBox::Cancel, "Cancel"},
        DeleteQuestionCase{"YesNoCancel", QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, true,
                           QMessageBox::No, "No"},
        // Without it, Qt makes the first accepting button the default.
        DeleteQuestionCase{"YesNoAsQtMakesIt", QMessageBox::Yes | QMessageBox::No, false, QMessageBox::Yes, ""}),
    [](const ::testing::TestParamInfo<DeleteQuestionCase>& info) { return info.param.name; });

class DeleteQuestionAsk : public ::testing::Test, protected widgets_test::WithApp {};

TEST_F(DeleteQuestionAsk, OnlyYesDeletes)
{
    {
        BoxReturnPress press;
        EXPECT_FALSE(askToDelete(QStringLiteral("Are you sure you want to delete this user?"),
                                 QStringLiteral("userMessageDialog")));
        ASSERT_TRUE(press.shown());
        EXPECT_EQ(press.text(), QStringLiteral("Are you sure you want to delete this user?"));
        EXPECT_EQ(press.defaultButton(), QStringLiteral("No"));
    }
    QString name;
    QString title;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QCustomMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        name = box->objectName();
        title = box->windowTitle();
        box->messageBox()->button(QMessageBox::Yes)->click();
    });
    EXPECT_TRUE(askToDelete(QStringLiteral("Delete?"), QStringLiteral("userMessageDialog"), QMessageBox::Question,
                            QStringLiteral("Confirm")));
    EXPECT_EQ(name, QStringLiteral("userMessageDialog"));
    EXPECT_EQ(title, QStringLiteral("Confirm"));
}

}  // namespace
