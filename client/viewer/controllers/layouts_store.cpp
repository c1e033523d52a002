#include "client/viewer/controllers/layouts_store.h"

#include "client/viewer/controllers/kept_layout_sections.h"
#include "client/viewer/layouts/layout.h"
#include "client/viewer/layouts/layout_lists.h"
#include "common/base/ini/ini_file.h"
#include "common/base/text/text_conversions.h"

#include <QCoreApplication>
#include <QEvent>

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace {

// Told by the worker that a parse is done; takes the result on its own thread. The event itself carries
// nothing: the result is handed over under the store's mutex.
class LayoutsStoreReceiver : public QObject {
public:
    static constexpr QEvent::Type kParsed = static_cast<QEvent::Type>(QEvent::User + 0x4c54);
    explicit LayoutsStoreReceiver(std::function<void()> take) : take_(std::move(take)) {}

protected:
    void customEvent(QEvent* event) override
    {
        (void)event;
        take_();
    }

private:
    std::function<void()> take_;
};

}  // namespace

LayoutsStore::LayoutsStore(std::shared_ptr<kova::TIniFile> ini, std::function<void()> apply)
    : ini_(std::move(ini)), apply_(std::move(apply)),
      receiver_(std::make_unique<LayoutsStoreReceiver>([this] { takeParsed(); }))
{
}

LayoutsStore::~LayoutsStore()
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        request_.reset();
    }
    wake_.notify_all();
    if (worker_.joinable()) {
        worker_.join();
    }
}

void LayoutsStore::setText(const std::string& text)
{
    const uint64_t generation = ++generation_;
    if (text.size() <= kOffThreadBytes) {
        // Whatever the worker still parses is older now: dropped when it comes.
        pendingGeneration_ = 0;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            request_.reset();
        }
        ini_->setText(text);
        written_.reset();
        apply_();
        if (onApplied) {
            onApplied();
        }
        return;
    }
    startWorker();
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // A text not yet taken by the worker is replaced: it would never be applied.
        request_.emplace(generation, text);
    }
    wake_.notify_one();
    pendingGeneration_ = generation;
}

void LayoutsStore::startWorker()
{
    if (!worker_.joinable()) {
        worker_ = std::thread([this] { workerLoop(); });
    }
}

void LayoutsStore::workerLoop()
{
    while (true) {
        std::pair<uint64_t, std::string> request{0, std::string()};
        std::shared_ptr<kova::TIniFile> old;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || request_.has_value() || old_ != nullptr; });
            if (stopping_) {
                return;
            }
            old = std::move(old_);
            if (request_) {
                request = std::move(*request_);
                request_.reset();
            }
        }
        // The content a newer text replaced goes here, in the arena the worker most likely made it in.
        old.reset();
        if (request.first == 0) {
            continue;
        }
        auto ini = std::make_shared<kova::TIniFile>(nullptr, false);
        ini->setText(request.second);
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            // An older result not yet taken is replaced: it would never be applied.
            result_.emplace(request.first, std::move(ini));
        }
        // Delivered on the receiver's thread; dropped with the receiver when the store goes first.
        QCoreApplication::postEvent(receiver_.get(), new QEvent(LayoutsStoreReceiver::kParsed));
    }
}

void LayoutsStore::takeParsed()
{
    std::optional<std::pair<uint64_t, std::shared_ptr<kova::TIniFile>>> result;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        result.swap(result_);
    }
    if (result) {
        parsed(result->first, std::move(result->second));
    }
}

void LayoutsStore::parsed(uint64_t generation, std::shared_ptr<kova::TIniFile> ini)
{
    if (generation != generation_ || generation != pendingGeneration_) {
        release(std::move(ini));
        return;  // A newer text was given meanwhile.
    }
    pendingGeneration_ = 0;
    written_.reset();
    *ini_ = std::move(*ini);
    apply_();
    // The old content, now in ini.
    release(std::move(ini));
    if (onApplied) {
        onApplied();
    }
}

void LayoutsStore::release(std::shared_ptr<kova::TIniFile> ini)
{
    if (!worker_.joinable()) {
        return;
    }
    std::shared_ptr<kova::TIniFile> earlier;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        earlier = std::move(old_);
        old_ = std::move(ini);
    }
    wake_.notify_one();
}

// ---- Writing

LayoutsStore::LayoutHead LayoutsStore::headOf(const TLayout& layout)
{
    LayoutHead head;
    head.layout = &layout;
    head.ini = layout.iniFile.get();
    head.name = layout.sectionName;
    head.id = layout.id;
    head.tag = layout.tag;
    head.version = layout.version;
    head.gridSize = layout.gridSize;
    head.width = layout.width;
    head.height = layout.height;
    head.snapToGrid = layout.snapToGrid;
    head.fixedResolution = layout.fixedResolution;
    head.hasTargetMode = layout.hasTargetMode;
    head.panelsLoaded = layout.panelsLoaded;
    return head;
}

