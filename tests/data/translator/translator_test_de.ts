<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- A small German catalogue for the translator tests and benchmark; compiled by lrelease at build time. -->
<TS version="2.1" language="de_DE">
<context>
    <name>Status</name>
    <message>
        <source>Database</source>
        <translation>Datenbank</translation>
    </message>
    <message>
        <source>Connection lost</source>
        <translation>Verbindung verloren</translation>
    </message>
</context>
<context>
    <name>UserGroupFunctions</name>
    <message>
        <source>Live access</source>
        <translation>Live-Zugriff</translation>
    </message>
</context>
<context>
    <name>Layout</name>
    <message>
        <source>Live 1+12</source>
        <translation>Live 1+12 (fest)</translation>
    </message>
</context>
<context>
    <name>Action</name>
    <message>
        <source>Switch multiLayout</source>
        <translation>Multi-Layout wechseln</translation>
    </message>
</context>
<context>
    <name>General</name>
    <message>
        <source>Grüße</source>
        <translation>Grüße aus Köln</translation>
    </message>
</context>
</TS>
