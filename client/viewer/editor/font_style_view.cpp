/*
 * Edits a font and a colour in a modal dialog and turns them into style sheet text. textFont and
 * textColor are the working state: setFont and setColor load them and the controls, the control
 * slots write the user's changes back, and updateSample redraws the sample from them. fontCss
 * reads the same two members, whether or not the dialog was accepted. Nothing is reset between
 * runs, so a caller loads both values before each one.
 */
#include "client/viewer/editor/font_style_view.h"

#include "client/widgets/dialogs/drag_event_filter.h"
#include "client/widgets/dialogs/modal_runner.h"

#include "ui_font_style_view.h"

#include <QColorDialog>
#include <QEvent>

namespace {

// Qt's colour dialog without parent, frameless, opened on the colour; the colour itself when cancelled.
QColor fontStylePickColour(const QColor& current)
{
    QColorDialog dialog(current);
    dialog.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    return modal_dialogs::runModal(dialog) == QDialog::Accepted ? dialog.selectedColor() : current;
}

}  // namespace

FontStyleView::FontStyleView(QWidget* parent) : QCustomDialog(parent), form_(std::make_unique<Ui_FontStyleView>())
{
    pickCustomColor = fontStylePickColour;
    form_->setupUi(this);
    // setupUi connects the slots named on_object_signal by name, so renaming such a widget cuts
    // its slot off; onColorActivated does not follow that pattern and needs this connect.
    connect(form_->cbColor, qOverload<int>(&QComboBox::activated), this, &FontStyleView::onColorActivated);
    new DragEventFilter(form_->laTitleBar, this);
}

// Defined here because unique_ptr needs the complete Ui_FontStyleView to delete it, and the header
// just declares it.
FontStyleView::~FontStyleView() = default;

void FontStyleView::setFramelessWindow()
{
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
}

void FontStyleView::setStyleOptionsVisible(bool visible)
{
    form_->frame_2->setVisible(visible);
}

void FontStyleView::setFont(const QFont& font)
{
    // Copied before the controls are set, because a changed spin box calls
    // on_fontSize_valueChanged, which writes to textFont. With 20 shown, an 8-point font moves
    // both the box and textFont to 12.
    textFont = font;
    const int family = form_->fontFamily->findText(font.family(), Qt::MatchExactly);
    if (family >= 0) {
        form_->fontFamily->setCurrentIndex(family);
    }
    form_->cbStrikeout->setChecked(font.strikeOut());
    form_->cbUnderline->setChecked(font.underline());
    // The spin box clamps to 12..72; only a change of the shown value reaches textFont.
    form_->fontSize->setValue(font.pointSize());
    // Weights above Medium, such as DemiBold or Black, show as bold, and oblique shows as italic.
    // setChecked emits no clicked signal, so textFont keeps its exact weight and style until the
    // user clicks a style.
    const bool bold = font.weight() > QFont::Medium;
    const bool slanted = font.style() != QFont::StyleNormal;
    if (bold) {
        form_->rbBold->setChecked(true);
    }
    if (slanted) {
        form_->rbItalic->setChecked(true);
    }
    if (bold && slanted) {
        form_->rbBoldItalic->setChecked(true);
    }
    if (!bold && !slanted) {
        form_->rbNormal->setChecked(true);
    }
    updateSample();
}

void FontStyleView::setColor(const QColor& color)
{
    textColor = color;
    form_->cbColor->setColor(color);
    updateSample();
}

bool FontStyleView::execAccepted()
{
    return modal_dialogs::runModal(*this) == QDialog::Accepted;
}

