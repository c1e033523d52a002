#include "client/mainwindow/about/credits_dialog.h"

#include "client/mainwindow/about/system_info_dialog.h"
#include "client/mainwindow/forms/form_parts.h"
#include "client/widgets/controls/custom_label.h"
#include "client/widgets/dialogs/drag_event_filter.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QLabel>
#include <QLayout>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpacerItem>
#include <QTextDocument>
#include <QToolBox>
#include <QUrl>
#include <QVBoxLayout>

// Q_INIT_RESOURCE must be used outside any namespace. The main window library's images are registered so.
static void mainwindowInitResourceFile()
{
    Q_INIT_RESOURCE(mainwindow);
}

namespace {

void ensureMainWindowResources()
{
    // The static makes the registration run once, at the first call. The comma expression turns
    // the void call into a value that can initialise it.
    static const bool registered = (mainwindowInitResourceFile(), true);
    (void)registered;
}

// The list is the build's, the copyright files the system's: both bounded all the same.
constexpr qint64 kCreditsMostManifest = 1 << 20;
// 4 << 20 is 4,194,304 bytes, against 1,048,576 for the manifest. Both are passed to read() as its
// limit, so a huge file is never loaded whole.
constexpr qint64 kCreditsMostCopyright = 4 << 20;

// Free functions have no tr() of their own, so the context is given by hand. Translations are
// looked up under exactly this name; changing it would lose them.
QString creditsText(const char* source)
{
    return QCoreApplication::translate("ufoCreditsDialog", source);
}

}  // namespace

QString creditsManifestPath()
{
    // Taken from the executable's folder, so the working directory does not matter.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/credits.json");
}

// An empty result always comes with a message in error, which must not be null. On success error
// is left untouched.
std::vector<CreditsComponent> readCreditsManifest(const QString& path, QString* error)
{
    std::vector<CreditsComponent> components;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = creditsText("The list of components was not found: %1").arg(path);
        return components;
    }
    QJsonParseError parsed;
    // A manifest over the limit is cut there; an array that loses its closing bracket this way
    // fails to parse and is reported as unreadable.
    const QJsonDocument document = QJsonDocument::fromJson(file.read(kCreditsMostManifest), &parsed);
    if (parsed.error != QJsonParseError::NoError || !document.isArray()) {
        *error = creditsText("The list of components cannot be read: %1").arg(path);
        return components;
    }
    for (const QJsonValue& entry : document.array()) {
        // An entry that is no object turns into an empty one, and missing keys give empty strings.
        // Neither stops the reading: [{"name":"A"}, 7, {"summary":"x"}] yields the one component
        // A.
        const QJsonObject object = entry.toObject();
        CreditsComponent component;
        component.name = object.value(QStringLiteral("name")).toString();
        component.summary = object.value(QStringLiteral("summary")).toString();
        component.homepage = object.value(QStringLiteral("homepage")).toString();
        for (const QJsonValue& licence : object.value(QStringLiteral("licences")).toArray()) {
            component.licences.append(licence.toString());
        }
        component.copyrightFile = object.value(QStringLiteral("copyright")).toString();
        // The name becomes the page's title, so an entry without one is dropped.
        if (!component.name.isEmpty()) {
            components.push_back(std::move(component));
        }
    }
    // Reached when the array parsed well but held no entry with a name.
    if (components.empty()) {
        *error = creditsText("The list of components is empty: %1").arg(path);
    }
    return components;
}

QString creditsCopyrightText(const QString& path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        return creditsText("The copyright file cannot be read: %1").arg(path);
    }
    QString text = QString::fromUtf8(file.read(kCreditsMostCopyright));
    // Bytes are left only if the limit cut the file: one of 5 MiB shows its first 4 MiB and this
    // note, one of exactly 4 MiB shows no note.
    if (!file.atEnd()) {
        text += QLatin1Char('\n') + creditsText("(The rest of %1 is left out.)").arg(path);
    }
    return text;
}

