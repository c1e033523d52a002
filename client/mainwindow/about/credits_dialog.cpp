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
#include <QLabel>
#include <QLayout>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpacerItem>
#include <QToolBox>
#include <QVBoxLayout>

// Q_INIT_RESOURCE must be used outside any namespace.
static void mainwindowInitResourceFile()
{
    Q_INIT_RESOURCE(mainwindow);
}

namespace {

void ensureCreditsResources()
{
    static const bool registered = (mainwindowInitResourceFile(), true);
    (void)registered;
}

}  // namespace

const std::vector<CreditsPage>& creditsPages()
{
    static const std::vector<CreditsPage> pages = {
        {"boost", "Boost", "label", "label_2", "plainTextEdit", "https://www.boost.org/", {"BSL-1.0.txt"}},
        {"curl", "Curl", "label_3", "label_4", "plainTextEdit_2", "https://curl.se/", {"curl.txt"}},
        {"dlib", "Dlib", "label_5", "label_6", "plainTextEdit_3", "http://dlib.net/", {"BSL-1.0.txt"}},
        {"ffmpeg",
         "FFmpeg",
         "label_9",
         "label_10",
         "plainTextEdit_4",
         "https://ffmpeg.org/",
         {"ffmpeg.txt", "LGPL-2.1.txt"}},
        {"gsoap",
         "gSoap",
         "label_11",
         "label_12",
         "plainTextEdit_5",
         "https://www.genivia.com/",
         {"gsoap_heading.txt", "gsoap.txt"}},
        {"jansson",
         "Jansson",
         "label_13",
         "label_14",
         "plainTextEdit_6",
         "https://digip.org/jansson/",
         {"jansson.txt"}},
        {"libjegturbo",
         "libjpeg-turbo",
         "label_15",
         "label_16",
         "plainTextEdit_7",
         "https://libjpeg-turbo.org/",
         {"libjpeg-turbo.txt"}},
        {"live555",
         "Live555",
         "label_17",
         "label_18",
         "plainTextEdit_8",
         "http://www.live555.com/",
         {"live555_statement.txt", "LGPL-2.1.txt"}},
        {"qt",
         "Qt",
         "label_19",
         "label_20",
         "plainTextEdit_9",
         "https://www.qt.io/",
         {"qt_statement.txt", "LGPL-3.txt"}},
        {"postgress",
         "Postgres client library",
         "label_21",
         "label_22",
         "plainTextEdit_10",
         "https://www.postgresql.org/",
         {"postgresql.txt"}},
        {"pugixml", "PugiXml", "label_23", "label_24", "plainTextEdit_11", "https://pugixml.org/", {"pugixml.txt"}},
        {"rapidxml",
         "RapidXml",
         "label_25",
         "label_26",
         "plainTextEdit_12",
         "http://rapidxml.sourceforge.net/",
         {"rapidxml_statement.txt", "BSL-1.0.txt"}},
        {"uchardet",
         "uchardet",
         "label_27",
         "label_28",
         "uchardet_licence_text",
         "https://www.freedesktop.org/wiki/Software/uchardet/",
         {"MPL-1.1.txt", "GPL-2.txt", "LGPL-2.1.txt"}},
        {"webkit", "Webkit", "label_29", "label_30", "plainTextEdit_14", "https://webkit.org/", {"LGPL-2.txt"}},
        {"openssl", "OpenSSL", "label_31", "label_32", "plainTextEdit_15", "https://www.openssl.org/", {"openssl.txt"}},
        {"opencv", "OpenCV", "label_33", "label_34", "plainTextEdit_16", "https://opencv.org/", {"opencv.txt"}},
        {"eigen",
         "Eigen",
         "label_35",
         "label_36",
         "plainTextEdit_17",
         "https://eigen.tuxfamily.org/",
         {"eigen_statement.txt", "MPL-2.0.txt"}},
        {"glew", "GLEW", "label_37", "label_38", "plainTextEdit_18", "http://glew.sourceforge.net/", {"glew.txt"}},
        {"gtest",
         "gtest",
         "label_39",
         "label_40",
         "plainTextEdit_19",
         "https://github.com/google/googletest",
         {"googletest.txt"}},
        {"libxml2", "libxml2", "label_41", "label_42", "plainTextEdit_20", "http://xmlsoft.org/", {"libxml2.txt"}},
        {"qrencode",
         "QRencode",
         "label_43",
         "label_44",
         "plainTextEdit_21",
         "https://fukuchi.org/works/qrencode/",
         {"LGPL-2.1.txt"}},
        {"qthttpserver", "QtHttpServer", "label_45", "label_46", "plainTextEdit_22", "https://www.qt.io/", {"BSD.txt"}},
        {"soapservices",
         "SoapServices",
         "label_47",
         "label_48",
         "plainTextEdit_23",
         "https://www.genivia.com/",
         {"gsoap.txt"}},
        {"winpcap", "Winpcap", "label_49", "label_50", "plainTextEdit_24", "https://www.winpcap.org/", {"BSD.txt"}},
        {"zbarsdk",
         "ZBarSDK",
         "label_51",
         "label_52",
         "plainTextEdit_25",
         "http://zbar.sourceforge.net/",
         {"LGPL-2.1.txt"}},
    };
    return pages;
}

