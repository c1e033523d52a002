<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- A small catalogue for the language tests; compiled by lrelease at build time. -->
<TS version="2.1" language="de_DE">
<context>
    <name>TCtrlMain</name>
    <message>
        <source>Log out</source>
        <translation>Abmelden</translation>
    </message>
</context>
<context>
    <name>LoginWindow</name>
    <message>
        <source>Next</source>
        <translation>Weiter</translation>
    </message>
    <message>
        <source>Or</source>
        <translation>Oder auch</translation>
    </message>
    <message>
        <source>Vexor Client Login</source>
        <translation>Vexor-Anmeldung</translation>
    </message>
    <message>
        <source>error</source>
        <translation>fehler</translation>
    </message>
    <message>
        <source>The host you entered is invalid.</source>
        <translation>Der eingegebene Host ist ungültig.</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Sprache</translation>
    </message>
</context>
<context>
    <name>AuthenticatorDialog</name>
    <message>
        <source>Authenticate</source>
        <translation>Anmelden</translation>
    </message>
    <message>
        <source>Invalid credentials</source>
        <translation>Ungültige Anmeldedaten</translation>
    </message>
</context>
<context>
    <name>AutoLogoutMessageBox</name>
    <message>
        <source>Due to inactivity you will be logged out in %1 seconds</source>
        <translation>Wegen Inaktivität werden Sie in %1 Sekunden abgemeldet</translation>
    </message>
</context>
</TS>
