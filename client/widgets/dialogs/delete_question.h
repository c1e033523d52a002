// The question before something is deleted or dropped for good (a user, a camera, a macro, a monitor, the
// edits of a page): the answer that keeps it, No (Cancel where the box has no No), is the box's default, so
// that Return pressed by habit keeps it; only Yes goes on.
//
//   if (!askToDelete(tr("Are you sure you want to delete this user?"))) { return; }
//
//   QCustomMessageBox box(QMessageBox::Warning, QString(), text, QMessageBox::Yes | QMessageBox::No);
//   keepByDefault(box);                           // a box its caller dresses and runs itself
//   if (modal_dialogs::runModal(box) == QMessageBox::Yes) { ... }
//
// UI thread only.
#pragma once

#include <QMessageBox>
#include <QString>

class QCustomMessageBox;

// Makes the box's keeping answer (No, else Cancel) its default button; a box with neither is left as it is.
void keepByDefault(QCustomMessageBox& box);

// The question in a frameless box with Yes and No, No the default (its object name set when one is given);
// true only when Yes was clicked.
bool askToDelete(const QString& text, const QString& objectName = QString(),
                 QMessageBox::Icon icon = QMessageBox::Warning, const QString& title = QString());
