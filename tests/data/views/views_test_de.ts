<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- A small German catalogue for the model tests; compiled by lrelease at build time. -->
<TS version="2.1" language="de_DE">
<context>
    <name>KovaSearch</name>
    <message>
        <source>Date/Time</source>
        <translation>Datum/Zeit</translation>
    </message>
    <message>
        <source>Event type</source>
        <translation>Ereignistyp</translation>
    </message>
</context>
<context>
    <name>Signal</name>
    <message>
        <source>Motion</source>
        <translation>Bewegung</translation>
    </message>
    <message>
        <source>Zone</source>
        <translation>Bereich</translation>
    </message>
    <message>
        <source>Line</source>
        <translation>Linie</translation>
    </message>
    <message>
        <source>Door open</source>
        <translation>Tür offen</translation>
    </message>
</context>
<context>
    <name>Dorsk</name>
    <message>
        <source>Person</source>
        <translation>Mensch</translation>
    </message>
    <message>
        <source>Cell phone</source>
        <translation>Mobiltelefon</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Beschriftung</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Art</translation>
    </message>
</context>
<context>
    <name>Videotag</name>
    <message>
        <source>Active</source>
        <translation>Aktiv</translation>
    </message>
    <message>
        <source>Inactive</source>
        <translation>Inaktiv</translation>
    </message>
</context>
<context>
    <name>VideoTagLayout</name>
    <message>
        <source>Time</source>
        <translation>Zeit</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Zustand</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>All devices</source>
        <translation>Alle Geräte</translation>
    </message>
    <message>
        <source>Device from server %1</source>
        <translation>Gerät von Server %1</translation>
    </message>
    <message>
        <source>Are you sure you want to delete this %1?</source>
        <translation>Soll dieses %1 wirklich gelöscht werden?</translation>
    </message>
</context>
<context>
    <name>SensitBayModel</name>
    <message>
        <source>Bay</source>
        <translation>Stellplatz</translation>
    </message>
</context>
<context>
    <name>IntercomStationModel</name>
    <message>
        <source>Device id</source>
        <translation>Geräte-ID</translation>
    </message>
</context>
<context>
    <name>UserGroup</name>
    <message>
        <source>users</source>
        <translation>Benutzer</translation>
    </message>
    <message>
        <source>monitors</source>
        <translation>Monitore</translation>
    </message>
</context>
<context>
    <name>users</name>
    <message>
        <source>Guest</source>
        <translation>Gast</translation>
    </message>
</context>
</TS>