// Stacks the title bar over a bordered frame that holds the scrolled tool box, a separator line
// and the button row. The widgets end up as descendants of form, and Qt deletes them with it; the
// pointers kept here own nothing. The text in missing is used only when components is empty.
void Ui_ufoCreditsDialog::setupUi(QDialog* form, const std::vector<CreditsComponent>& components,
                                  const QString& missing)
{
    if (form->objectName().isEmpty()) {
        form->setObjectName(QStringLiteral("ufoCreditsDialog"));
    }
    form->resize(800, 935);
    verticalLayout = new QVBoxLayout(form);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    laTitleBar = new QCustomLabel(form);
    laTitleBar->setObjectName(QStringLiteral("laTitleBar"));
    laTitleBar->setMinimumSize(0, 30);
    // 16777215 is Qt's largest widget size, so the width is unlimited while the equal minimum and
    // maximum fix the height at 30.
    laTitleBar->setMaximumSize(16777215, 30);
    laTitleBar->setAlignment(Qt::AlignCenter);
    verticalLayout->addWidget(laTitleBar);
    frameBorder = styledPanel(form, "frameBorder");
    verticalLayout->addWidget(frameBorder);
    verticalLayout_2 = new QVBoxLayout(frameBorder);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setSpacing(0);
    verticalLayout_2->setContentsMargins(0, 0, 0, 0);
    paContainer = styledPanel(frameBorder, "paContainer");
    verticalLayout_2->addWidget(paContainer);
    verticalLayout_4 = new QVBoxLayout(paContainer);
    verticalLayout_4->setObjectName(QStringLiteral("verticalLayout_4"));
    verticalLayout_4->setSpacing(8);
    scrollArea = new QScrollArea(paContainer);
    scrollArea->setObjectName(QStringLiteral("scrollArea"));
    scrollArea->setWidgetResizable(true);
    // Created without a parent; setWidget below hands it to the scroll area.
    scrollAreaWidgetContents = new QWidget();
    scrollAreaWidgetContents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    verticalLayout_5 = new QVBoxLayout(scrollAreaWidgetContents);
    verticalLayout_5->setObjectName(QStringLiteral("verticalLayout_5"));
    verticalLayout_5->setSpacing(0);
    verticalLayout_5->setContentsMargins(9, 0, 9, 0);
    toolBox = new QToolBox(scrollAreaWidgetContents);
    toolBox->setObjectName(QStringLiteral("toolBox"));
    toolBox->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    toolBox->setMinimumSize(0, 0);
    toolBox->setFrameShape(QFrame::NoFrame);
    toolBox->setFrameShadow(QFrame::Plain);
    toolBox->setStyleSheet(QStringLiteral("QToolBox{background:#2a2a2a;}\n"
                                          "QToolBox QScrollArea>QWidget>QWidget{background:#2a2a2a;}\n"
                                          "QToolBox::tab{background-color:#252525;font-weight:bold;}\n"
                                          "QPlainTextEdit{background-color:transparent;}"));
    // A list that could not be read is one page that says why.
    std::vector<CreditsComponent> pages = components;
    if (pages.empty()) {
        pages.push_back({QStringLiteral("Components"), missing, QString(), {}, QString()});
    }
    for (const CreditsComponent& credit : pages) {
        auto* page = new QWidget();
        page->setObjectName(credit.name);
        auto* box = new QVBoxLayout(page);
        auto* summary = new QLabel(credit.summary, page);
        summary->setObjectName(QStringLiteral("summary"));
        // Left to itself a QLabel guesses the format; plain text keeps markup in the manifest from
        // being interpreted.
        summary->setTextFormat(Qt::PlainText);
        summary->setWordWrap(true);
        box->addWidget(summary);
        auto* row = new QHBoxLayout();
        auto* licence = new QLabel(page);
        licence->setObjectName(QStringLiteral("licence"));
        licence->setTextFormat(Qt::PlainText);
        licence->setWordWrap(true);
        // The joined names, such as "MIT, Zlib", are kept as a property because the label's text
        // is rewritten at every language change.
        licence->setProperty("licences", credit.licences.join(QStringLiteral(", ")));
        // The stretch of 1 gives the licence the spare width, and the link keeps to what it needs.
        row->addWidget(licence, 1);
        auto* link = new QLabel(page);
        link->setObjectName(QStringLiteral("homepage"));
        QFont linkFont(QStringLiteral("Tahoma"));
        linkFont.setUnderline(true);
        link->setFont(linkFont);
        link->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // A click goes to the desktop's own handler for the address, which is why the scheme is
        // checked before a link is made.
        link->setOpenExternalLinks(true);
        // The address comes from the package's description: escaped, and only a web address is a link.
        const QUrl address(credit.homepage);
        // QUrl lowercases the scheme, so "HTTPS" passes as well. Any other scheme, or none, leaves
        // the label empty but still in the row.
        if (address.isValid() &&
            (address.scheme() == QLatin1String("https") || address.scheme() == QLatin1String("http"))) {
            link->setText(QStringLiteral("<a href=\"%1\"><span style=\"text-decoration: underline; color:#bbbbbb;\">"
                                         "Homepage</span></a>")
                              .arg(address.toString(QUrl::FullyEncoded).toHtmlEscaped()));
        }
        row->addWidget(link);
        box->addLayout(row);
        auto* text = new QPlainTextEdit(page);
        text->setObjectName(QStringLiteral("copyright"));
        text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        text->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        text->setReadOnly(true);
        box->addWidget(text);
        // The tool box takes over the parentless page. Its index equals the loop's position, which
        // is also the place of its entry in texts.
        toolBox->addItem(page, credit.name);
        licenceLabels.push_back(licence);
        texts.push_back(text);
    }
    verticalLayout_5->addWidget(toolBox);
    scrollArea->setWidget(scrollAreaWidgetContents);
    verticalLayout_4->addWidget(scrollArea);
    seperator = new QFrame(frameBorder);
    seperator->setObjectName(QStringLiteral("seperator"));
    seperator->setFrameShape(QFrame::HLine);
    seperator->setFrameShadow(QFrame::Sunken);
    verticalLayout_2->addWidget(seperator);
    paButtons = styledPanel(frameBorder, "paButtons");
    paButtons->setMaximumHeight(40);
    verticalLayout_2->addWidget(paButtons);
    horizontalLayout = new QHBoxLayout(paButtons);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    // This spacer and its twin after the button share the spare width, which centres the button in
    // the space left of the 20-pixel resize panel.
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    btClose = new QPushButton(paButtons);
    btClose->setObjectName(QStringLiteral("btClose"));
    btClose->setMinimumSize(100, 25);
    btClose->setMaximumWidth(100);
    horizontalLayout->addWidget(btClose);
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    paResize = styledPanel(paButtons, "paResize");
    paResize->setFixedSize(20, 40);
    horizontalLayout->addWidget(paResize);
    // Has to follow the loop, as it writes into the licence labels collected there.
    retranslateUi(form);
    toolBox->layout()->setSpacing(3);
    toolBox->setCurrentIndex(0);
    // Qt pairs the child named "btClose" with the slot on_btClose_clicked by name alone; renaming
    // either one breaks the button without a compile error.
    QMetaObject::connectSlotsByName(form);
}

