// SetupPages: the pages of the setup mode, built by their makers in a fixed order and held until the
// setup-mode controller goes. The controller wires them and feeds them the current server; this class only
// makes, holds and hands them out. Each page is kept under its row's key (its tab's name) as the type its
// maker made it as, and reached by that type; null when its maker is empty (or the pages are not made yet).
//
//   SetupPageFactories makers;
//   makers.set<ISetupDevicesCtrl>([](const SetupPageContext& context) { return makeDevices(context.media); });
//   SetupPages pages(std::move(makers), thumbnails);
//   pages.build(media, macros);                 // once: at start, or at the first entry into the setup mode
//   if (ISetupDevicesCtrl* devices = pages.get<ISetupDevicesCtrl>()) devices->refresh();
//
// UI thread only, as the pages are.
#pragma once

#include "client/app/setup/setup_page_ctrls.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>

class IMacroCtrl;

namespace vms_common::kova_core_client {
class IMediaService;
class ImageRequester;
}  // namespace vms_common::kova_core_client

// What every maker of a setup page is given.
struct SetupPageContext {
    std::weak_ptr<vms_common::kova_core_client::IMediaService> media;
    std::weak_ptr<vms_common::kova_core_client::ImageRequester> thumbnails;
    IMacroCtrl& macros;
};

// A made page, owned, with the type it was made as: it is handed out as that type only.
class SetupMadePage {
public:
    SetupMadePage() = default;
    template <typename Page>
    explicit SetupMadePage(std::unique_ptr<Page> page)
        : page_(page.release(), [](void* made) { delete static_cast<Page*>(made); }), type_(&typeid(Page))
    {
    }

    // The page when it was made as Page; null otherwise.
    template <typename Page>
    Page* as() const
    {
        return page_ && *type_ == typeid(Page) ? static_cast<Page*>(page_.get()) : nullptr;
    }
    explicit operator bool() const { return page_ != nullptr; }

private:
    std::unique_ptr<void, void (*)(void*)> page_{nullptr, [](void*) {}};
    const std::type_info* type_ = nullptr;
};

// The makers of the setup pages by their rows' keys. A key without a maker leaves its page out.
class SetupPageFactories {
public:
    using Maker = std::function<SetupMadePage(const SetupPageContext&)>;
    using Media = std::weak_ptr<vms_common::kova_core_client::IMediaService>;
    using Thumbnails = std::weak_ptr<vms_common::kova_core_client::ImageRequester>;

    // The maker of the page reached as Page, under Page's key; `make(context)` returns a std::unique_ptr to
    // Page or to a class derived from it. Replaces the key's maker.
    template <typename Page, typename Make>
    void set(Make make)
    {
        setAt<Page>(Page::kSetupTab, std::move(make));
    }
    // The same under the given key.
    template <typename Page, typename Make>
    void setAt(const std::string& key, Make make)
    {
        makers_[key] = [make = std::move(make)](const SetupPageContext& context) {
            return SetupMadePage(std::unique_ptr<Page>(make(context)));
        };
    }
    // The maker of a page known by its tab's name alone (its row's maker), reached as ISetupPage; null
    // removes the tab's maker.
    void setTab(const std::string& tab, std::unique_ptr<ISetupPage> (*make)());
    void remove(const std::string& key) { makers_.erase(key); }
    // Whether the key has a maker.
    bool has(const std::string& key) const;
    // The key's maker; null without one.
    const Maker* find(const std::string& key) const;

private:
    std::map<std::string, Maker> makers_;
};

class SetupPages {
public:
    SetupPages(SetupPageFactories factories, std::weak_ptr<vms_common::kova_core_client::ImageRequester> thumbnails);
    // Deletes the pages in their fixed order.
    ~SetupPages();
    SetupPages(const SetupPages&) = delete;
    SetupPages& operator=(const SetupPages&) = delete;

    // Builds the pages in their fixed order and lets go of their makers; a page that fails to build takes
    // the ones built before it with it (in reverse order) and the failure propagates. Once only.
    void build(const std::weak_ptr<vms_common::kova_core_client::IMediaService>& media, IMacroCtrl& macros);
    bool made() const { return made_; }
    // Whether the setup tab's page (by its name in the setup menu) is still to be made: its maker is set and
    // the pages are not built yet.
    bool toBeMade(const std::string& tab) const;

    // The page under Page's key, when it was made as Page; null otherwise.
    template <typename Page>
    Page* get() const
    {
        return page<Page>(Page::kSetupTab);
    }
    // The page under the key, when it was made as Page; null otherwise.
    template <typename Page>
    Page* page(const std::string& key) const
    {
        const auto found = pages_.find(key);
        return found == pages_.end() ? nullptr : found->second.template as<Page>();
    }

private:
    std::map<std::string, SetupMadePage> pages_;
    // The makers of the pages still to be made, with the thumbnails they take.
    SetupPageFactories factories_;
    std::weak_ptr<vms_common::kova_core_client::ImageRequester> thumbnails_;
    bool made_ = false;
};
