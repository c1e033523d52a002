#include "client/admin/servers/tabs/server_tab_advanced_view.h"

#include "client/views/setup/setup_record_models.h"
#include "common/model/server/kova_settings.h"
#include "ui_server_tab_advanced_view.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QIntValidator>
#include <QLineEdit>

namespace {

int32_t advancedIntOf(const QLineEdit* field)
{
    // toInt gives 0 for a text that holds no number, the empty text and a lone sign included.
    return field->text().toInt(nullptr, 10);
}

std::string advancedTextOf(const QLineEdit* field)
{
    return field->text().toUtf8().toStdString();
}

void advancedCall(const std::function<void()>& callback)
{
    if (callback) {
        callback();
    }
}

void advancedSetInt(QLineEdit* field, int32_t value)
{
    field->setText(QString::number(value));
}

void advancedSetText(QLineEdit* field, const std::string& value)
{
    field->setText(QString::fromUtf8(value.data(), static_cast<int>(value.size())));
}

}  // namespace

ServerTabAdvancedView::ServerTabAdvancedView(QWidget* parent)
    : QWidget(parent), form_(std::make_unique<Ui::ServerTabAdvancedView>())
{
    form_->setupUi(this);
    pairRows();
    setValidators();
}

void ServerTabAdvancedView::pairRows()
{
    // The form holds its titles and its fields in two columns of equal rows; one grid of those rows keeps each
    // title beside its field when a field's row grows (a reason under it), and names the field by its title
    // for a screen reader.
    QHBoxLayout* row = form_->horizontalLayout;
    QVBoxLayout* titles = form_->verticalLayout;
    QVBoxLayout* fields = form_->verticalLayout_2;
    const int at = row->indexOf(titles);
    if (titles->count() != fields->count() || at < 0 || row->indexOf(fields) != at + 1) {
        return;
    }
    auto* grid = new QGridLayout();
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(row->spacing());
    grid->setVerticalSpacing(titles->spacing());
    for (int index = 0; titles->count() > 0; ++index) {
        grid->addItem(titles->takeAt(0), index, 0);
        grid->addItem(fields->takeAt(0), index, 1);
    }
    delete row->takeAt(at + 1);
    delete row->takeAt(at);
    row->insertLayout(at, grid);
}

ServerTabAdvancedView::~ServerTabAdvancedView() = default;

void ServerTabAdvancedView::setValidators()
{
    const auto tr = [](const char* text) { return QCoreApplication::translate("ServerTabAdvancedView", text); };
    // A field's rule applies while the tab shows a server's settings and the field can be edited.
    const auto applies = [this](const QLineEdit* field) {
        return [this, field] { return editable_ && field->isEnabled(); };
    };
    // The ranges are the parameters' own, so that what the field takes is what the server keeps: the
    // validator refuses keys that make no number, the check the numbers outside the range.
    const vms_common::kova_core::TKovaSettings defaults;
    const auto limit = [&](QLineEdit* field, const vms_common::param::TKVParamInteger* parameter, const char* what) {
        field->setValidator(new QIntValidator(parameter->getMin(), parameter->getMax(), this));
        checks_.add(field, fieldNumberRule(tr(what), parameter->getMin(), parameter->getMax()))
            ->setApplies(applies(field));
    };
    limit(form_->edPlaybackLimit, defaults.PlaybackLimit, "Playback limit");
    limit(form_->edDaysToStoreMatches, defaults.DaysToStoreMatches, "Days to store matches");
    limit(form_->edDaysToStorePOSMessages, defaults.DaysToStorePOSMessages, "Days to store POS messages");
    limit(form_->edExternalDBRetentionTime, defaults.ExternalDBRetentionTime, "External database access");
    limit(form_->edPersonExpirationPeriod, defaults.PersonExpirationDate, "Person expiration period");
    limit(form_->edTranscodingQuality, defaults.TranscodingQuality, "Transcoding quality");
    limit(form_->edPreEventVideoTag, defaults.VideoTagStartOffset, "Pre event videotag");
    limit(form_->edPostEventVideoTag, defaults.PostEventVideoTag, "Post event videotag");
    limit(form_->edVideoTagMaxStorage, defaults.VideoTagMaxStorage, "VideoTag max storage");
    limit(form_->edMinimumStorage, defaults.MinimumStorage, "Minimum storage");
    limit(form_->edMinimumStorageThreshold, defaults.MinimumStorageThreshold, "Minimum storage threshold");
    limit(form_->edClipRetentionTime, defaults.ClipsRetentionTime, "Clip retention time");
    limit(form_->edClipRetentionSize, defaults.ClipsRetentionSize, "Clip retention size");
    const auto text = [&](QLineEdit* field, const char* what) {
        checks_.add(field, fieldTextRule(tr(what), kFieldNameMostCharacters, QStringLiteral(";")))
            ->setApplies(applies(field));
    };
    text(form_->edFailoverStorePath, "Failover storepath");
    text(form_->edFailoverOSUsername, "Failover OS username");
    text(form_->edFailoverOSPassword, "Failover OS password");
    text(form_->edEdgeTempPath, "Edge temp path");
    checks_.onReasonChanged = [this](const QString& reason) {
        if (onRefusalChanged) {
            onRefusalChanged(reason);
        }
    };
}

