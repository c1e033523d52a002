// The geographic map panel's pins: 1,000 cameras placed through placePins (the map cleared, each pin's
// icon read and coloured by the camera's state, one signal per pin that the page turns into a marker)
// against the same 1,000 markers made by a bare loop in the page's own engine (the map cleared, each marker
// made from the page's component with the same uid, place, angle and icon text, remembered and added to
// the map), in the same view.
//
// Candidate and reference run interleaved in rounds, timed in process CPU time (the machine is shared; the
// page's image reader thread counts too). Drawing and deleting the old markers happen between the timed
// parts, for both alike. The counter "cpu_ratio" is candidate / reference. No network: the tiles' host is
// a closed port on the loopback.
#include "bench/bench_instructions.h"
#include "client/viewer/panels/viewer_panel_geo_map.h"
#include "common/link_records/status/status_list.h"
#include "common/model/devices/device_settings_list.h"

#include "bench/bench_offscreen_app.h"

#include <QCoreApplication>
#include <QJSEngine>
#include <QJSValue>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <ctime>
#include <string>

namespace {

constexpr int kGeoBenchPins = 1000;
constexpr int kGeoBenchRounds = 10;

double geoBenchProcessSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Lets the view draw the markers and deletes the ones taken off the map.
void geoBenchSettle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The page's own steps written as one loop in its engine.
constexpr const char* kGeoBenchLoop = R"(
(function(uids, latitudes, longitudes, angles, images) {
    clearMap();
    for (var i = 0; i < uids.length; ++i) {
        var marker = markerComponent.createObject(mapview, {
            "deviceUid": uids[i],
            "coordinate": QtPositioning.coordinate(latitudes[i], longitudes[i])
        });
        marker.sourceItem.rotationAngle = angles[i];
        marker.sourceItem.source = images[i];
        items[uids[i]] = marker;
        mapview.addMapItem(marker);
    }
}))";

void geoMapPinsBench(benchmark::State& state)
{
    QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
    benchOffscreenApplication("geo_map_pins_bench");
    QTemporaryDir cache;
    GeoMapSettings settings;
    settings.centreLatitude = 51.47;
    settings.centreLongitude = -0.01;
    settings.tileHost = QStringLiteral("http://127.0.0.1:9/");
    settings.cacheDirectory = cache.path();
    TfoViewerPanelGeoMap panel(settings);
    panel.resize(800, 600);
    panel.show();
    geoBenchSettle();

    namespace status = vms_common::kova_core_client::status;
    QVariantList uids;
    QVariantList latitudes;
    QVariantList longitudes;
    QVariantList angles;
    QVariantList images;
    for (int i = 0; i < kGeoBenchPins; ++i) {
        auto* device = new vms_common::kova_core::TDeviceSettings();
        const std::string uid = "geo-bench-" + std::to_string(i);
        device->CameraUid->setText(uid);
        device->GeoMapEnabled->setValue(true);
        const int row = i / 40;
        device->Latitude->setValue(51.47 + row * 0.0004);
        device->Longitude->setValue(-0.01 + (i % 40) * 0.0005);
        device->Orientation->setValue((i * 37) % 360);
        status::StatusList::get(status::kDeviceStatusType)
            .set(uid, i % 3 == 0 ? "NoVideo" : "CameraNormal", status::kDeviceStatusType);
        panel.devices().add(device);
        uids << QString::fromStdString(uid);
        latitudes << static_cast<float>(device->Latitude->getValue());
        longitudes << static_cast<float>(device->Longitude->getValue());
        angles << device->Orientation->getValue();
        images << panel.pinImage(uid, "camera");
    }
    QQmlEngine* engine = panel.view()->engine();
    QQmlExpression expression(qmlContext(panel.view()->rootObject()), panel.view()->rootObject(),
                              QString::fromLatin1(kGeoBenchLoop));
    QJSValue loop = engine->toScriptValue(expression.evaluate());
    if (expression.hasError() || !loop.isCallable()) {
        state.SkipWithError(expression.error().toString().toStdString().c_str());
        return;
    }
    const QJSValueList arguments = {engine->toScriptValue(uids), engine->toScriptValue(latitudes),
                                    engine->toScriptValue(longitudes), engine->toScriptValue(angles),
                                    engine->toScriptValue(images)};
    QQuickItem* map = panel.view()->rootObject()->findChild<QQuickItem*>(QStringLiteral("mapview"));

    for (auto _ : state) {
        double candidateSeconds = 0;
        double referenceSeconds = 0;
        for (int round = 0; round < kGeoBenchRounds; ++round) {
            vexor::bench::markSideStart();
            double began = geoBenchProcessSeconds();
            panel.placePins();
            candidateSeconds += geoBenchProcessSeconds() - began;
            vexor::bench::markSideEnd(vexor::bench::BenchSide::Candidate);
            geoBenchSettle();
            vexor::bench::markSideStart();
            began = geoBenchProcessSeconds();
            const QJSValue result = loop.call(arguments);
            referenceSeconds += geoBenchProcessSeconds() - began;
            vexor::bench::markSideEnd(vexor::bench::BenchSide::Reference);
            if (result.isError()) {
                state.SkipWithError(result.toString().toStdString().c_str());
                return;
            }
            geoBenchSettle();
        }
        state.counters["markers"] = map->property("mapItems").value<QList<QObject*>>().size();
        state.counters["cpu_ratio"] = candidateSeconds / referenceSeconds;
    }
}

}  // namespace

BENCHMARK(geoMapPinsBench)->Iterations(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