bool LayoutsStore::sameHead(const TLayout& layout, const LayoutHead& head)
{
    return head.layout == &layout && head.ini == layout.iniFile.get() && head.panelsLoaded == layout.panelsLoaded &&
           head.gridSize == layout.gridSize && head.width == layout.width && head.height == layout.height &&
           head.snapToGrid == layout.snapToGrid && head.fixedResolution == layout.fixedResolution &&
           head.hasTargetMode == layout.hasTargetMode && head.version == layout.version && head.tag == layout.tag &&
           head.name == layout.sectionName && head.id == layout.id;
}

const std::string& LayoutsStore::write(const std::shared_ptr<kova::TIniFile>& ini, LayoutList& layouts,
                                       const KeptLayoutSections& kept, bool buildUnshown)
{
    if (!writeChanged(ini, layouts, buildUnshown)) {
        writeAll(ini, layouts, kept, buildUnshown);
    }
    return written_->text;
}

void LayoutsStore::writeAll(const std::shared_ptr<kova::TIniFile>& ini, LayoutList& layouts,
                            const KeptLayoutSections& kept, bool buildUnshown)
{
    written_ = std::make_unique<Text>();
    Text& written = *written_;
    written.ini = ini.get();
    // A layout whose panels were never loaded cannot have changed them: its section stays as it was read,
    // with only what the layout itself holds written again, instead of building its panels to write them
    // back (for thousands of layouts seconds of work, and panels kept ever after).
    std::unordered_set<std::string> untouched;
    // Without buildUnshown, the sections of the other layouts never shown stay whole as they were read.
    std::unordered_set<std::string> asRead;
    for (TLayout* layout : layouts) {
        if (layout->iniFile == ini && layout->keepsSectionAsRead()) {
            untouched.insert(layout->sectionName);
        } else if (!buildUnshown && !layout->panelsLoaded && layout->iniFile == ini &&
                   ini->sectionExists(layout->sectionName)) {
            asRead.insert(layout->sectionName);
        } else if (!layout->panelsLoaded) {
            // Read before its section goes.
            layout->loadPanelsFromIni(true);
        }
    }
    for (const std::string& name : ini->getSections()) {
        if (untouched.count(name) == 0 && asRead.count(name) == 0) {
            ini->eraseSection(name);
        }
    }
    written.layouts.reserve(static_cast<size_t>(layouts.Count()));
    for (TLayout* layout : layouts) {
        LayoutEntry entry;
        if (!layout->panelsLoaded && asRead.count(layout->sectionName) != 0) {
            entry.how = Written::AsRead;
        } else if (!layout->panelsLoaded && untouched.count(layout->sectionName) != 0) {
            layout->saveHeaderToIni(*ini);
            entry.how = Written::Head;
        } else {
            layout->saveToIni(ini);
        }
        entry.head = headOf(*layout);
        written.layouts.push_back(std::move(entry));
    }
    kept.writeBack(*ini, [&layouts](const std::string& name) { return layouts.findByName(name) != nullptr; });
    // The ini keeps its sections in a hash map, whose order follows the history of its changes: the text
    // takes them by name instead (as the layouts are sorted), so the same layouts always give the same text.
    std::vector<std::string> names = ini->getSections();
    if (names.empty()) {
        written.text = ini->getText();
        written.layouts.clear();
        written.ini = nullptr;
        return;
    }
    // Each name lowered once, not at every comparison.
    std::vector<std::pair<std::string, std::string>> order;
    order.reserve(names.size());
    for (std::string& name : names) {
        std::string lower = kova::lowerCase(name);
        order.emplace_back(std::move(lower), std::move(name));
    }
    std::sort(order.begin(), order.end());
    std::unordered_map<std::string, size_t> sectionOf;
    sectionOf.reserve(order.size());
    written.sections.reserve(order.size());
    for (auto& entry : order) {
        Section section;
        section.offset = written.text.size();
        ini->appendSectionText(entry.second, written.text);
        section.length = written.text.size() - section.offset;
        sectionOf.emplace(entry.second, written.sections.size());
        section.name = std::move(entry.second);
        written.sections.push_back(std::move(section));
    }
    // Each layout's section, to write again alone; two layouts of one name share a section, which only a
    // whole write keeps right.
    std::vector<bool> owned(written.sections.size(), false);
    for (LayoutEntry& entry : written.layouts) {
        const auto found = sectionOf.find(entry.head.name);
        if (found == sectionOf.end() || owned[found->second]) {
            written.layouts.clear();
            written.ini = nullptr;
            return;
        }
        owned[found->second] = true;
        entry.section = found->second;
    }
    for (size_t i = 0; i < written.layouts.size(); ++i) {
        if (written.layouts[i].how == Written::Whole) {
            written.whole.push_back(i);
        }
    }
    noteWritten(layouts);
}

