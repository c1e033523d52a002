/*
 * Makes the keeping answer a box's default and asks the Yes/No question with it; a box closed
 * without a click does not count as Yes.
 */
#include "client/widgets/dialogs/delete_question.h"

#include "client/widgets/dialogs/custom_message_box.h"

void keepByDefault(QCustomMessageBox& box)
{
    QMessageBox* inner = box.messageBox();
    // Order matters: a box with both buttons gets No.
    for (const QMessageBox::StandardButton keeping : {QMessageBox::No, QMessageBox::Cancel}) {
        if (inner->button(keeping) != nullptr) {
            inner->setDefaultButton(keeping);
            return;
        }
    }
}

bool askToDelete(const QString& text, const QString& objectName, QMessageBox::Icon icon, const QString& title)
{
    QCustomMessageBox box(icon, title, text, QMessageBox::Yes | QMessageBox::No, nullptr, Qt::FramelessWindowHint);
    if (!objectName.isEmpty()) {
        box.setObjectName(objectName);
    }
    keepByDefault(box);
    return box.exec() == QMessageBox::Yes;
}