QString FontStyleView::fontCss() const
{
    QString style = "normal";
    if (textFont.style() == QFont::StyleItalic) {
        style = "italic";
    } else if (textFont.style() == QFont::StyleOblique) {
        style = "oblique";
    }
    QString weight = "normal";
    // Weights without a case here, such as Medium or ExtraBold, come out as normal.
    switch (textFont.weight()) {
    case QFont::Light:
        weight = "light";
        break;
    case QFont::DemiBold:
        weight = "demibold";
        break;
    case QFont::Bold:
        weight = "bold";
        break;
    case QFont::Black:
        weight = "black";
        break;
    default:
        break;
    }
    QString decoration = "none";
    if (textFont.underline() && textFont.strikeOut()) {
        decoration = "underline line-through";
    } else if (textFont.strikeOut()) {
        decoration = "line-through";
    } else if (textFont.underline()) {
        decoration = "underline";
    }
    // Red Arial, bold, italic and underlined, gives color #ff0000, font-family Arial, font-style
    // italic, font-weight bold and text-decoration underline. The point size is not part of the
    // text, and name() drops the colour's alpha.
    QString css = "color: fontColor; font-family: fontFamily; font-style: fontStyle; font-weight: fontWeight; "
                  "text-decoration: textDecoration;";
    css.replace("fontColor", textColor.name(), Qt::CaseSensitive);
    css.replace("fontFamily", textFont.family(), Qt::CaseSensitive);
    css.replace("fontStyle", style, Qt::CaseSensitive);
    css.replace("fontWeight", weight, Qt::CaseSensitive);
    css.replace("textDecoration", decoration, Qt::CaseSensitive);
    return css;
}

void FontStyleView::on_ok_clicked()
{
    done(QDialog::Accepted);
}

void FontStyleView::on_cancel_clicked()
{
    done(QDialog::Rejected);
}

void FontStyleView::on_cbStrikeout_clicked()
{
    textFont.setStrikeOut(form_->cbStrikeout->isChecked());
    updateSample();
}

void FontStyleView::on_cbUnderline_clicked()
{
    textFont.setUnderline(form_->cbUnderline->isChecked());
    updateSample();
}

void FontStyleView::on_rbNormal_clicked()
{
    applyStyleChoice();
}

void FontStyleView::on_rbBold_clicked()
{
    applyStyleChoice();
}

void FontStyleView::on_rbItalic_clicked()
{
    applyStyleChoice();
}

void FontStyleView::on_rbBoldItalic_clicked()
{
    applyStyleChoice();
}

void FontStyleView::on_fontFamily_activated(int /*index*/)
{
    textFont.setFamily(form_->fontFamily->currentFont().family());
    updateSample();
}

void FontStyleView::onColorActivated(int index)
{
    // Row 0 is the custom entry: the picked colour goes into the combo box first and is then read
    // back as for the other rows, so the box and textColor agree.
    if (index == 0 && pickCustomColor) {
        form_->cbColor->setColor(pickCustomColor(textColor));
    }
    textColor = form_->cbColor->color();
    updateSample();
}

void FontStyleView::on_fontSize_valueChanged(int /*value*/)
{
    textFont.setPointSize(form_->fontSize->value());
    updateSample();
}

void FontStyleView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        form_->retranslateUi(this);
    }
}

void FontStyleView::applyStyleChoice()
{
    // Bold italic sets both flags. The exact weight and slant are lost here: a click on Bold turns
    // a DemiBold oblique font into a Bold upright one.
    const bool bold = form_->rbBold->isChecked() || form_->rbBoldItalic->isChecked();
    const bool italic = form_->rbItalic->isChecked() || form_->rbBoldItalic->isChecked();
    textFont.setWeight(bold ? QFont::Bold : QFont::Normal);
    textFont.setStyle(italic ? QFont::StyleItalic : QFont::StyleNormal);
    updateSample();
}

void FontStyleView::updateSample()
{
    QString css = "color: fontColor; font-family: fontFamily";
    css.replace("fontColor", textColor.name(), Qt::CaseSensitive);
    css.replace("fontFamily", textFont.family(), Qt::CaseSensitive);
    // The font brings size, weight, slant and effects; the style sheet adds the colour and names
    // the family.
    form_->sampleText->setFont(textFont);
    form_->sampleText->setStyleSheet(css);
}