void LayoutsStore::noteWritten(LayoutList& layouts)
{
    Text& written = *written_;
    written.order.assign(layouts.begin(), layouts.end());
    written.anyAsRead = false;
    for (size_t i = 0; i < written.layouts.size(); ++i) {
        const Written how = written.layouts[i].how;
        written.anyAsRead = written.anyAsRead || how == Written::AsRead;
        layouts[i]->changeMark.watch(how != Written::Whole);
    }
    written.changes = LayoutChangeMark::changes();
}

bool LayoutsStore::sameOrder(const LayoutList& layouts) const
{
    const std::vector<TLayout*>& order = written_->order;
    if (order.size() != static_cast<size_t>(layouts.Count())) {
        return false;
    }
    // Arrays of pointers of one type: std::equal compares them as bytes, a few instructions for thousands.
    return std::equal(order.begin(), order.end(), layouts.begin());
}

bool LayoutsStore::writeChanged(const std::shared_ptr<kova::TIniFile>& ini, LayoutList& layouts, bool buildUnshown)
{
    if (!written_ || written_->ini == nullptr || written_->ini != ini.get() ||
        written_->layouts.size() != static_cast<size_t>(layouts.Count())) {
        return false;
    }
    // No layout but those written whole changed since (each other one is watched): only those are
    // written again, without looking at the thousands of others.
    if (written_->changes == LayoutChangeMark::changes() && !(buildUnshown && written_->anyAsRead) &&
        sameOrder(layouts)) {
        for (size_t i : written_->whole) {
            const TLayout* layout = layouts[i];
            if (!layout->panelsLoaded || layout->iniFile.get() != ini.get() ||
                layout->sectionName != written_->layouts[i].head.name) {
                return false;
            }
        }
        const std::vector<size_t> whole = written_->whole;
        rewriteWhole(ini, layouts, whole);
        return true;
    }
    std::vector<size_t> whole;
    const size_t count = written_->layouts.size();
    // Thousands of layouts lie all over the heap: the fields compared are asked for a few layouts ahead.
    constexpr size_t kAhead = 8;
    for (size_t i = 0; i < count; ++i) {
        if (i + kAhead < count) {
            const TLayout* next = layouts[i + kAhead];
            __builtin_prefetch(&next->tag);
            __builtin_prefetch(&next->sectionName);
            __builtin_prefetch(&written_->layouts[i + kAhead]);
        }
        const TLayout* layout = layouts[i];
        const LayoutEntry& entry = written_->layouts[i];
        if (entry.how == Written::Whole) {
            // Written from its panels again: the same layout, still of the same name and ini.
            if (entry.head.layout != layout || !layout->panelsLoaded || layout->iniFile.get() != ini.get() ||
                layout->sectionName != entry.head.name) {
                return false;
            }
            whole.push_back(i);
        } else if ((entry.how == Written::AsRead && buildUnshown) || !sameHead(*layout, entry.head)) {
            // Shown, renamed, given other values or to be built now: the whole text is written again.
            return false;
        }
    }
    rewriteWhole(ini, layouts, whole);
    written_->whole = whole;
    noteWritten(layouts);
    return true;
}

void LayoutsStore::rewriteWhole(const std::shared_ptr<kova::TIniFile>& ini, LayoutList& layouts,
                                const std::vector<size_t>& whole)
{
    for (size_t i : whole) {
        TLayout* layout = layouts[i];
        LayoutEntry& entry = written_->layouts[i];
        ini->eraseSection(layout->sectionName);
        layout->saveToIni(ini);
        std::string section;
        ini->appendSectionText(layout->sectionName, section);
        replaceSection(entry.section, section);
        entry.head = headOf(*layout);
    }
}

void LayoutsStore::replaceSection(size_t index, const std::string& text)
{
    Section& section = written_->sections[index];
    std::string& all = written_->text;
    if (text.size() == section.length) {
        if (std::memcmp(all.data() + section.offset, text.data(), text.size()) != 0) {
            std::memcpy(all.data() + section.offset, text.data(), text.size());
        }
        return;
    }
    all.replace(section.offset, section.length, text);
    const size_t end = section.offset + text.size();
    section.length = text.size();
    size_t offset = end;
    for (size_t i = index + 1; i < written_->sections.size(); ++i) {
        written_->sections[i].offset = offset;
        offset += written_->sections[i].length;
    }
}