void ServerTabAdvancedView::report(QLineEdit* field, const std::function<void()>& callback)
{
    // The typed text reaches the edit slot before the field's check has seen it.
    if (FieldCheck* check = checks_.checkOf(field)) {
        check->recheck();
        if (!check->accepts()) {
            return;
        }
    }
    advancedCall(callback);
}

void ServerTabAdvancedView::update(const GenericModel* model)
{
    const auto* advanced = dynamic_cast<const ServerTabAdvancedModel*>(model);
    if (advanced == nullptr) {
        return;
    }
    Ui::ServerTabAdvancedView& form = *form_;
    for (QWidget* core :
         {static_cast<QWidget*>(form.edPlaybackLimit), static_cast<QWidget*>(form.edDaysToStoreMatches),
          static_cast<QWidget*>(form.edDaysToStorePOSMessages), static_cast<QWidget*>(form.edPersonExpirationPeriod),
          static_cast<QWidget*>(form.edPreEventVideoTag), static_cast<QWidget*>(form.edTranscodingQuality),
          static_cast<QWidget*>(form.cxMinimumStorage), static_cast<QWidget*>(form.edMinimumStorage),
          static_cast<QWidget*>(form.edMinimumStorageThreshold)}) {
        core->setEnabled(advanced->editable);
    }
    for (QWidget* row :
         {static_cast<QWidget*>(form.edMinimumStorage), static_cast<QWidget*>(form.cxMinimumStorage),
          static_cast<QWidget*>(form.edMinimumStorageThreshold), static_cast<QWidget*>(form.laMinimumStorage),
          static_cast<QWidget*>(form.laMinimumStorageEnable), static_cast<QWidget*>(form.laMinimumStorageThreshold),
          static_cast<QWidget*>(form.vsStorage), static_cast<QWidget*>(form.vsStorage2)}) {
        row->setVisible(advanced->minimumStorageSupported);
    }
    form.cxMinimumStorage->setChecked(advanced->minimumStorageEnabled);
    advancedSetInt(form.edPlaybackLimit, advanced->playbackLimit);
    advancedSetInt(form.edDaysToStoreMatches, advanced->daysToStoreMatches);
    advancedSetInt(form.edDaysToStorePOSMessages, advanced->daysToStorePOSMessages);
    advancedSetInt(form.edExternalDBRetentionTime, advanced->externalDBRetentionTime);
    advancedSetInt(form.edPersonExpirationPeriod, advanced->personExpirationPeriod);
    advancedSetInt(form.edTranscodingQuality, advanced->transcodingQuality);
    advancedSetInt(form.edPreEventVideoTag, advanced->preEventVideoTag);
    advancedSetInt(form.edPostEventVideoTag, advanced->postEventVideoTag);
    advancedSetInt(form.edVideoTagMaxStorage, advanced->videoTagMaxStorage);
    advancedSetInt(form.edMinimumStorage, advanced->minimumStorage);
    advancedSetInt(form.edMinimumStorageThreshold, advanced->minimumStorageThreshold);
    advancedSetInt(form.edClipRetentionTime, advanced->clipRetentionTime);
    advancedSetInt(form.edClipRetentionSize, advanced->clipRetentionSize);
    advancedSetText(form.edFailoverStorePath, advanced->failoverStorePath);
    advancedSetText(form.edFailoverOSUsername, advanced->failoverOSUsername);
    advancedSetText(form.edFailoverOSPassword, advanced->failoverOSPassword);
    advancedSetText(form.edEdgeTempPath, advanced->edgeTempPath);
    editable_ = advanced->editable;
    checks_.recheckAll();
}

int32_t ServerTabAdvancedView::playbackLimit() const
{
    return advancedIntOf(form_->edPlaybackLimit);
}

int32_t ServerTabAdvancedView::daysToStoreMatches() const
{
    return advancedIntOf(form_->edDaysToStoreMatches);
}

int32_t ServerTabAdvancedView::daysToStorePOSMessages() const
{
    return advancedIntOf(form_->edDaysToStorePOSMessages);
}

int32_t ServerTabAdvancedView::externalDBRetentionTime() const
{
    return advancedIntOf(form_->edExternalDBRetentionTime);
}

int32_t ServerTabAdvancedView::personExpirationPeriod() const
{
    return advancedIntOf(form_->edPersonExpirationPeriod);
}

int32_t ServerTabAdvancedView::transcodingQuality() const
{
    return advancedIntOf(form_->edTranscodingQuality);
}

int32_t ServerTabAdvancedView::preEventVideoTag() const
{
    return advancedIntOf(form_->edPreEventVideoTag);
}

int32_t ServerTabAdvancedView::postEventVideoTag() const
{
    return advancedIntOf(form_->edPostEventVideoTag);
}

int32_t ServerTabAdvancedView::videoTagMaxStorage() const
{
    return advancedIntOf(form_->edVideoTagMaxStorage);
}

