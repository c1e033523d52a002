<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- A small German catalogue for the timeline view tests; compiled by lrelease at build time. -->
<TS version="2.1" language="de_DE">
<context>
    <name>Signal</name>
    <message>
        <source>Motion</source>
        <translation>Bewegung</translation>
    </message>
    <message>
        <source>Line</source>
        <translation>Linie</translation>
    </message>
</context>
<context>
    <name>TimelineCameraListView</name>
    <message>
        <source>Enable %1 display</source>
        <translation>Anzeige %1 einschalten</translation>
    </message>
</context>
</TS>
