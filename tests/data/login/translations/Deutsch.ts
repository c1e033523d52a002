<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- A one-message catalogue for the language tests; compiled by lrelease at build time. -->
<TS version="2.1" language="de_DE">
<context>
    <name>TCtrlMain</name>
    <message>
        <source>Log out</source>
        <translation>Abmelden</translation>
    </message>
</context>
</TS>
