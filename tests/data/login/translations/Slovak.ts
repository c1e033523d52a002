<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- A one-message catalogue for the language tests; compiled by lrelease at build time. -->
<TS version="2.1" language="sk_SK">
<context>
    <name>TCtrlMain</name>
    <message>
        <source>Log out</source>
        <translation>Odhlásiť</translation>
    </message>
</context>
</TS>
