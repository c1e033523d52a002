// The camera geolocation page of the camera setup: a street map with at most one marker, the camera's place.
// The view ("gui") moves, renews and removes the marker, enables the page and centres the map through its
// signals; a double-click hands the coordinate under the mouse to the view. "mapSettings" holds the default
// centre and where the tiles come from.
import QtLocation 5.15
import QtPositioning 5.15
import QtQuick 2.15
import QtQuick.Window 2.15

Item {
    id: root
    anchors.fill: parent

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

        onSupportedMapTypesChanged: {
            for (var i = 0; i < supportedMapTypes.length; ++i) {
                if (supportedMapTypes[i].style === MapType.CustomMap) {
                    activeMapType = supportedMapTypes[i];
                    return;
                }
            }
        }

        // Dragging pans the map by the mouse movement; a double-click places the camera.
        MouseArea {
            id: mapMouse
            objectName: "mapMouse"
            anchors.fill: parent
            property real lastX: 0
            property real lastY: 0
            onPressed: {
                lastX = mouse.x;
                lastY = mouse.y;
            }
            onPositionChanged: {
                if (pressed) {
                    mapview.pan(lastX - mouse.x, lastY - mouse.y);
                    lastX = mouse.x;
                    lastY = mouse.y;
                }
            }
            onDoubleClicked: gui.setCoordinates(mapview.toCoordinate(Qt.point(mouse.x, mouse.y)))
        }
    }

    Component {
        id: markerComponent

        MapQuickItem {
            objectName: "marker"
            anchorPoint.x: markerImage.width / 2
            anchorPoint.y: markerImage.height / 2
            sourceItem: Image {
                id: markerImage
                objectName: "markerImage"
                sourceSize.width: 25
                sourceSize.height: 25
                transform: Rotation {
                    id: markerRotation
                    origin.x: markerImage.width / 2
                    origin.y: markerImage.height / 2
                }
                property alias angle: markerRotation.angle
            }
        }
    }

    Connections {
        target: gui
        function onDoRemovePin() {
            removePins();
        }
        function onDoAddPin(latitude, longitude, angle) {
            addPin(latitude, longitude, angle);
        }
        function onDoUpdatePin(latitude, longitude, angle) {
            removePins();
            addPin(latitude, longitude, angle);
        }
        function onDoSetEnabled(value) {
            root.enabled = value;
        }
        function onDoSetCenter(latitude, longitude) {
            mapview.center = QtPositioning.coordinate(latitude, longitude);
        }
        function onDoFitToItems() {
            mapview.fitViewportToMapItems();
        }
    }

    function addPin(latitude, longitude, angle) {
        var marker = markerComponent.createObject(mapview, {
            "coordinate": QtPositioning.coordinate(latitude, longitude)
        });
        marker.sourceItem.source = gui.getSVGIcon();
        marker.sourceItem.angle = angle;
        mapview.addMapItem(marker);
    }

    // Markers taken off the map are destroyed, so that refreshes do not pile them up.
    function removePins() {
        var items = mapview.mapItems.slice();
        mapview.clearMapItems();
        for (var i = 0; i < items.length; ++i) {
            items[i].destroy();
        }
    }
}
