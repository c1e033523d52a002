/*
 * Builds one row of the monitor list from code, fills it from a monitor and sends clicks on with
 * the monitor's tag. setupUi has to run first: it creates the widgets with placeholder texts and
 * connects the click slots through the object names. showMonitor then copies the monitor's state
 * into the widgets and stores the tag, and it runs again after a change. The handlers never touch
 * the monitor themselves; they hand tag_ to the interaction, which looks the monitor up.
 */
#include "client/monitors/setup/monitor_row_view.h"

#include "client/mainwindow/forms/form_parts.h"
#include "client/monitors/kova_monitor.h"
#include "client/monitors/setup/monitor_interaction.h"
#include "client/widgets/controls/custom_label.h"

#include <QCoreApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// The resolution of a local monitor in its screen's own pixels: the monitor keeps the device-independent size
// its windows are placed by, which is half of it at 200 %. Another client's monitor is shown as it was sent.
QString resolutionText(const TKovaMonitor& monitor)
{
    // The ratio stays 1.0 for monitors that are not local and for a screen index outside Qt's
    // current list, so the stored size is then shown as it is. For a local monitor of 1536 x 864
    // on a screen with ratio 1.25 the text is "1920 x 1080"; qRound takes care of products that
    // are not whole.
    qreal ratio = 1.0;
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (monitor.kind() == 0 && monitor.screenIndex() >= 0 && monitor.screenIndex() < screens.size()) {
        ratio = screens.at(monitor.screenIndex())->devicePixelRatio();
    }
    return QStringLiteral("%1 x %2").arg(qRound(monitor.width() * ratio)).arg(qRound(monitor.height() * ratio));
}

// The style of a cell between two others: a transparent base border, then the two sides.
const QString kMonitorRowSides = QStringLiteral(
    "border: 1px solid transparent;\nborder-left: 1px solid #404040;\nborder-right: 1px solid #242424;\n");

QCustomLabel* monitorRowLabel(QWidget* parent, const char* name, const QRect& geometry, const char* text)
{
    auto* label = new QCustomLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    // The label is placed by fixed coordinates and is in no layout, so it does not follow when its
    // cell changes size. A new cell width needs new rectangles in setupUi.
    label->setGeometry(geometry);
    label->setText(QString::fromLatin1(text));
    setWindowTextInAllGroups(label, QColor(0x80, 0x80, 0x80));
    return label;
}

QPushButton* monitorRowButton(QFrame* parent, const char* name, QSizePolicy::Policy vertical, const QString& style)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setSizePolicy(QSizePolicy::Minimum, vertical);
    // Checkable, so that clicked carries the new on or off state to the slots.
    button->setCheckable(true);
    button->setChecked(false);
    button->setText(QString());
    button->setStyleSheet(style);
    return button;
}

}  // namespace