bool ServerTabAdvancedView::minimumStorageEnabled() const
{
    return form_->cxMinimumStorage->isChecked();
}

int32_t ServerTabAdvancedView::minimumStorage() const
{
    return advancedIntOf(form_->edMinimumStorage);
}

int32_t ServerTabAdvancedView::minimumStorageThreshold() const
{
    return advancedIntOf(form_->edMinimumStorageThreshold);
}

int32_t ServerTabAdvancedView::clipRetentionTime() const
{
    return advancedIntOf(form_->edClipRetentionTime);
}

int32_t ServerTabAdvancedView::clipRetentionSize() const
{
    return advancedIntOf(form_->edClipRetentionSize);
}

std::string ServerTabAdvancedView::failoverStorePath() const
{
    return advancedTextOf(form_->edFailoverStorePath);
}

std::string ServerTabAdvancedView::failoverOSUsername() const
{
    return advancedTextOf(form_->edFailoverOSUsername);
}

std::string ServerTabAdvancedView::failoverOSPassword() const
{
    return advancedTextOf(form_->edFailoverOSPassword);
}

std::string ServerTabAdvancedView::edgeTempPath() const
{
    return advancedTextOf(form_->edEdgeTempPath);
}

void ServerTabAdvancedView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        form_->retranslateUi(this);
    }
    QWidget::changeEvent(event);
}

void ServerTabAdvancedView::on_edPlaybackLimit_textEdited(const QString& /*text*/)
{
    report(form_->edPlaybackLimit, onPlaybackLimitEdited);
}

void ServerTabAdvancedView::on_edDaysToStoreMatches_textEdited(const QString& /*text*/)
{
    report(form_->edDaysToStoreMatches, onDaysToStoreMatchesEdited);
}

void ServerTabAdvancedView::on_edDaysToStorePOSMessages_textEdited(const QString& /*text*/)
{
    report(form_->edDaysToStorePOSMessages, onDaysToStorePOSMessagesEdited);
}

void ServerTabAdvancedView::on_edPersonExpirationPeriod_textEdited(const QString& /*text*/)
{
    report(form_->edPersonExpirationPeriod, onPersonExpirationPeriodEdited);
}

void ServerTabAdvancedView::on_edPreEventVideoTag_textEdited(const QString& /*text*/)
{
    report(form_->edPreEventVideoTag, onPreEventVideoTagEdited);
}

void ServerTabAdvancedView::on_edTranscodingQuality_textEdited(const QString& /*text*/)
{
    report(form_->edTranscodingQuality, onTranscodingQualityEdited);
}

void ServerTabAdvancedView::on_edMinimumStorage_textEdited(const QString& /*text*/)
{
    report(form_->edMinimumStorage, onMinimumStorageEdited);
}

void ServerTabAdvancedView::on_edMinimumStorageThreshold_textEdited(const QString& /*text*/)
{
    report(form_->edMinimumStorageThreshold, onMinimumStorageThresholdEdited);
}

void ServerTabAdvancedView::on_cxMinimumStorage_clicked()
{
    advancedCall(onMinimumStorageEnabledClicked);
}

void ServerTabAdvancedView::on_btRestartServer_clicked()
{
    advancedCall(onRestartServerClicked);
}

void ServerTabAdvancedView::on_edClipRetentionTime_textEdited(const QString& /*text*/)
{
    report(form_->edClipRetentionTime, onClipRetentionTimeEdited);
}

void ServerTabAdvancedView::on_edClipRetentionSize_textEdited(const QString& /*text*/)
{
    report(form_->edClipRetentionSize, onClipRetentionSizeEdited);
}

void ServerTabAdvancedView::on_edFailoverStorePath_textEdited(const QString& /*text*/)
{
    report(form_->edFailoverStorePath, onFailoverStorePathEdited);
}

void ServerTabAdvancedView::on_edFailoverOSUsername_textEdited(const QString& /*text*/)
{
    report(form_->edFailoverOSUsername, onFailoverOSUsernameEdited);
}

void ServerTabAdvancedView::on_edFailoverOSPassword_textEdited(const QString& /*text*/)
{
    report(form_->edFailoverOSPassword, onFailoverOSPasswordEdited);
}

void ServerTabAdvancedView::on_edExternalDBRetentionTime_textEdited(const QString& /*text*/)
{
    report(form_->edExternalDBRetentionTime, onExternalDBRetentionTimeEdited);
}

void ServerTabAdvancedView::on_edEdgeTempPath_textEdited(const QString& /*text*/)
{
    report(form_->edEdgeTempPath, onEdgeTempPathEdited);
}

void ServerTabAdvancedView::on_edPostEventVideoTag_textEdited(const QString& /*text*/)
{
    report(form_->edPostEventVideoTag, onPostEventVideoTagEdited);
}

void ServerTabAdvancedView::on_edVideoTagMaxStorage_textEdited(const QString& /*text*/)
{
    report(form_->edVideoTagMaxStorage, onVideoTagMaxStorageEdited);
}
