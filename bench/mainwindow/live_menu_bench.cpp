// The monitor window's chrome against Qt's own list over the same rows (offscreen):
//
// - LiveMenuOpen: the live menu's Devices button opens the popup list over 1,000 cameras, and Layouts then
//   over 200 layouts, each list laid out and painted, then closed again; the reference is a QListView over
//   a QStandardItemModel holding the same names, given each model, shown, painted and hidden.
// - ClipProgressChanges: 1,000 event clips whose progress and then status change once each through the
//   clip-export box's hooks (status text and mean bar refreshed on every change), events processed after
//   each change, with the box's popup list open; the reference is a QListView (uniform rows) over a
//   QStandardItemModel given the same 2,000 changes.
//
// Candidate and reference run interleaved in each round, timed in thread CPU time (the machine is shared);
// the counter "cpu_ratio" is candidate / reference. Building the records is not timed.
#include "client/mainwindow/clips/total_clip_progress_view.h"
#include "client/mainwindow/menu/live_menu_view.h"
#include "tests/fakes/model_config_ctrl.h"
#include "tests/mainwindow/clip_test_record.h"

#include <QApplication>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QtTest/QTest>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kMenuBenchCameras = 1000;
constexpr int kMenuBenchLayouts = 200;
constexpr int kMenuBenchClips = 1000;

double menuBenchThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void menuBenchApplication()
{
    static int argc = 1;
    static char name[] = "live_menu_bench";
    static char* argv[] = {name, nullptr};
    if (!std::getenv("QT_QPA_PLATFORM")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    static QApplication app(argc, argv);
}

std::string menuBenchName(const char* kind, int i)
{
    char name[32];
    std::snprintf(name, sizeof name, "%s %04d", kind, i);
    return name;
}

QStandardItemModel* referenceRows(const char* kind, int count)
{
    auto* model = new QStandardItemModel();
    QList<QStandardItem*> items;
    for (int i = 0; i < count; ++i) {
        items.append(new QStandardItem(QString::fromStdString(menuBenchName(kind, i))));
    }
    model->appendColumn(items);
    return model;
}

struct MenuBenchSides {
    MenuBenchSides() : registry({{1, &layouts}, {3, &cameras}})
    {
        for (int i = 0; i < kMenuBenchCameras; ++i) {
            cameras.append("c" + std::to_string(i), menuBenchName("Camera", i));
        }
        for (int i = 0; i < kMenuBenchLayouts; ++i) {
            layouts.append("l" + std::to_string(i), menuBenchName("Layout", i));
        }
        window.resize(400, 700);
        menu = new LiveMenuView(&window);
        menu->resize(50, 650);
        window.show();
        menu->setMenu(1);
        referenceCameras.reset(referenceRows("Camera", kMenuBenchCameras));
        referenceLayouts.reset(referenceRows("Layout", kMenuBenchLayouts));
        list.resize(313, 650);
        QApplication::processEvents();
    }

    vexor::fakes::ModelConfigCtrl layouts{0, "layout"};
    vexor::fakes::ModelConfigCtrl cameras{3, "Device"};
    vexor::fakes::ConfigRegistryScope registry;
    QWidget window;
    LiveMenuView* menu = nullptr;  // Owned by the window.
    std::unique_ptr<QStandardItemModel> referenceCameras;
    std::unique_ptr<QStandardItemModel> referenceLayouts;
    QListView list;
};

void LiveMenuOpen(benchmark::State& state)
{
    menuBenchApplication();
    MenuBenchSides sides;
    double candidate = 0;
    double reference = 0;
    for (auto _ : state) {
        const double start = menuBenchThreadSeconds();
        for (QPushButton* button : {static_cast<QPushButton*>(sides.menu->form()->pbDevices),
                                    static_cast<QPushButton*>(sides.menu->form()->pbLayouts)}) {
            QTest::mousePress(button, Qt::LeftButton);
            sides.menu->resourceList().repaint();
            QApplication::processEvents();
        }
        QTest::mousePress(sides.menu->form()->pbLayouts, Qt::LeftButton);
        QApplication::processEvents();
        const double opened = menuBenchThreadSeconds();
        for (QStandardItemModel* model : {sides.referenceCameras.get(), sides.referenceLayouts.get()}) {
            sides.list.setModel(model);
            sides.list.show();
            sides.list.repaint();
            QApplication::processEvents();
        }
        sides.list.hide();
        QApplication::processEvents();
        const double shown = menuBenchThreadSeconds();
        candidate += opened - start;
        reference += shown - opened;
        benchmark::DoNotOptimize(sides.menu->resourceList().isVisible());
    }
    state.counters["cpu_ratio"] = candidate / reference;
    state.counters["menu_ms"] = candidate * 1000.0 / static_cast<double>(state.iterations());
    state.counters["qt_ms"] = reference * 1000.0 / static_cast<double>(state.iterations());
}
BENCHMARK(LiveMenuOpen)->Unit(benchmark::kMillisecond)->Iterations(20)->MeasureProcessCPUTime();

void ClipProgressChanges(benchmark::State& state)
{
    menuBenchApplication();
    vexor::fakes::BasicModelConfigCtrl<mainwindow_test::ClipTestRecord> clips(12, "eventclip");
    vexor::fakes::ConfigRegistryScope registry({{12, &clips}});
    TotalClipProgressView view;
    view.show();
    QStandardItemModel reference(kMenuBenchClips, 3);
    QListView list;
    // Rows of one height, as a careful list of clips would say; without it Qt measures every row again on
    // each change.
    list.setUniformItemSizes(true);
    list.setModel(&reference);
    list.resize(180, 302);
    list.show();
    const int progressColumn = columnIndex(&clips.model, QStringLiteral("progress"));
    const int statusColumn = columnIndex(&clips.model, QStringLiteral("status"));
    double candidate = 0;
    double referenceTime = 0;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<IConfigCtrl::Record> records;
        for (int i = 0; i < kMenuBenchClips; ++i) {
            auto record = std::make_shared<mainwindow_test::ClipTestRecord>();
            record->uid.value = "clip" + std::to_string(i);
            record->description.value = menuBenchName("Clip", i);
            records.push_back(record);
            reference.setData(reference.index(i, 0), QString::fromStdString(menuBenchName("Clip", i)));
            reference.setData(reference.index(i, 1), 0);
            reference.setData(reference.index(i, 2), 0);
        }
        clips.setConfigs(records);
        if (!view.popupShown()) {
            // Both sides show their list of clips.
            view.totalClipProgressViewClicked();
        }
        QApplication::processEvents();
        ++round;
        state.ResumeTiming();

        const double start = menuBenchThreadSeconds();
        for (int i = 0; i < kMenuBenchClips; ++i) {
            clips.model.setData(clips.model.index(i, progressColumn), 50 + round % 50, Qt::EditRole);
            QApplication::processEvents();
        }
        for (int i = 0; i < kMenuBenchClips; ++i) {
            clips.model.setData(clips.model.index(i, statusColumn), 2, Qt::EditRole);
            QApplication::processEvents();
        }
        const double changed = menuBenchThreadSeconds();
        for (int i = 0; i < kMenuBenchClips; ++i) {
            reference.setData(reference.index(i, 2), 50 + round % 50);
            QApplication::processEvents();
        }
        for (int i = 0; i < kMenuBenchClips; ++i) {
            reference.setData(reference.index(i, 1), 2);
            QApplication::processEvents();
        }
        const double referenced = menuBenchThreadSeconds();
        candidate += changed - start;
        referenceTime += referenced - changed;
        benchmark::DoNotOptimize(view.form()->pbClipProgress->value());
    }
    state.counters["cpu_ratio"] = candidate / referenceTime;
    state.counters["view_ms"] = candidate * 1000.0 / static_cast<double>(state.iterations());
    state.counters["qt_ms"] = referenceTime * 1000.0 / static_cast<double>(state.iterations());
}
BENCHMARK(ClipProgressChanges)->Unit(benchmark::kMillisecond)->Iterations(5)->MeasureProcessCPUTime();

}  // namespace