void Ui_MonitorRowView::setupUi(QWidget* form)
{
    if (form->objectName().isEmpty()) {
        form->setObjectName(QStringLiteral("MonitorRowView"));
    }
    // The fixed cells take 58 + 43 + 43 + 43 + 130 = 317 of the 738 pixels. With no spacing or
    // margins, 421 are left for paProperties, whose last label ends at 291 + 121 = 412. Widening a
    // cell by more than 9 pixels would cut into the address.
    form->setFixedSize(738, 38);
    form->setStyleSheet(QString());
    horizontalLayout = formBox<QHBoxLayout>(form, "horizontalLayout", 0, QMargins(0, 0, 0, 0));

    paNr = new QCustomLabel(form);
    paNr->setObjectName(QStringLiteral("paNr"));
    paNr->setFixedWidth(58);
    paNr->setStyleSheet(QStringLiteral("border: 1px solid transparent;\nborder-right: 1px solid #242424;\n"
                                       "background-image: url(:/images/monitor.png);\n"
                                       "background-repeat: no-repeat;\nbackground-position: center;"));
    verticalLayout = formBox<QVBoxLayout>(paNr, "verticalLayout", -1, QMargins(-1, -1, -1, -1));
    laMonitorNr = new QLabel(paNr);
    laMonitorNr->setObjectName(QStringLiteral("laMonitorNr"));
    laMonitorNr->setStyleSheet(QString());
    laMonitorNr->setAlignment(Qt::AlignCenter);
    verticalLayout->addWidget(laMonitorNr);
    horizontalLayout->addWidget(paNr);

    frStart = styledPanel(form, "frStart");
    frStart->setFixedWidth(43);
    frStart->setStyleSheet(kMonitorRowSides);
    horizontalLayout_3 = formBox<QHBoxLayout>(frStart, "horizontalLayout_3", 6, QMargins(0, 0, 0, 0));
    // The order of the rules matters: checked and disabled weigh the same in a Qt style sheet, so
    // the later one wins and a disabled button shows no picture even while checked.
    pbStart = monitorRowButton(
        frStart, "pbStart", QSizePolicy::MinimumExpanding,
        QStringLiteral("QPushButton { border: none; background: transparent; background-repeat: no-repeat; "
                       "background-position: center; background-image: url(\":/mapIcons/images/map "
                       "icons/homeDisabled.png\"); }\nQPushButton:checked { background-image: "
                       "url(\":/mapIcons/images/map icons/homeSelected.png\"); }\nQPushButton:disabled { "
                       "background-image: none; }"));
    horizontalLayout_3->addWidget(pbStart);
    horizontalLayout->addWidget(frStart);

    paActive = styledPanel(form, "paActive");
    paActive->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    paActive->setFixedWidth(43);
    paActive->setStyleSheet(kMonitorRowSides);
    horizontalLayout_2 = formBox<QHBoxLayout>(paActive, "horizontalLayout_2", -1, QMargins(0, 0, 0, 0));
    imActive = monitorRowButton(
        paActive, "imActive", QSizePolicy::Expanding,
        // The off and on pictures come from the application's style sheet.
        QStringLiteral("QPushButton { border: none; background-color: transparent; background-repeat: no-repeat; "
                       "background-position: center; }\nQPushButton:disabled { background-image: "
                       "url(:/Buttons/images/monitor_disabled.png); }"));
    horizontalLayout_2->addWidget(imActive);
    horizontalLayout->addWidget(paActive);

    paStatus = new QCustomLabel(form);
    paStatus->setObjectName(QStringLiteral("paStatus"));
    paStatus->setFixedWidth(43);
    paStatus->setAlignment(Qt::AlignCenter);
    paStatus->setStyleSheet(kMonitorRowSides + QStringLiteral("font-size: 25px;"));
    verticalLayout_2 = formBox<QVBoxLayout>(paStatus, "verticalLayout_2", -1, QMargins(-1, -1, -1, -1));
    // A child of paStatus, so the picture and the text mark share one cell; showMonitor makes sure
    // that they do not appear together.
    paIsVideowall = new QCustomLabel(paStatus);
    paIsVideowall->setObjectName(QStringLiteral("paIsVideowall"));
    paIsVideowall->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::MinimumExpanding);
    paIsVideowall->setAlignment(Qt::AlignCenter);
    paIsVideowall->setStyleSheet(
        // The picture comes from the application's style sheet.
        QStringLiteral("border-left: 1px solid #404040;\nborder-right: 1px solid #242424;\nbackground-color: "
                       "transparent;\nbackground-repeat: no-repeat;\nbackground-position: center;"));
    verticalLayout_2->addWidget(paIsVideowall);
    horizontalLayout->addWidget(paStatus);

    paMonitorName = new QCustomLabel(form);
    paMonitorName->setObjectName(QStringLiteral("paMonitorName"));
    paMonitorName->setFixedWidth(130);
    paMonitorName->setStyleSheet(kMonitorRowSides + QStringLiteral("background: transparent;"));
    laMonitorName = monitorRowLabel(paMonitorName, "laMonitorName", QRect(10, 0, 111, 41), "...");
    horizontalLayout->addWidget(paMonitorName);

    paProperties = new QCustomLabel(form);
    paProperties->setObjectName(QStringLiteral("paProperties"));
    paProperties->setStyleSheet(kMonitorRowSides);
    laResolution = monitorRowLabel(paProperties, "laResolution", QRect(10, 0, 101, 38), "0 x 0");
    laType = monitorRowLabel(paProperties, "laType", QRect(146, 0, 111, 38), "0");
    laAddress = monitorRowLabel(paProperties, "laAddress", QRect(291, 0, 121, 38), "0.0.0.0");
    horizontalLayout->addWidget(paProperties);

    // Comes after the widgets are made, since it dereferences their pointers.
    retranslateUi(form);
    // Qt looks for children by object name and connects them to slots named on_<object
    // name>_<signal>. The names "imActive", "pbStart" and "paStatus" are therefore part of the
    // click handling: renaming one without its slot still compiles, but its clicks no longer
    // arrive. The children must exist by now, and form must be the object that has the slots.
    QMetaObject::connectSlotsByName(form);
}