QString creditsText(const CreditsPage& page)
{
    ensureCreditsResources();
    QString joined;
    for (const char* name : page.texts) {
        QFile file(QStringLiteral(":/credits/") + QString::fromLatin1(name));
        if (file.open(QIODevice::ReadOnly)) {
            joined += QString::fromUtf8(file.readAll());
        }
    }
    return joined;
}

void Ui_ufoCreditsDialog::setupUi(QDialog* form)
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
    for (const CreditsPage& credit : creditsPages()) {
        auto* page = new QWidget();
        page->setObjectName(QString::fromLatin1(credit.page));
        auto* box = new QVBoxLayout(page);
        auto* row = new QHBoxLayout();
        auto* licence = new QLabel(page);
        licence->setObjectName(QString::fromLatin1(credit.licenceLabel));
        licence->setText(QStringLiteral("License"));
        row->addWidget(licence);
        auto* link = new QLabel(page);
        link->setObjectName(QString::fromLatin1(credit.linkLabel));
        QFont linkFont(QStringLiteral("Tahoma"));
        linkFont.setUnderline(true);
        link->setFont(linkFont);
        link->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        link->setOpenExternalLinks(true);
        link->setText(QStringLiteral("<a href=\"%1\"><span style=\"text-decoration: underline; color:#bbbbbb;\">"
                                     "Homepage</span></a>")
                          .arg(QString::fromLatin1(credit.homepage)));
        row->addWidget(link);
        box->addLayout(row);
        auto* text = new QPlainTextEdit(page);
        text->setObjectName(QString::fromLatin1(credit.textWidget));
        text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        text->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        text->setReadOnly(true);
        if (std::string(credit.page) == "uchardet") {
            text->setPlainText(QStringLiteral("is set in ufoCreditsDialog::ufoCreditsDialog"));
            uchardet_licence_text = text;
        } else {
            text->setPlainText(creditsText(credit));
        }
        box->addWidget(text);
        toolBox->addItem(page, QString::fromLatin1(credit.title));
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
    retranslateUi(form);
    toolBox->layout()->setSpacing(3);
    toolBox->setCurrentIndex(0);
    QMetaObject::connectSlotsByName(form);
}

void Ui_ufoCreditsDialog::retranslateUi(QDialog* form)
{
    form->setWindowTitle(QCoreApplication::translate("ufoCreditsDialog", "Credits"));
    laTitleBar->setText(QCoreApplication::translate("ufoCreditsDialog", "Credits"));
    // Of the pages' captions only these two are translated.
    for (QLabel* label : licenceLabels) {
        if (label->objectName() == QLatin1String("label_5") || label->objectName() == QLatin1String("label_49")) {
            label->setText(QCoreApplication::translate("ufoCreditsDialog", "License"));
        }
    }
    btClose->setText(QCoreApplication::translate("ufoCreditsDialog", "Close"));
}

ufoCreditsDialog::ufoCreditsDialog(QWidget* parent) : QCustomDialog(parent), ui(std::make_unique<Ui_ufoCreditsDialog>())
{
    ui->setupUi(this);
    for (const CreditsPage& page : creditsPages()) {
        if (std::string(page.page) == "uchardet") {
            ui->uchardet_licence_text->setPlainText(creditsText(page));
        }
    }
    new DragEventFilter(ui->laTitleBar, this);
}

ufoCreditsDialog::~ufoCreditsDialog() = default;

void ufoCreditsDialog::prepare()
{
    setWindowFlags(Qt::FramelessWindowHint);
    setMinimumSize(515, 400);
    installSizeGrip();
}

void ufoCreditsDialog::installSizeGrip()
{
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
    done(1);
}
