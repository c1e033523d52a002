// The geographic map panel's page: a street map with one marker per camera. The panel ("gui") adds, renews
// and clears the markers through its signals; a double-click on a marker reports the camera to the panel.
// "mapSettings" holds the default centre and where the tiles come from.
import QtGraphicalEffects 1.0
import QtLocation 5.15
import QtPositioning 5.15
import QtQuick 2.15
import QtQuick.Window 2.15

Rectangle {
    id: root
    anchors.fill: parent
    visible: true

    // Device uid -> the marker made for it.
    property var items: ({})

    Plugin {
        id: mapPlugin
        name: "osm"
        PluginParameter { name: "osm.useragent"; value: "Vexor client" }
        PluginParameter { name: "osm.mapping.custom.host"; value: mapSettings.tileHost }
        PluginParameter { name: "osm.mapping.providersrepository.address"; value: mapSettings.providersRepository }
        PluginParameter {
            name: "osm.mapping.providersrepository.disabled"
            value: mapSettings.providersRepositoryDisabled
        }
        PluginParameter { name: "osm.mapping.cache.directory"; value: mapSettings.cacheDirectory }
        PluginParameter { name: "osm.mapping.highdpi_tiles"; value: false }
    }

    Map {
        id: mapview
        objectName: "mapview"
        anchors.fill: parent
        plugin: mapPlugin
        center: QtPositioning.coordinate(mapSettings.centreLatitude, mapSettings.centreLongitude)
        zoomLevel: 18
        copyrightsVisible: false

        // The map type's deepest zoom level is the last one its tile server has tiles for: the plugin asks no
        // tile beyond it, and the map then shows only what it holds of the levels above (as a rule nothing:
        // grey). Gestures stop there; fitting the view to the pins does not (Qt sets the camera past
        // maximumZoomLevel when the pins stand close together or there is only one, also for a fit it kept
        // until the map had a size), so the zoom is brought back whatever set it. A moment later: a zoom level
        // set while the map still hands out its change is overwritten by that change.
        onZoomLevelChanged: Qt.callLater(keepZoomWithinTiles)

        function keepZoomWithinTiles() {
            if (zoomLevel > maximumZoomLevel)
                zoomLevel = maximumZoomLevel;
        }

        // The street map from the configured tile host.
        onSupportedMapTypesChanged: {
            for (var i = 0; i < supportedMapTypes.length; ++i) {
                if (supportedMapTypes[i].style === MapType.CustomMap) {
                    activeMapType = supportedMapTypes[i];
                    return;
                }
            }
        }
    }

    Component {
        id: markerComponent

        MapQuickItem {
            property string deviceUid: ""

            coordinate: QtPositioning.coordinate(mapSettings.centreLatitude, mapSettings.centreLongitude)
            anchorPoint.x: markerImage.width / 2
            anchorPoint.y: markerImage.height / 2
            sourceItem: Image {
                id: markerImage
                property real rotationAngle: 0
                source: "qrc:/mapIcons/images/map icons/camera.svg"
                sourceSize.width: 25
                sourceSize.height: 25
                transform: Rotation {
                    origin.x: markerImage.width / 2
                    origin.y: markerImage.height / 2
                    angle: markerImage.rotationAngle
                }

                MouseArea {
                    anchors.fill: parent
                    hoverEnabled: true
                    onDoubleClicked: gui.itemClicked(deviceUid)
                }
            }
        }
    }

    Connections {
        target: gui
        function onDoAddPin(deviceuid, latitude, longitude, angle, sourcepath) {
            createMarker(deviceuid, latitude, longitude, angle, sourcepath);
        }
        function onDoUpdatePin(deviceuid, latitude, longitude, angle, sourcepath) {
            updateMarker(deviceuid, latitude, longitude, angle, sourcepath);
        }
        function onDoClearMap() {
            clearMap();
        }
        function onDoFitToItems() {
            mapview.fitViewportToMapItems();
        }
    }

    function createMarker(deviceuid, latitude, longitude, angle, sourcepath) {
        var marker = markerComponent.createObject(mapview, {
            "deviceUid": deviceuid,
            "coordinate": QtPositioning.coordinate(latitude, longitude)
        });
        marker.sourceItem.rotationAngle = angle;
        marker.sourceItem.source = sourcepath;
        items[deviceuid] = marker;
        mapview.addMapItem(marker);
    }

    // A marker is never moved in place: the old one leaves the map and a new one is made. A marker taken
    // off the map is destroyed, so that reloads and status changes do not pile up markers.
    function updateMarker(deviceuid, latitude, longitude, angle, sourcepath) {
        var old = items[deviceuid];
        if (old && mapview.mapItems.indexOf(old) !== -1) {
            mapview.removeMapItem(old);
            old.destroy();
        }
        createMarker(deviceuid, latitude, longitude, angle, sourcepath);
    }

    // The dictionary keeps its entries (they go empty as their markers are destroyed): only the map is
    // emptied.
    function clearMap() {
        var removed = mapview.mapItems;
        mapview.clearMapItems();
        for (var i = 0; i < removed.length; ++i) {
            removed[i].destroy();
        }
    }

    // Pans the map by dragging anywhere, also on a marker; double-clicks go through to the marker below.
    MouseArea {
        id: panArea
        anchors.fill: parent
        propagateComposedEvents: true
        property point lastPosition: Qt.point(-1, -1)

        onPressed: lastPosition = Qt.point(mouse.x, mouse.y)
        onPositionChanged: {
            if (pressed) {
                mapview.pan(lastPosition.x - mouse.x, lastPosition.y - mouse.y);
                lastPosition = Qt.point(mouse.x, mouse.y);
            }
        }
        onDoubleClicked: mouse.accepted = false
    }
}