void Ui_MonitorRowView::retranslateUi(QWidget* form)
{
    // This class is no QObject and has no tr of its own, so the context is given by name;
    // translations are found under "MonitorRowView".
    const auto tr = [](const char* text) { return QCoreApplication::translate("MonitorRowView", text); };
    form->setWindowTitle(QString());
    form->setToolTip(QString());
    // Puts the placeholder back, so showMonitor has to come after this call to show the real
    // number, as it does in the constructor.
    laMonitorNr->setText(tr("1"));
    laMonitorNr->setToolTip(tr("Monitor number"));
    pbStart->setToolTip(tr("Vexor startup monitor"));
    imActive->setToolTip(tr("Enable or disable monitor"));
    for (QWidget* widget : {static_cast<QWidget*>(laMonitorName), static_cast<QWidget*>(laResolution),
                            static_cast<QWidget*>(laType), static_cast<QWidget*>(laAddress)}) {
        widget->setToolTip(QString());
    }
}

MonitorRowView::MonitorRowView(IMonitorInteraction* interaction, TKovaMonitor* monitor, QWidget* parent)
    : QCustomWidget(parent), interaction_(interaction), ui_(std::make_unique<Ui_MonitorRowView>())
{
    ui_->setupUi(this);
    // With a null monitor the row keeps its placeholders and an empty tag.
    showMonitor(monitor);
}

MonitorRowView::~MonitorRowView() = default;

QString MonitorRowView::kindText(int kind)
{
    const char* text = "";
    switch (kind) {
    case 0:
        text = "Local";
        break;
    case 1:
        text = "Decoder";
        break;
    case 2:
        text = "Remote Vexor Client";
        break;
    case 3:
        text = "Pelmar Decoder";
        break;
    case -1:
        text = "Unknown";
        break;
    default:
        // Returns early, so a kind such as 7 gives an empty text, while -1 has a text of its own,
        // "Unknown".
        return QString();
    }
    return QCoreApplication::translate("MonitorRowView", text);
}

void MonitorRowView::showMonitor(TKovaMonitor* monitor)
{
    // Null leaves the row as it was, including the tag that clicks are sent with.
    if (monitor == nullptr) {
        return;
    }
    const std::string mark = monitor->peer().errorMark();
    // An error mark takes the place of the video-wall picture: a monitor in the wall with a mark
    // shows the mark alone, and without one the picture.
    ui_->paIsVideowall->setVisible(monitor->isInVideoWall() && mark.empty());
    ui_->paStatus->setText(QString::fromStdString(mark));
    // setChecked does not emit clicked, so filling the row never calls back into the interaction.
    // The same holds for pbStart below.
    ui_->imActive->setChecked(monitor->isActive());
    ui_->imActive->setHidden(monitor->isPrimary());
    ui_->imActive->setEnabled(true);
    // Local monitors show the startup button and no address; the others show the address and no
    // startup button.
    const bool local = monitor->kind() == 0;
    ui_->pbStart->setEnabled(local);
    ui_->pbStart->setVisible(local);
    ui_->pbStart->setChecked(monitor->isStartup());
    ui_->laAddress->setHidden(local);
    ui_->laType->setText(kindText(monitor->kind()));
    ui_->laMonitorNr->setText(QString::number(monitor->number()));
    ui_->laResolution->setText(resolutionText(*monitor));
    ui_->laAddress->setText(QString::fromStdString(monitor->address()));
    ui_->laMonitorName->setText(QString::fromStdString(monitor->name()));
    // The tag is copied and no pointer is kept, so the row can outlast its monitor: editing or
    // switching a monitor that the model no longer finds does nothing.
    tag_ = monitor->tag();
}

void MonitorRowView::on_imActive_clicked(bool checked)
{
    // Qt flips the button before it emits clicked, so checked is the state asked for, not the old
    // one.
    interaction_->setMonitorActive(tag_, checked);
}

void MonitorRowView::on_pbStart_clicked(bool checked)
{
    interaction_->setStartupMonitor(tag_, checked);
}

void MonitorRowView::on_paStatus_clicked()
{
    interaction_->showMonitorStatus(tag_);
}

void MonitorRowView::mousePressEvent(QMouseEvent* /*event*/)
{
    // The event is not looked at, so the handler does not tell mouse buttons apart. It is not
    // ignored either, so it stops here and the parent widget does not get it; selection has to go
    // through the interaction.
    interaction_->selectMonitor(tag_);
}

void MonitorRowView::mouseDoubleClickEvent(QMouseEvent* /*event*/)
{
    // Qt delivers a normal press before the double click, so the monitor is already selected when
    // its edit dialog opens.
    interaction_->editMonitor(tag_);
}
