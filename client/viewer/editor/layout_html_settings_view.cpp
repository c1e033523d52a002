/*
 * Keeps the state of the HTML source in the form's own widgets: two radio buttons pick the source,
 * a label holds the folder and a line edit holds the address. Setters write these widgets and
 * getters read them back. The operator's clicks and edits reach private handlers, which update the
 * widgets first and then run the matching callback, so a listener that calls a getter reads the
 * new value. The setters and clear run no callback.
 */
#include "client/viewer/editor/layout_html_settings_view.h"

#include "common/base/files/file_functions.h"

#include "ui_layout_manager.h"

#include <QCoreApplication>
#include <QFileDialog>

namespace {

QString htmlSettingsDefaultFolder(QWidget* parent, const QString& start)
{
    return QFileDialog::getExistingDirectory(parent, QString(), start, QFileDialog::ShowDirsOnly);
}

}  // namespace

LayoutHtmlSettingsView::LayoutHtmlSettingsView(Ui_foLayoutManager& form)
    : LayoutPanelSettingsView(form), chooseFolder(htmlSettingsDefaultFolder)
{
    // These are signals of user actions. setChecked emits no clicked and setText emits no
    // textEdited, so filling the form from code does not come back as a change.
    connect(form_.rbHTMLFile, &QAbstractButton::clicked, this, [this] { folderChosen(); });
    connect(form_.rbHTMLUrl, &QAbstractButton::clicked, this, [this] { addressChosen(); });
    connect(form_.btBrowseDir, &QAbstractButton::clicked, this, [this] { browse(); });
    connect(form_.cxReloadActive, &QAbstractButton::clicked, this,
            [this] { layoutManagerFire(onReloadActiveChanged); });
    connect(form_.edHTMLUrl, &QLineEdit::editingFinished, this, [this] { layoutManagerFire(onHtmlUrlChanged); });
    connect(form_.edReloadTimeout, &QLineEdit::textEdited, this,
            [this](const QString& text) { reloadTimeoutEdited(text); });
}

QWidget& LayoutHtmlSettingsView::frame() const
{
    return *form_.paFolderBrowser;
}

bool LayoutHtmlSettingsView::servesKind(int code) const
{
    return code == 10;
}

void LayoutHtmlSettingsView::init()
{
    // Hides the folder row each time the form is initialised; clear or updateSourceRows shows it
    // again.
    form_.paFile->hide();
}

void LayoutHtmlSettingsView::clear()
{
    form_.edHTMLUrl->clear();
    form_.laHTMLFolder->setText(QCoreApplication::translate("foLayoutManager", "HTML Folder"));
    form_.rbHTMLFile->setChecked(true);
    form_.paURL->hide();
    form_.paFile->show();
    form_.paHTMLFile->show();
}

void LayoutHtmlSettingsView::setHtmlFolder(const std::string& folder)
{
    form_.laHTMLFolder->setText(layoutManagerText(folder));
    // An empty folder leaves the radio buttons alone, so setting an empty folder and then a real
    // address ends on the address row. When both are set to non-empty values, the later call
    // decides. The address text stays, because setChecked does not run folderChosen.
    if (!folder.empty() && !form_.rbHTMLFile->isChecked()) {
        form_.rbHTMLFile->setChecked(true);
    }
    updateSourceRows();
}

std::string LayoutHtmlSettingsView::getHtmlFolder() const
{
    return layoutManagerUtf8(form_.laHTMLFolder->text());
}

void LayoutHtmlSettingsView::setHtmlUrl(const std::string& url)
{
    form_.edHTMLUrl->setText(layoutManagerText(url));
    if (!url.empty() && !form_.rbHTMLUrl->isChecked()) {
        form_.rbHTMLUrl->setChecked(true);
    }
    updateSourceRows();
}

std::string LayoutHtmlSettingsView::getHtmlUrl() const
{
    return layoutManagerUtf8(form_.edHTMLUrl->text());
}

void LayoutHtmlSettingsView::setReloadTimeout(int seconds)
{
    form_.edReloadTimeout->setText(QString::number(seconds));
}

uint32_t LayoutHtmlSettingsView::getReloadTimeout() const
{
    return layoutManagerUnsigned(form_.edReloadTimeout->text());
}

void LayoutHtmlSettingsView::setReloadActive(bool on)
{
    form_.cxReloadActive->setChecked(on);
}

bool LayoutHtmlSettingsView::isReloadActive() const
{
    return form_.cxReloadActive->isChecked();
}

void LayoutHtmlSettingsView::folderChosen()
{
    // Emptied before the callback, so a listener reading getHtmlUrl gets an empty string.
    form_.edHTMLUrl->clear();
    layoutManagerFire(onHtmlUrlChanged);
    updateSourceRows();
}

void LayoutHtmlSettingsView::addressChosen()
{
    form_.laHTMLFolder->clear();
    layoutManagerFire(onHtmlFolderChanged);
    updateSourceRows();
}

void LayoutHtmlSettingsView::browse()
{
    if (!chooseFolder) {
        return;
    }
    const QString folder = chooseFolder(form_.paFolderBrowser->window(),
                                        layoutManagerText(kova::GetSpecialFolder(kova::SpecialFolderDocuments)));
    // Cancelling leaves the folder and the chosen source as they were and reports nothing.
    if (folder.isEmpty()) {
        return;
    }
    setHtmlFolder(layoutManagerUtf8(folder));
    layoutManagerFire(onHtmlFolderChanged);
}

void LayoutHtmlSettingsView::reloadTimeoutEdited(const QString& text)
{
    // Empty text, "abc" and "0" all read as 0 and are replaced by "1", while "05" reads as 5 and
    // stays as typed. The replacement comes before the callback, so getReloadTimeout already
    // returns 1 there, and setText does not trigger this handler again.
    if (layoutManagerUnsigned(text) == 0) {
        form_.edReloadTimeout->setText("1");
    }
    layoutManagerFire(onReloadTimeoutChanged);
}

void LayoutHtmlSettingsView::updateSourceRows()
{
    // Row visibility is derived from the radio buttons alone, so call this after each change of
    // the checked source.
    form_.paFile->setVisible(form_.rbHTMLFile->isChecked());
    form_.paURL->setVisible(form_.rbHTMLUrl->isChecked());
}
