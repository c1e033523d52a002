// The font editor of the layout manager's button settings (and of map item texts): family, point size,
// strike-out and underline, one of four styles and a colour, with a live sample. It stores nothing: its users
// give it a font and a colour, run it, and on acceptance read textFont and textColor back, or fontCss for a
// label's style sheet.
//
//   FontStyleView editor;
//   editor.setFramelessWindow();
//   editor.setFont(button->font);
//   editor.setColor(button->fontColor);
//   if (editor.execAccepted()) { button->font = editor.textFont; ... }
//   sample->setStyleSheet(editor.fontCss());
//
// A rejected run keeps what the controls changed. UI thread only.
#pragma once

#include "client/widgets/base/custom_dialog.h"

#include <QColor>
#include <QFont>
#include <QString>

#include <functional>
#include <memory>

class QEvent;
class Ui_FontStyleView;

class FontStyleView : public QCustomDialog {
    Q_OBJECT

public:
    explicit FontStyleView(QWidget* parent = nullptr);
    ~FontStyleView() override;
    FontStyleView(const FontStyleView&) = delete;
    FontStyleView& operator=(const FontStyleView&) = delete;

    // Qt::Window with Qt::FramelessWindowHint; the users call it once.
    void setFramelessWindow();
    // Shows or hides the effects and style group boxes together.
    void setStyleOptionsVisible(bool visible);
    // Shows the font's family (when the list has it), effects, size (12 to 72) and style.
    void setFont(const QFont& font);
    void setColor(const QColor& color);
    // Runs modally; true when accepted.
    bool execAccepted();
    // "color: ...; font-family: ...; font-style: ...; font-weight: ...; text-decoration: ...;"
    QString fontCss() const;

    Ui_FontStyleView& form() { return *form_; }

    QColor textColor;
    QFont textFont;
    // The colour of the "Custom color" entry; by default Qt's colour dialog, frameless, on the given colour,
    // which it gives back when cancelled.
    std::function<QColor(const QColor& current)> pickCustomColor;

private slots:
    void on_ok_clicked();
    void on_cancel_clicked();
    void on_cbStrikeout_clicked();
    void on_cbUnderline_clicked();
    void on_rbNormal_clicked();
    void on_rbBold_clicked();
    void on_rbItalic_clicked();
    void on_rbBoldItalic_clicked();
    void on_fontFamily_activated(int index);
    void onColorActivated(int index);
    void on_fontSize_valueChanged(int value);

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyStyleChoice();
    void updateSample();

    std::unique_ptr<Ui_FontStyleView> form_;
};
