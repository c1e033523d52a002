#include "client/search/persons/match_layout.h"

#include "client/search/persons/database_image_full_screen.h"
#include "client/search/persons/match_view.h"
#include "client/viewer/layouts/layout_tag.h"
#include "common/base/strings/string_list.h"
#include "common/base/threads/thread_locks.h"
#include "common/model/analytics/images/database_image.h"
#include "common/model/analytics/persons/person.h"
#include "common/model/analytics/persons/person_list.h"
#include "common/model/analytics/process/plavik_data.h"
#include "common/model/devices/device_name_lookup.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"

#include <QByteArray>

#include <algorithm>

using vms_common::kova_core::TDatabaseImage;
using vms_common::kova_core::TKovaMatch;
using vms_common::kova_core::TPlavikMatch;

PersonMatchLayout::PersonMatchLayout()
    : fullScreen_(std::make_unique<TfoDatabaseImageFullScreen>()), ownedView_(std::make_unique<TfoMatch>())
{
    layout_.version = 2;
    layout_.panelsLoaded = true;
    view_ = ownedView_.get();
    referenceImage_.setParentWidget(view_->referenceImageWidget());
    scanImage_.setParentWidget(view_->scanImageWidget());
}

PersonMatchLayout::~PersonMatchLayout()
{
    scanImage_.setParentWidget(nullptr);
    referenceImage_.setParentWidget(nullptr);
    model_.removeView(view_);
}

void PersonMatchLayout::init()
{
    model_.addView(view_);
    layout_.sectionName = kLayoutName;
    const QByteArray tag = QByteArray::fromBase64(QByteArray::fromStdString(layoutNameTag(kLayoutName)));
    if (tag.size() == static_cast<int>(layout_.tag.size())) {
        TLayout::Tag bytes{};
        std::copy(tag.begin(), tag.end(), bytes.begin());
        layout_.tag = bytes;
    }
    layout_.unloadWhenHidden = false;
    layout_.reloadOnShow = false;
    layout_.callbacks().onShown = [this] {
        vms_common::logger::guardedCall("PersonMatchLayout::layoutShown", [this] { layoutShown(); });
    };
    layout_.callbacks().onHidden = [this] { shown_ = false; };
    view_->onMatchSelectionChanged = [this] { selectionChanged(); };
    view_->onServerActivated = [this] { serverChosen(); };
    referenceImage_.onDoubleClick = [this](TDatabaseImageViewer*) { showFullScreen(); };
    fullScreen_->init();
    if (onLayoutCreated) {
        onLayoutCreated(&layout_);
    }
    layout_.setContentWidget(ownedView_.release());
}

void PersonMatchLayout::hideImages()
{
    scanImage_.hide();
    referenceImage_.hide();
}

bool PersonMatchLayout::isLayoutVisible() const
{
    return view_->isVisible();
}

void PersonMatchLayout::reloadLayouts(bool setup)
{
    view_->setVisible(!setup);
}

void PersonMatchLayout::layoutShown()
{
    if (onRequestMatchList) {
        onRequestMatchList();
    }
    shown_ = true;
    view_->setServers(serverNames_);
    view_->setCurrentServerIndex(serverIndex);
    if (onServerSelected) {
        onServerSelected(view_->currentServerIndex());
    }
}

void PersonMatchLayout::serverChosen()
{
    model_.select(-1);
    hideImages();
    view_->clearMatchList();
    view_->clearPersonData();
    if (onServerSelected) {
        onServerSelected(view_->currentServerIndex());
    }
}

void PersonMatchLayout::showMatches(MatchList* matches)
{
    matches_ = matches;
    if (matches == nullptr) {
        view_->clearMatchList();
        return;
    }
    if (!shown_) {
        return;
    }
    const int selected = view_->currentRow();
    const int rowsBefore = view_->rowCount();
    const MatchRefill refill = collectMatchRows(*matches, deviceNames_, model_);
    hideImages();
    view_->clearMatchList();
    view_->clearPersonData();
    for (const MatchRow& row : refill.rows) {
        view_->addMatchRow(row.texts(), row.match, row.matchId);
    }
    view_->selectRow(matchSelectionRow(selected, rowsBefore, refill.considered, refill.listCount));
    selectionChanged();
}

void PersonMatchLayout::requestReferenceImage(int personId)
{
    if (onRequestReferenceImage) {
        onRequestReferenceImage(personId);
    } else {
        vms_common::logger::Logger::instance().warningf("Match layout: no reference image request is installed");
    }
}

void PersonMatchLayout::selectionChanged()
{
    if (matches_ == nullptr) {
        return;
    }
    kova::TReadLocker reader(*matches_->lock);
    const TKovaMatch* chosen = view_->selectedMatch();
    if (chosen == nullptr) {
        return;
    }
    // The row's match may have left the list since the rows were built, and a new match may sit at its
    // address: only a match still in the list with the row's id is followed.
    const int32_t chosenId = view_->selectedMatchId();
    auto found = std::find(matches_->begin(), matches_->end(), chosen);
    if (found == matches_->end() || (*found)->id() != chosenId) {
        return;
    }
    const TKovaMatch& match = **found;
    scanImage_.hide();
    if (onMatchSelected) {
        onMatchSelected(match);
    } else {
        vms_common::logger::Logger::instance().warningf("Match layout: no match selection handler is installed");
    }
    model_.select(match.personId());
    referenceImage_.clear();
    referenceImage_.hide();
    if (onRequestReferenceImage) {
        onRequestReferenceImage(model_.currentId());
    }
    model_.notifyViews();
    if (dynamic_cast<const TPlavikMatch*>(&match) != nullptr) {
        model_.select(match.personId());
        model_.notifyViews();
        requestReferenceImage(match.personId());
    }
}

void PersonMatchLayout::setPersonList(vms_common::kova_core::TPersonList* persons)
{
    persons_ = persons;
    model_.reload(persons);
    if (onRequestReferenceImage) {
        onRequestReferenceImage(model_.currentId());
    }
    model_.notifyViews();
}

void PersonMatchLayout::referenceImageReceived(const std::shared_ptr<TDatabaseImage>& image)
{
    if (persons_ == nullptr || image == nullptr || !image->hasData()) {
        return;
    }
    kova::TReadLocker reader(*persons_->lock);
    const vms_common::kova_core::TPerson* person = persons_->findById(model_.currentId());
    if (person == nullptr || image->secondNumber != person->id()) {
        return;
    }
    referenceImage_.setJpegData(image->jpegData().memory(), static_cast<int32_t>(image->jpegData().size()));
    referenceImage_.rotation = image->rotation % 360;
    referenceImage_.setParentWidget(view_->referenceImageWidget());
    referenceImage_.showImage();
}

void PersonMatchLayout::matchImageReceived(vms_common::kova_core::TtsDatabaseImage& image)
{
    {
        kova::TReadLocker reader(image.lock());
        scanImage_.setJpegData(image.jpegData().memory(), static_cast<int32_t>(image.jpegData().size()));
        scanImage_.rotation = image.rotation % 360;
        scanImage_.halfHeight = image.halfHeight;
        scanImage_.interlaced = image.interlaced;
    }
    scanImage_.setParentWidget(view_->scanImageWidget());
    scanImage_.showImage();
}

void PersonMatchLayout::showFullScreen()
{
    if (referenceImage_.hasData()) {
        fullScreen_->showModal(referenceImage_);
    }
}

void PersonMatchLayout::clear()
{
    matches_ = nullptr;
    view_->clearMatchList();
    view_->clearServers();
}

void PersonMatchLayout::detachReferenceImage()
{
    referenceImage_.setParentWidget(nullptr);
}
