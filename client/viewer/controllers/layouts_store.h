// LayoutsStore: the operator's layouts text in and out of the layouts ini. A text over kOffThreadBytes is
// parsed on a worker thread while the old layouts stay shown; the parsed ini is handed to the owner on the
// UI thread in one step, and of texts that overtake each other only the newest is ever applied. Saving
// writes again only the sections of the layouts that may have changed and keeps the text of the others.
//
//   LayoutsStore store(ini, [&] { readLayouts(); });  // ini: the layouts ini, holding the new text
//   store.setText(userServerText);                 // small: applied before it returns; large: later
//   const std::string& text = store.write(*ini, layouts, kept, true);   // what the user server stores
//
// Everything but the worker's parse runs on the UI thread.
#pragma once

#include <QObject>

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class KeptLayoutSections;
class LayoutList;
class TLayout;

namespace kova {
class TIniFile;
}

class LayoutsStore {
public:
    // Texts longer than this are parsed off the UI thread.
    static constexpr size_t kOffThreadBytes = 256 * 1024;

    // The ini takes every text applied (on the UI thread, in one step), then apply runs.
    LayoutsStore(std::shared_ptr<kova::TIniFile> ini, std::function<void()> apply);
    ~LayoutsStore();
    LayoutsStore(const LayoutsStore&) = delete;
    LayoutsStore& operator=(const LayoutsStore&) = delete;

    // Parses the text and applies it: at once when it is small, else on the worker thread and applied from
    // the event loop. A text given later wins over one still being parsed, which is then never applied.
    void setText(const std::string& text);
    // A text is being parsed off the UI thread and not yet applied.
    bool parsing() const { return pendingGeneration_ != 0; }
    // Runs after every application (at once or from the event loop); may be empty.
    std::function<void()> onApplied;

    // The layouts text of the layouts in list order and the kept sections, sorted by name, as the layouts
    // ini holds it afterwards: every layout written into it (a layout whose panels were never loaded keeps
    // their keys as read; without buildUnshown, one whose section would change without loading its panels
    // keeps its section as read), sections no layout owns erased, the kept ones written back. The
    // reference stays valid until the next write or forgetWritten.
    const std::string& write(const std::shared_ptr<kova::TIniFile>& ini, LayoutList& layouts,
                             const KeptLayoutSections& kept, bool buildUnshown);
    // The next write writes every section again: the ini or the layouts changed other than by write.
    void forgetWritten() { written_.reset(); }

private:
    // What the section of a layout whose panels were never loaded is written from.
    struct LayoutHead {
        const TLayout* layout = nullptr;  // Not owned.
        const kova::TIniFile* ini = nullptr;  // Not owned.
        std::string name;
        std::string id;
        std::array<uint8_t, 16> tag{};
        int32_t version = 0;
        int32_t gridSize = 0;
        int32_t width = 0;
        int32_t height = 0;
        bool snapToGrid = false;
        bool fixedResolution = false;
        bool hasTargetMode = false;
        bool panelsLoaded = false;
    };
    // How write left a layout's section: its own keys written over the panels' as read, its section as
    // read, or written whole from the loaded panels.
    enum class Written : uint8_t { Head, AsRead, Whole };
    struct LayoutEntry {
        LayoutHead head;
        Written how = Written::Whole;
        size_t section = 0;  // Index into Text::sections.
    };
    struct Section {
        std::string name;
        size_t offset = 0;
        size_t length = 0;
    };
    // The text last written and where each section lies in it.
    struct Text {
        const kova::TIniFile* ini = nullptr;  // Not owned.
        std::string text;
        std::vector<Section> sections;
        std::vector<LayoutEntry> layouts;
        // The layouts in list order, and those written whole from their panels (indexes into layouts).
        std::vector<TLayout*> order;  // Not owned.
        std::vector<size_t> whole;
        // A layout's section was kept as read (a save that builds every layout writes it again).
        bool anyAsRead = false;
        // LayoutChangeMark::changes() when written: while it stays, no layout but those written whole
        // changed, and only those need writing again.
        uint64_t changes = 0;
    };

    static LayoutHead headOf(const TLayout& layout);
    static bool sameHead(const TLayout& layout, const LayoutHead& head);
    void writeAll(const std::shared_ptr<kova::TIniFile>& ini, LayoutList& layouts, const KeptLayoutSections& kept,
                  bool buildUnshown);
    // Only the sections of the layouts whose panels are loaded written again; false (nothing written) when
    // a layout changed so that the whole text must be written.
    bool writeChanged(const std::shared_ptr<kova::TIniFile>& ini, LayoutList& layouts, bool buildUnshown);
    void replaceSection(size_t index, const std::string& text);
    // The sections of the layouts written whole (indexes into the layouts) written again from their panels.
    void rewriteWhole(const std::shared_ptr<kova::TIniFile>& ini, LayoutList& layouts,
                      const std::vector<size_t>& whole);
    // Notes the layouts' order, watches those not written whole and takes the count of changes.
    void noteWritten(LayoutList& layouts);
    // The layouts are those last written, in the same order.
    bool sameOrder(const LayoutList& layouts) const;

    void startWorker();
    void workerLoop();
    // On the UI thread: the worker's newest result, when there is one, to parsed.
    void takeParsed();
    void parsed(uint64_t generation, std::shared_ptr<kova::TIniFile> ini);
    // Lets the worker free a parsed ini no longer needed (thousands of sections), off the UI thread.
    void release(std::shared_ptr<kova::TIniFile> ini);

    std::shared_ptr<kova::TIniFile> ini_;
    std::function<void()> apply_;
    std::unique_ptr<Text> written_;

    // The generation of the newest text given; 0 while no text waits for its parse.
    uint64_t generation_ = 0;
    uint64_t pendingGeneration_ = 0;
    // Receives the worker's results on the UI thread; a result arriving after the store went is dropped.
    std::unique_ptr<QObject> receiver_;

    // Guarded by mutex_.
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<std::pair<uint64_t, std::string>> request_;
    std::optional<std::pair<uint64_t, std::shared_ptr<kova::TIniFile>>> result_;
    // The content a newly applied text replaced, for the worker to let go.
    std::shared_ptr<kova::TIniFile> old_;
    bool stopping_ = false;
    // Started with the first large text.
    std::thread worker_;
};