void Ui_ufoCreditsDialog::retranslateUi(QDialog* form)
{
    form->setWindowTitle(creditsText("Credits"));
    laTitleBar->setText(creditsText("Credits"));
    for (QLabel* label : licenceLabels) {
        // The names come from the property, not from the label's text, which already carries the
        // translated prefix.
        const QString names = label->property("licences").toString();
        label->setText(names.isEmpty() ? creditsText("License: see the copyright text below")
                                       : creditsText("License: %1").arg(names));
    }
    btClose->setText(creditsText("Close"));
}

ufoCreditsDialog::ufoCreditsDialog(QWidget* parent, const QString& manifest)
    : QCustomDialog(parent), ui(std::make_unique<Ui_ufoCreditsDialog>())
{
    // The images are registered before any widget is built that may ask for them.
    ensureMainWindowResources();
    QString missing;
    // The manifest is read before setupUi, which makes the pages from the result or shows the
    // message in missing.
    components = readCreditsManifest(manifest, &missing);
    ui->setupUi(this, components, missing);
    // Connected after the setup, so page changes during construction load nothing. The first page
    // therefore needs the direct call that follows.
    connect(ui->toolBox, &QToolBox::currentChanged, this, &ufoCreditsDialog::showCopyright);
    showCopyright(ui->toolBox->currentIndex());
    new DragEventFilter(ui->laTitleBar, this);
}

void ufoCreditsDialog::showCopyright(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= components.size() ||
        static_cast<size_t>(index) >= ui->texts.size()) {
        return;
    }
    QPlainTextEdit* text = ui->texts[static_cast<size_t>(index)];
    // An empty document is the mark for "not loaded". An error message fills it as well, so a
    // failed file is not tried again, while an empty file is read anew at each visit.
    if (text->document()->isEmpty()) {
        text->setPlainText(creditsCopyrightText(components[static_cast<size_t>(index)].copyrightFile));
    }
}

ufoCreditsDialog::~ufoCreditsDialog() = default;

void ufoCreditsDialog::prepare()
{
    // Replaces the window's flags and removes the system frame, so moving and resizing need the
    // dialog's own parts. Qt hides a visible window when its flags change, so this belongs before
    // the dialog is shown.
    setWindowFlags(Qt::FramelessWindowHint);
    setMinimumSize(515, 400);
    installSizeGrip();
}

void ufoCreditsDialog::installSizeGrip()
{
    // Makes repeated calls harmless: a second prepare keeps the first grip.
    if (gripLayout == nullptr) {
        gripLayout = installWindowSizeGrip(this, ui->paResize);
    }
}

void ufoCreditsDialog::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
    }
}

void ufoCreditsDialog::on_btClose_clicked()
{
    // 1 equals QDialog::Accepted, so a caller using exec() sees the dialog as accepted.
    done(1);
}
