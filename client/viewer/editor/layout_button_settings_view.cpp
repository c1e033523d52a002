/*
 * Connects the button widgets of the layout manager's form with the manager's callbacks and keeps
 * the button's font and colour, which no widget holds. User actions arrive through signals and go
 * out through layoutManagerFire; values set by the manager go straight into the widgets and fire
 * no callback from here. The font editor is a long-lived member that serves both as the dialog and
 * as the source of the sample's style, so a font or colour is handed to it before the sample is
 * refreshed.
 */
#include "client/viewer/editor/layout_button_settings_view.h"

#include "ui_layout_manager.h"

#include <initializer_list>

LayoutButtonSettingsView::LayoutButtonSettingsView(Ui_foLayoutManager& form) : LayoutPanelSettingsView(form)
{
    // activated comes from a user's choice and editingFinished from Return or loss of focus, so
    // the setters below do not set these off. Both captions share one callback.
    connect(form_.cbButtonType, qOverload<int>(&QComboBox::activated), this, [this] { typeActivated(); });
    connect(form_.cbButtonAlignment, qOverload<int>(&QComboBox::activated), this,
            [this] { layoutManagerFire(onButtonAlignmentChanged); });
    connect(form_.edButtonCaption, &QLineEdit::editingFinished, this,
            [this] { layoutManagerFire(onButtonCaptionChanged); });
    connect(form_.edButtonSubCaption, &QLineEdit::editingFinished, this,
            [this] { layoutManagerFire(onButtonCaptionChanged); });
    connect(form_.btFont, &QAbstractButton::clicked, this, [this] { editFont(); });
    connect(form_.pbMacro, &QAbstractButton::clicked, this, [this] { layoutManagerFire(onEditMacro); });
}

QWidget& LayoutButtonSettingsView::frame() const
{
    return *form_.paUserButton;
}

bool LayoutButtonSettingsView::servesKind(int code) const
{
    return code == 20;
}

void LayoutButtonSettingsView::init()
{
    fontEditor_.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
}

void LayoutButtonSettingsView::clear()
{
    form_.edButtonCaption->clear();
    form_.cbButtonType->setCurrentIndex(0);
    form_.cbButtonAlignment->setCurrentIndex(0);
    font_ = QFont();
    font_.setPointSize(12);
    // Read as a plain RGB value, whose alpha is ignored: an opaque colour with 0xCC in red, green
    // and blue.
    fontColour_ = QColor(0xCCCCCC);
}

void LayoutButtonSettingsView::setButtonType(int type)
{
    // The type is the row number itself. Setting the row emits no activated signal, so the
    // controls have to be updated by hand.
    form_.cbButtonType->setCurrentIndex(type);
    updateControls();
}

int LayoutButtonSettingsView::getButtonType() const
{
    return form_.cbButtonType->currentIndex();
}

void LayoutButtonSettingsView::setButtonAlignment(int code)
{
    // Rows Left, Center, Right stand for the codes 0, 2, 1.
    setButtonAlignmentIndex(code == 2 ? 1 : code == 1 ? 2 : 0);
}

int LayoutButtonSettingsView::getButtonAlignment() const
{
    const int row = getButtonAlignmentIndex();
    // Inverse of setButtonAlignment: code 2 is shown on row 1, and row 1 reads back as 2. No
    // current row (-1) reads as 0.
    return row == 1 ? 2 : row == 2 ? 1 : 0;
}

void LayoutButtonSettingsView::setButtonAlignmentIndex(int index)
{
    form_.cbButtonAlignment->setCurrentIndex(index >= 0 && index <= 2 ? index : 0);
}

int LayoutButtonSettingsView::getButtonAlignmentIndex() const
{
    return form_.cbButtonAlignment->currentIndex();
}

void LayoutButtonSettingsView::setButtonCaption(const std::string& caption)
{
    form_.edButtonCaption->setText(layoutManagerText(caption));
}

std::string LayoutButtonSettingsView::getButtonCaption() const
{
    return layoutManagerUtf8(form_.edButtonCaption->text());
}

void LayoutButtonSettingsView::setButtonSubCaption(const QString& caption)
{
    form_.edButtonSubCaption->setText(caption);
}

QString LayoutButtonSettingsView::getButtonSubCaption() const
{
    return form_.edButtonSubCaption->text();
}

void LayoutButtonSettingsView::setButtonFont(const QFont& font)
{
    // Kept apart from the editor's textFont, which changes while the user tries things out and
    // whose size can be clamped.
    font_ = font;
    // The sample is the editor's style: it shows the selected panel's font, not the previous panel's.
    fontEditor_.setFont(font);
    refreshFontSample();
}

void LayoutButtonSettingsView::setButtonFontColour(const QColor& colour)
{
    const QColor shown = colour.isValid() ? colour : QColor(160, 160, 160, 0);
    fontEditor_.setColor(shown);
    fontColour_ = shown;
    refreshFontSample();
}

void LayoutButtonSettingsView::typeActivated()
{
    updateControls();
    layoutManagerFire(onButtonTypeChanged);
}

void LayoutButtonSettingsView::editFont()
{
    // Loaded anew for each run, because the editor still holds whatever an earlier rejected run
    // left in it.
    fontEditor_.setFont(font_);
    fontEditor_.setColor(fontColour_);
    if (fontEditor_.execAccepted()) {
        font_ = fontEditor_.textFont;
        fontColour_ = fontEditor_.textColor;
    }
    refreshFontSample();
    layoutManagerFire(onButtonFontChanged);
}

void LayoutButtonSettingsView::updateControls()
{
    // Type 0 enables alignment, font and macro but not the sub caption; type 1 disables alignment
    // as well; type 2 swaps font and macro for the sub caption.
    const int type = form_.cbButtonType->currentIndex();
    form_.laButtonAlignment->setEnabled(type != 1);
    form_.cbButtonAlignment->setEnabled(type != 1);
    for (QWidget* each : std::initializer_list<QWidget*>{form_.laButtonFont, form_.laFont, form_.btFont,
                                                         form_.laButtonMacro, form_.pbMacro}) {
        each->setEnabled(type != 2);
    }
    form_.laButtonSubCaption->setEnabled(type == 2);
    form_.edButtonSubCaption->setEnabled(type == 2);
}

void LayoutButtonSettingsView::refreshFontSample()
{
    // The style comes from the editor, not from font_, and has no size, so the sample does not
    // show the chosen point size.
    form_.laFont->setStyleSheet(fontEditor_.fontCss());
}
