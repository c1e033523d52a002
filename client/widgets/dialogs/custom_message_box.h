// The client's message box: a frameless dialog with a draggable title label ("laTitleBar") above a standard
// QMessageBox used as a plain child. Button captions are translated in the context "QCustomMessageBox" ("Ok",
// not "OK"), an empty title becomes the icon's name ("Warning"...), and the message area is at least 400
// pixels wide.
//
//   if (QCustomMessageBox::question(tr("Delete"), tr("Delete the layout?"), QMessageBox::Yes | QMessageBox::No,
//                                   QMessageBox::No) == QMessageBox::Yes) { ... }
//
// UI thread only.
#pragma once

#include <QDialog>
#include <QMessageBox>

class QLabel;

class QCustomMessageBox : public QDialog {
    Q_OBJECT

public:
    // An empty box: no icon, text or buttons.
    explicit QCustomMessageBox(QWidget* parent = nullptr);
    QCustomMessageBox(QMessageBox::Icon icon, const QString& title, const QString& text,
                      QMessageBox::StandardButtons buttons, QWidget* parent = nullptr,
                      Qt::WindowFlags flags = Qt::FramelessWindowHint);

    // Runs the box modally; the standard button clicked (QMessageBox::Yes...), or 0 when it was closed
    // otherwise.
    int exec() override;

    QMessageBox* messageBox() const { return messageBox_; }
    QLabel* titleBar() const { return titleBar_; }
    // Sets the window title, the title label's text and its accessible name.
    void setTitle(const QString& title);

    static void information(const QString& title, const QString& text,
                            Qt::TextInteractionFlags flags = Qt::TextInteractionFlags());
    static void warning(const QString& title, const QString& text,
                        Qt::TextInteractionFlags flags = Qt::TextInteractionFlags());
    static void critical(const QString& title, const QString& text,
                         Qt::TextInteractionFlags flags = Qt::TextInteractionFlags());
    static int question(const QString& title, const QString& text,
                        QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No,
                        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

    // The title shown for an empty one: the icon's name, translated; empty without icon.
    static QString defaultTitle(QMessageBox::Icon icon);

private:
    void setUp(const QString& title);

    QMessageBox* messageBox_ = nullptr;
    QLabel* titleBar_ = nullptr;
};
